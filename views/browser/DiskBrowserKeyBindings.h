#pragma once

// The keyboard commands of the instrument's disk browser: the key-binding category "Disk
// Browser", which applies while the keyboard focus lies inside a browser of the given type.
// Every command forwards to TDiskBrowserView::Current and does nothing on key release or when
// there is no browser. The user can reassign the keys; these are the defaults.
//
//   RegisterDiskBrowserKeyBindings(bindings, typeid(TLumboDiskBrowserView));
//
// The table is built beside the browser operations it runs (DiskBrowserView.cpp), and the
// instrument browser's registration beside that browser (LumboDiskBrowserView.cpp), so that the
// file list, which shows the bindings' keys in its menu, includes this header and not the
// browser. GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/text/String.h"

#include <typeindex>

class TKeyboardBindings;

void RegisterDiskBrowserKeyBindings(TKeyboardBindings& bindings, std::type_index browserType);
// The instrument browser's table (the application's registration list).
void RegisterLumboDiskBrowserKeyBindings(TKeyboardBindings& bindings);
// The action of the binding of that name, null for a name the category does not hold (nor the
// numbered favourites): the file list's context menu attaches it to show the binding's key.
TKeyBindingFunction FindDiskBrowserKeyBindingAction(const TString& name);
