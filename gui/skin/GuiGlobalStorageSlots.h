#pragma once

// The GUI toolkit's per-instance objects (see base/globals/GlobalStorageSlots.h).

#include "base/globals/GlobalStorageSlots.h"

enum EGuiGlobalStorageSlot : int {
  kGlobalStorageSlotBaseViewsPrefs = GlobalStorageSlot(kGlobalStorageLayerGui, 0),
  kGlobalStorageSlotSkinColors = GlobalStorageSlot(kGlobalStorageLayerGui, 1),
  // The mouse capture and the current drag content (gui/core/GuiInputState.h).
  kGlobalStorageSlotGuiInputState = GlobalStorageSlot(kGlobalStorageLayerGui, 2),
  // The instance's tooltip window, as the mouse routing reaches it (gui/core/windows/TooltipPresenter.h).
  kGlobalStorageSlotTooltipPresenter = GlobalStorageSlot(kGlobalStorageLayerGui, 3),
  // The instance's skin (gui/skin/Skin.h).
  kGlobalStorageSlotSkin = GlobalStorageSlot(kGlobalStorageLayerGui, 4),
  // The script editor's completion and hover pop-ups, each the current one and the one before it
  // (gui/text/ScriptCompletionWindow.h, ScriptHoverWindow.h).
  kGlobalStorageSlotScriptCompletionWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 12),
  kGlobalStorageSlotPreviousScriptCompletionWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 13),
  kGlobalStorageSlotScriptHoverWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 14),
  kGlobalStorageSlotPreviousScriptHoverWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 15),
  // The instance's tooltip and notification windows, each the current one and the one before it
  // (gui/windows/ToolTipWindow.h, NotificationWindow.h).
  kGlobalStorageSlotToolTipWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 16),
  kGlobalStorageSlotPreviousToolTipWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 17),
  kGlobalStorageSlotNotificationWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 18),
  kGlobalStorageSlotPreviousNotificationWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 19),
  // The newest colour picker window and the one before it (gui/widgets/colour/ColorPicker.h).
  kGlobalStorageSlotColorPickerWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 22),
  kGlobalStorageSlotPreviousColorPickerWindow = GlobalStorageSlot(kGlobalStorageLayerGui, 23),
};
