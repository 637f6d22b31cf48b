#pragma once

// TBaseViewsPrefs: the toolkit's user settings that belong to no one editor, one per plug-in
// instance, kept in the product's preferences. This form holds the keyboard-focus lock, the
// preset chooser's closing switch, the tooltip switch and the mouse-button and keyboard repeat
// periods (milliseconds). Every member is saved; none is undoable. GUI thread.

#include "base/core/Singleton.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "gui/GuiGlobalStorageSlots.h"

class TBaseViewsPrefs : public TSingleton<TBaseViewsPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotBaseViewsPrefs;
  using TSingleton<TBaseViewsPrefs>::CreateInstance;

  TBaseViewsPrefs();
  ~TBaseViewsPrefs() override;

  TObservableBaseType<bool> mLockFocusToMiddleFrame{true};
  TObservableBaseType<bool> mPresetChooserDialogAutoClose{true};
  TObservableBaseType<bool> mShowTooltips{true};
  TObservableBaseType<int> mRightMouseButtonRepeatRate{60};
  TObservableBaseType<int> mLeftMouseButtonRepeatRate{20};
  TObservableBaseType<int> mKeyboardRepeatRate{40};
};
