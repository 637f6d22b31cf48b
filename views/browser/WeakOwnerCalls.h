#pragma once

// What a part asks of or tells the owner it holds weakly, which may be gone by then: a
// question gets the owner's answer, or the fallback without an owner; a change reaches only an
// owner that is there.
//
//   bool ShowSize() const override { return AskWeakOwner(mDialog, &TOpenFileDialog::ShowSize, false); }
//   void SetShowSize(bool show) override { TellWeakOwner(mDialog, &TOpenFileDialog::SetShowSize, show); }

#include "base/core/WeakPtr.h"

template <class TOwner, class TClass, class TValue>
TValue AskWeakOwner(const TWeakPtr<TOwner>& owner, TValue (TClass::*question)() const, TValue orElse) {
  const TOwner* target = owner.Get();
  return target ? (target->*question)() : orElse;
}

template <class TOwner, class TClass, class TValue>
void TellWeakOwner(const TWeakPtr<TOwner>& owner, void (TClass::*change)(TValue), TValue value) {
  if (TOwner* target = owner.Get()) {
    (target->*change)(value);
  }
}
