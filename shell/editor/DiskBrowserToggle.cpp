/*
 * Flips the visibility preference on a press; any other event kind, or application preferences
 * that are not a TLumboPrefs, leaves it as it is.
 */
#include "shell/editor/DiskBrowserToggle.h"

#include "shell/prefs/LumboPrefs.h"

#include <cstdint>

namespace {

constexpr uint32_t kDiskBrowserTogglePressed = 0;

void ToggleDiskBrowserAction(uint32_t kind, bool) {
  auto* prefs = kind == kDiskBrowserTogglePressed ? dynamic_cast<TLumboPrefs*>(GetApplicationPreferences()) : nullptr;
  if (prefs) {
    prefs->mDiskBrowserIsVisible = !prefs->mDiskBrowserIsVisible.Value();
  }
}

}  // namespace

TKeyBindingAction::TFunction ToggleDiskBrowserKeyAction() { return &ToggleDiskBrowserAction; }
