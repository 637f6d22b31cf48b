#pragma once

// The toggle of the disk browser's visibility (the preference mDiskBrowserIsVisible): the action
// of the global key table's "View" / "Toggle DiskBrowser" (LumboGlobalKeyBindings.h), and the
// action whose key the browser's visibility button shows as its hint. It acts on a press only.
// GUI thread only.

#include "app/keyboard/KeyboardBindings.h"

TKeyBindingAction::TFunction ToggleDiskBrowserKeyAction();
