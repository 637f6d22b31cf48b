#pragma once

// TBusyCursorHook: the application's busy cursor, which lives in a layer above the model. The
// application derives from it and registers itself in its instance's slot; until then, and
// without an active main window, nothing is shown. TBusyCursor shows it for a scope (nested
// scopes count).
//
//   {
//     TBusyCursor busy;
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

class TBusyCursor {
public:
  TBusyCursor() : mHook(TBusyCursorHook::Instance()) {
    if (mHook) {
      mHook->BeginBusyCursor();
    }
  }
  ~TBusyCursor() {
    if (mHook) {
      mHook->EndBusyCursor();
    }
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  // The hook that showed the cursor ends it, even when another registered meanwhile.
  TBusyCursorHook* mHook;
};
