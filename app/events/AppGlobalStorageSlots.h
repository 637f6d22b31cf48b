#pragma once

// The app layer's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EAppGlobalStorageSlot : int {
  kGlobalStorageSlotGraphPortPrefs = GlobalStorageSlot(kGlobalStorageLayerApp, 0),
  kGlobalStorageSlotApplicationEventQueue = GlobalStorageSlot(kGlobalStorageLayerApp, 1),
  kGlobalStorageSlotApplicationPreferences = GlobalStorageSlot(kGlobalStorageLayerApp, 2),
  kGlobalStorageSlotGraphPort = GlobalStorageSlot(kGlobalStorageLayerApp, 3),
  kGlobalStorageSlotApplication = GlobalStorageSlot(kGlobalStorageLayerApp, 4),
  // The application as the window tree sees it (app/windows/MainWindowHolder.h).
  kGlobalStorageSlotMainWindowHolder = GlobalStorageSlot(kGlobalStorageLayerApp, 5),
  kGlobalStorageSlotClipboardGlobals = GlobalStorageSlot(kGlobalStorageLayerApp, 10),
  kGlobalStorageSlotCursor = GlobalStorageSlot(kGlobalStorageLayerApp, 7),
  kGlobalStorageSlotTimerDispatcher = GlobalStorageSlot(kGlobalStorageLayerApp, 8),
  kGlobalStorageSlotKeyboardTranslator = GlobalStorageSlot(kGlobalStorageLayerApp, 12),
  kGlobalStorageSlotKeyboardHandler = GlobalStorageSlot(kGlobalStorageLayerApp, 13),
  // The graphics' own, from the top of the range down.
  kGlobalStorageSlotSurfaceImplGlobals = GlobalStorageSlot(kGlobalStorageLayerApp, 15),
  kGlobalStorageSlotFontEngine = GlobalStorageSlot(kGlobalStorageLayerApp, 14),
  kGlobalStorageSlotBitmapCache = GlobalStorageSlot(kGlobalStorageLayerApp, 11),
};
