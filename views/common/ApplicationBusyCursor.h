#pragma once

// TApplicationBusyCursor: gives the model, the document files and the plug-in host the editor's
// busy cursor (TBusyCursor of app/application/BusyCursor.h: the skin's Busy shape, shown and
// pinned through the windowing layer's cursor, so that the views' shapes do not replace it). It
// is its instance's busy cursor hook (model/hooks/BusyCursorHook.h) while it lives; every scope
// that begins holds one guard, and the guards end in reverse order, so that nested scopes give
// back the shape each found:
//
//   TApplicationBusyCursor::CreateInstance()->OnCreated();   // the start-up, with the windowing
//   {
//     TBusyCursorScope busy;     // in the model: Busy is shown and pinned
//     ... slice the sample ...
//   }                            // the shape and pin found before come back
//
// Before the application runs with a main window a guard shows nothing (TBusyCursor's rule).
// Released before the windowing shuts down. GUI thread only.

#include "base/globals/Singleton.h"
#include "model/hooks/BusyCursorHook.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <memory>
#include <vector>

class TBusyCursor;

class TApplicationBusyCursor : public TSingleton<TApplicationBusyCursor>, public TBusyCursorHook {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotApplicationBusyCursor;
  // The instance's own object (the model's hook has an Instance of its own).
  using TSingleton<TApplicationBusyCursor>::Instance;

  TApplicationBusyCursor();
  ~TApplicationBusyCursor() override;

  void BeginBusyCursor() override;
  // Ends the guard begun last; nothing when none is open.
  void EndBusyCursor() override;

  // The scopes begun and not ended yet.
  int OpenGuards() const { return int(mGuards.size()); }

private:
  std::vector<std::unique_ptr<TBusyCursor>> mGuards;
};
