#pragma once

// Vectors whose elements start on an aligned address, in framework memory (Memory.h): the
// float and double buffers that the vector layer processes without peeling. A failed
// allocation throws TOutOfMemoryException, never std::bad_alloc.

#include "base/core/Memory.h"

#include <cstddef>
#include <vector>

template <class T, std::size_t Alignment>
struct TAlignedAllocator {
  static_assert((Alignment & (Alignment - 1)) == 0, "the alignment is a power of two");
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TAlignedAllocator<U, Alignment>;
  };

  TAlignedAllocator() noexcept = default;
  template <class U>
  TAlignedAllocator(const TAlignedAllocator<U, Alignment>&) noexcept {}

  T* allocate(std::size_t count) { return static_cast<T*>(AllocateAlignedMemory(count * sizeof(T), Alignment)); }
  void deallocate(T* pointer, std::size_t) noexcept { FreeAlignedMemory(pointer); }

  template <class U>
  bool operator==(const TAlignedAllocator<U, Alignment>&) const noexcept {
    return true;
  }
};

// 32 bytes: one AVX register of eight floats or four doubles.
inline constexpr std::size_t kVectorAlignment = 32;

template <class T>
using TAlignedVector = std::vector<T, TAlignedAllocator<T, kVectorAlignment>>;
