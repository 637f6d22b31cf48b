#pragma once

// Containers of the document framework's process-wide registries and caches. Their memory
// comes from the framework allocator (base/core/Memory.h) like every other framework object,
// so that a heap that fails falls back on the emergency reserve and then throws
// TOutOfMemoryException instead of std::bad_alloc.

#include "base/core/Memory.h"
#include "base/text/String.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>

template <class T>
struct TFrameworkAllocator {
  using value_type = T;

  TFrameworkAllocator() noexcept = default;
  template <class U>
  TFrameworkAllocator(const TFrameworkAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return static_cast<T*>(AllocateMemory(count * sizeof(T))); }
  void deallocate(T* pointer, std::size_t) noexcept { FreeMemory(pointer); }

  template <class U>
  bool operator==(const TFrameworkAllocator<U>&) const noexcept {
    return true;
  }
};

// Hashes a string over its UTF-16 units; names compare exactly (case matters).
struct TStringUnitsHash {
  std::size_t operator()(const TString& text) const noexcept {
    return std::hash<std::u16string_view>()(
        std::u16string_view(text.Chars(), static_cast<std::size_t>(text.Length())));
  }
};

template <class TKey, class TValue, class THash = std::hash<TKey>>
using TFrameworkHashMap = std::unordered_map<TKey, TValue, THash, std::equal_to<TKey>,
                                             TFrameworkAllocator<std::pair<const TKey, TValue>>>;

template <class TValue>
using TStringHashMap = TFrameworkHashMap<TString, TValue, TStringUnitsHash>;
