/*
 * Frames a device's macro mapping list in a window and turns every request to close it into an end
 * of the mapping mode. A close writes -1 to the device's mapping index, and the device view that
 * observes the index then destroys the window.
 */
#include "views/devices/routing/SubChainDeviceMacroMappingDialog.h"

#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <utility>

TSubChainDeviceMacroMappingDialog::TSubChainDeviceMacroMappingDialog(
    TSubChainDevice* device, TSubChainDeviceMacroMappingListView::TScrollToParameter scrollToParameter,
    TWindow* parent)
    : TMacroMappingDialogFrame(parent), mpDevice(device) {
  // Escape and Return belong to no action here; they do not close the window either.
  mEscapeAction = [] {};
  mDefaultAction = [] {};
  const TPtr<TSubChainDeviceMacroMappingListView> list =
      new TSubChainDeviceMacroMappingListView(device, std::move(scrollToParameter));
  // Without the prefs singleton the frame gets null for position, size and maximized state.
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  ShowList(list.Get(), {kDefaultExtraSize, kDefaultExtraSize},
           prefs ? &prefs->mSubChainMacroMappingDialogPosition : nullptr,
           prefs ? &prefs->mSubChainMacroMappingDialogSize : nullptr,
           prefs ? &prefs->mSubChainMacroMappingDialogMaximized : nullptr);
}

TSubChainDeviceMacroMappingListView* TSubChainDeviceMacroMappingDialog::List() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TSubChainDeviceMacroMappingListView*>(ListFrame());
}

TString TSubChainDeviceMacroMappingDialog::TitleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The list may be null, and so may its macro when the mapping index is -1 or out of range; both
  // give the title without a macro name.
  const TSubChainDeviceMacroMappingListView* list = List();
  TSubChainDeviceMacroParameter* macro = list ? list->MappedMacro() : nullptr;
  if (!macro) {
    return FormatWithString(TString(u"%s Macro Mappings"), mpDevice->GetDisplayName());
  }
  return FormatWithStrings2(TString(u"%s '%s' Mappings"), mpDevice->GetDisplayName(), macro->DisplayName().Value());
}

bool TSubChainDeviceMacroMappingDialog::CanClose(bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A forced close is refused too. The test avoids writing -1 over -1.
  if (mpDevice->mMappingMacroIndex.Value() != -1) {
    mpDevice->mMappingMacroIndex = -1;
  }
  return false;
}
