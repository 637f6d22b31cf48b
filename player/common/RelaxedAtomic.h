#pragma once

// TRelaxedAtomic<T>: a value that one thread writes and others read at any time, each access
// whole and unordered (relaxed). It reads and assigns like a plain T and copies by value, so
// records made of such fields stay plain records. Stores that must publish what came before
// them use StoreRelease, and readers pair them with LoadAcquire.

#include <atomic>

template <class T>
class TRelaxedAtomic {
public:
  static_assert(std::atomic<T>::is_always_lock_free, "read on the audio thread");

  constexpr TRelaxedAtomic() noexcept : mValue(T()) {}
  constexpr TRelaxedAtomic(T value) noexcept : mValue(value) {}
  TRelaxedAtomic(const TRelaxedAtomic& other) noexcept : mValue(other.Load()) {}
  TRelaxedAtomic& operator=(const TRelaxedAtomic& other) noexcept {
    Store(other.Load());
    return *this;
  }
  TRelaxedAtomic& operator=(T value) noexcept {
    Store(value);
    return *this;
  }

  operator T() const noexcept { return Load(); }
  T Load() const noexcept { return mValue.load(std::memory_order_relaxed); }
  void Store(T value) noexcept { mValue.store(value, std::memory_order_relaxed); }
  T LoadAcquire() const noexcept { return mValue.load(std::memory_order_acquire); }
  void StoreRelease(T value) noexcept { mValue.store(value, std::memory_order_release); }

private:
  std::atomic<T> mValue;
};
