#pragma once

// TSubChainDeviceMacroMappingDialog: the window around a sub-chain device's mapping list while
// one of its macros is in mapping mode, titled after the device and the macro. It is not the
// dialog's to end the mode's window: its close box (and every other close request) ends the
// mapping mode and refuses, and the device view that opened it closes it when the mode ends.
// Keys go on to the owner window, so the editor's bindings keep working, except while a Min or
// Max is typed; Escape and Return do nothing. At most one per instance.
//
//   new TSubChainDeviceMacroMappingDialog(device, scrollToParameter, view->Window());
//
// The placement is kept in TKorvaneSongViewsPrefs. GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "views/devices/MacroMappingListParts.h"
#include "views/devices/routing/SubChainDeviceMacroMappingListView.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TSubChainDevice;
class TWindow;

class TSubChainDeviceMacroMappingDialog : public TGloballyAccessible<TSubChainDeviceMacroMappingDialog>,
                                          public TMacroMappingDialogFrame {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSubChainDeviceMacroMappingDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSubChainDeviceMacroMappingDialogPrevious;
  static constexpr int kDefaultExtraSize = 100;

  TSubChainDeviceMacroMappingDialog(TSubChainDevice* device,
                                    TSubChainDeviceMacroMappingListView::TScrollToParameter scrollToParameter,
                                    TWindow* parent);

  // Ends the mapping mode; never closes by itself.
  bool CanClose(bool force) override;
  TString TitleText() const override;

  // Null once the window is closed.
  TSubChainDeviceMacroMappingListView* List() const;
  TSubChainDevice* Device() const { return mpDevice.Get(); }

private:
  TPtr<TSubChainDevice> mpDevice;
};
