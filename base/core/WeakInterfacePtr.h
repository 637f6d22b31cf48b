#pragma once

// TWeakInterfacePtr<T, Object>: a weak hold of an object known only through an interface T,
// which names the object whose death ends the hold (Object, a slot of T answering a
// TWeakReferenceable). Get answers null once that object died. For a part that must not include
// what holds it: the holder implements the interface, the part keeps one of these.
//
//   using TPageRef = TWeakInterfacePtr<TPage, &TPage::PageObject>;
//   TPageRef page(owner);                 // owner->PageObject() is watched
//   if (TPage* alive = page.Get()) { ... }
//
// Same threads as TWeakPtr.

#include "base/core/WeakPtr.h"

template <class T, TWeakReferenceable* (T::*Object)()>
class TWeakInterfacePtr {
public:
  TWeakInterfacePtr() = default;
  explicit TWeakInterfacePtr(T* target) : mTarget(target), mObject(target ? (target->*Object)() : nullptr) {}

  T* Get() const { return mObject ? mTarget : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

private:
  T* mTarget = nullptr;
  TWeakPtr<TWeakReferenceable> mObject;
};
