#pragma once

// TPtr<T>: the counted pointer. Two words: the object as T and its TReferenceCountable part
// (they differ when that base is not the first one of T). Copies add a reference, the
// destructor releases one.

#include "base/core/ReferenceCountable.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
class TPtr {
public:
  TPtr() noexcept = default;
  TPtr(std::nullptr_t) noexcept {}
  TPtr(T* object) : mObject(object), mCounted(object) {
    if (mCounted) {
      mCounted->AddReference();
    }
  }
  TPtr(const TPtr& other) : mObject(other.mObject), mCounted(other.mCounted) {
    if (mCounted) {
      mCounted->AddReference();
    }
  }
  TPtr(TPtr&& other) noexcept : mObject(other.mObject), mCounted(other.mCounted) {
    other.mObject = nullptr;
    other.mCounted = nullptr;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TPtr(const TPtr<U>& other) : TPtr(other.Get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TPtr(TPtr<U>&& other) noexcept : mObject(other.Get()), mCounted(other.CountedPart()) {
    other.Forget();
  }

  // A failure in the last release never escapes a destructor.
  ~TPtr() {
    try {
      Reset();
    } catch (...) {
    }
  }

  TPtr& operator=(T* object) {
    if (object != mObject) {
      const TReferenceCountable* old = mCounted;
      if (object) {
        static_cast<const TReferenceCountable*>(object)->AddReference();
      }
      mObject = object;
      mCounted = object;
      if (old) {
        old->Release();
      }
    }
    return *this;
  }
  TPtr& operator=(const TPtr& other) { return *this = other.mObject; }
  TPtr& operator=(TPtr&& other) {
    if (other.mObject != mObject) {
      const TReferenceCountable* old = mCounted;
      mObject = other.mObject;
      mCounted = other.mCounted;
      other.mObject = nullptr;
      other.mCounted = nullptr;
      if (old) {
        old->Release();
      }
    }
    return *this;
  }
  TPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  void Reset() {
    const TReferenceCountable* old = mCounted;
    mObject = nullptr;
    mCounted = nullptr;
    if (old) {
      old->Release();
    }
  }

  T* Get() const noexcept { return mObject; }
  T* operator->() const noexcept { return mObject; }
  T& operator*() const noexcept { return *mObject; }
  explicit operator bool() const noexcept { return mObject != nullptr; }

  const TReferenceCountable* CountedPart() const noexcept { return mCounted; }

  template <class U>
  bool operator==(const TPtr<U>& other) const noexcept { return mObject == other.Get(); }
  bool operator==(const T* object) const noexcept { return mObject == object; }
  bool operator==(std::nullptr_t) const noexcept { return mObject == nullptr; }

private:
  template <class U>
  friend class TPtr;
  // Drops both words without releasing (the reference moved elsewhere).
  void Forget() noexcept {
    mObject = nullptr;
    mCounted = nullptr;
  }

  T* mObject = nullptr;
  const TReferenceCountable* mCounted = nullptr;
};

// Deletes an owned (not counted) object through its virtual destructor and nulls the variable.
template <class T>
void DeleteAndNull(T*& pointer) {
  T* object = pointer;
  pointer = nullptr;
  delete object;
}
