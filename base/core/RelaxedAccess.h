#pragma once

// Whole-word access to a plain value that one thread writes while another reads it, without a
// lock: the document's scalar values, which the GUI thread sets and the audio side copies when
// it is told of the change. Values of a lock-free scalar type are stored and loaded as relaxed
// atomics (each access whole, no ordering); any other type is plainly copied, and its owner
// keeps writer and reader apart.
//
//   StoreRelaxed(mValue, value);            // the writing thread
//   const int copy = LoadRelaxed(mValue);   // any thread

#include <atomic>
#include <type_traits>

template <class T>
constexpr bool IsRelaxedAccessible() {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    return std::atomic_ref<T>::is_always_lock_free && alignof(T) >= std::atomic_ref<T>::required_alignment;
  } else {
    return false;
  }
}

template <class T>
inline constexpr bool kRelaxedAccessible = IsRelaxedAccessible<T>();

template <class T>
void StoreRelaxed(T& where, const T& value) {
  if constexpr (kRelaxedAccessible<T>) {
    std::atomic_ref<T>(where).store(value, std::memory_order_relaxed);
  } else {
    where = value;
  }
}

template <class T>
T LoadRelaxed(const T& where) {
  if constexpr (kRelaxedAccessible<T>) {
    // atomic_ref wants a modifiable object; the load does not modify it.
    return std::atomic_ref<T>(const_cast<T&>(where)).load(std::memory_order_relaxed);
  } else {
    return where;
  }
}
