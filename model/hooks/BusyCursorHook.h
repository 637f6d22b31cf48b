#pragma once

// TBusyCursorHook: the application's busy cursor (TBusyCursor of app/application/BusyCursor.h),
// which lives in a layer above the model. The application derives from it and registers itself
// in its instance's slot; until then, and without an active main window, nothing is shown.
// TBusyCursorScope shows it for a scope (nested scopes count).
//
//   {
//     TBusyCursorScope busy;
//     ... load the file ...
//   }
//
// Registration and every call happen on the thread that loads and saves documents.

#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TBusyCursorHook : public TRegisteredHook<TBusyCursorHook, kGlobalStorageSlotBusyCursorHook> {
public:
  virtual ~TBusyCursorHook() = default;

  virtual void BeginBusyCursor() = 0;
  virtual void EndBusyCursor() = 0;
};

class TBusyCursorScope {
public:
  TBusyCursorScope() : mHook(TBusyCursorHook::Instance()) {
    if (mHook) {
      mHook->BeginBusyCursor();
    }
  }
  ~TBusyCursorScope() {
    if (mHook) {
      mHook->EndBusyCursor();
    }
  }
  TBusyCursorScope(const TBusyCursorScope&) = delete;
  TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;

private:
  // The hook that showed the cursor ends it, even when another registered meanwhile.
  TBusyCursorHook* mHook;
};
