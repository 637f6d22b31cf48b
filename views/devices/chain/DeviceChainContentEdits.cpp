/*
 * Carries out the edits on a whole chain as free functions, with the command class as a thin layer
 * that finds the selected chain and passes it on. Edits that change the chain open a
 * TManeuverScope on its document root first, so that the change is one undo step. The preset
 * dialogs finish later through a callback, which looks the chain up again before it touches it.
 */
#include "views/devices/chain/DeviceChainContentEdits.h"

#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/hooks/ApplicationClipboard.h"

namespace device_chain_content {

// The copy must come first, since the removal leaves nothing to copy. It stands before the undo
// step, which covers only the removal.
void CutAllDevices(TFilterDeviceContainer& chain) {
  chain.CopyChainToClipboard();
  const TManeuverScope step(chain.GetDocumentRoot());
  chain.RemoveAllDevices();
}

void CopyAllDevices(TFilterDeviceContainer& chain) { chain.CopyChainToClipboard(); }

bool CanPasteAllDevices(const TFilterDeviceContainer& chain) {
  // A chain without a clipboard counts as having nothing to paste.
  const TApplicationClipboard* clipboard = chain.ChainClipboard();
  return clipboard && clipboard->HasContent();
}

void PasteAllDevices(TFilterDeviceContainer& chain) {
  // Checked before the scope opens, so an empty clipboard starts no undo step.
  if (CanPasteAllDevices(chain)) {
    const TManeuverScope step(chain.GetDocumentRoot());
    chain.PasteChainFromClipboard();
  }
}

// Unlike a cut, this does not copy to the clipboard.
void DeleteAllDevices(TFilterDeviceContainer& chain) {
  const TManeuverScope step(chain.GetDocumentRoot());
  chain.RemoveAllDevices();
}

// The dialogs return at once; the chain may be gone when the user chose.
void LoadPresetWithDialog(TFilterDeviceContainer& chain, const char16_t* title) {
  // The callback holds this weak pointer by value; a captured reference to the chain could dangle
  // by the time a file is chosen.
  const TWeakPtr<TFilterDeviceContainer> target(&chain);
  ShowOpenFileDialogAsync(chain.PresetFileExtensions(), TDirectory(), TString(),
                          ExpandProductPlaceholders(TString(title)), [target](const TString& path) {
                            // A chain that is gone gives null and a cancelled dialog an empty
                            // path; either way no undo step is opened.
                            if (TFilterDeviceContainer* current = target.Get(); current && !path.IsEmpty()) {
                              const TManeuverScope step(current->GetDocumentRoot());
                              current->LoadPresetFile(path);
                            }
                          });
}

// Same weak pointer pattern as loading, but no undo step is opened here. The suggested file name
// goes through the placeholder expansion as well as the title.
void SavePresetWithDialog(TFilterDeviceContainer& chain, const char16_t* defaultName, const char16_t* title) {
  const TWeakPtr<TFilterDeviceContainer> target(&chain);
  ShowSaveFileDialogAsync({chain.PresetFileFilter()}, TDirectory(), ExpandProductPlaceholders(TString(defaultName)),
                          ExpandProductPlaceholders(TString(title)), [target](const TString& path) {
                            if (TFilterDeviceContainer* current = target.Get(); current && !path.IsEmpty()) {
                              current->SavePresetFile(path);
                            }
                          });
}

}  // namespace device_chain_content

void TDeviceChainContentCommands::CutAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDeviceContainer* chain = CommandedChain()) {
    // The namespace has to be written out: inside the class the bare name finds this member
    // instead of the free function.
    device_chain_content::CutAllDevices(*chain);
  }
}

void TDeviceChainContentCommands::CopyAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDeviceContainer* chain = CommandedChain()) {
    device_chain_content::CopyAllDevices(*chain);
  }
}

bool TDeviceChainContentCommands::CanPasteAllDevices() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceContainer* chain = CommandedChain();
  // False without a selected chain, before the clipboard is asked.
  return chain && device_chain_content::CanPasteAllDevices(*chain);
}

void TDeviceChainContentCommands::PasteAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDeviceContainer* chain = CommandedChain()) {
    // Callers need not ask CanPasteAllDevices first, as the free function checks the clipboard
    // itself.
    device_chain_content::PasteAllDevices(*chain);
  }
}

void TDeviceChainContentCommands::DeleteAllDevices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TFilterDeviceContainer* chain = CommandedChain()) {
    device_chain_content::DeleteAllDevices(*chain);
  }
}
