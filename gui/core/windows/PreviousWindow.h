#pragma once

// A pop-up window class that shows one window at a time closes the one before it from the new
// window's constructor. TGloballyAccessible keeps that earlier window in the class's previous
// slot (kGlobalStoragePreviousSlot); its native window goes, while the object itself stays
// until its last holder lets it go.
//
//   TToolTipWindow::TToolTipWindow(TView* target) : ... {
//     DestroyPreviousNativeWindow<TToolTipWindow>();
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "base/globals/Singleton.h"

template <class TWindowClass>
void DestroyPreviousNativeWindow() {
  void* slot = GetGlobalStorageSlot(TWindowClass::kGlobalStoragePreviousSlot);
  TWindowClass* previous =
      slot ? static_cast<TWindowClass*>(static_cast<TGloballyAccessible<TWindowClass>*>(slot)) : nullptr;
  if (previous && previous->HasNativeWindow()) {
    // Held while its native window goes: that may let go of the last other reference.
    const TPtr<TWindowClass> keep = previous;
    previous->DestroyNativeWindow();
  }
}
