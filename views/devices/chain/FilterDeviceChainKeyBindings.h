#pragma once

// The keyboard commands of the device chain views: the key-binding category "DSP Chain", which
// applies while the keyboard focus lies on a TFilterDeviceChainView. Every command runs on the
// chain view TFilterDeviceChainView::FindTargetChainView names (the chain under the mouse while
// a menu entry runs), on key press only. The chain's context menus run the same functions, so
// that a menu entry and the key shown beside it do the same. The table is built beside the
// commands it runs, in FilterDeviceChainView.cpp; the chain's row gets its command entries from
// its owner (TFilterDeviceChainView::ChainCommandEntry) and includes neither.
//
//   RegisterDeviceChainKeyBindings(bindings);
//   TMenuEntry entry(DeviceChainBindingFunction(u"Copy Device"));
//
// GUI thread only.

#include "app/application/MenuEntry.h"

class TKeyboardBindings;

void RegisterDeviceChainKeyBindings(TKeyboardBindings& bindings);
// The action of the binding of that name; null for a name the table does not hold.
TKeyBindingFunction DeviceChainBindingFunction(const char16_t* bindingName);
// An entry named by the caption that runs the binding's action and shows its key.
TPtr<TMenuEntry> DeviceChainMenuEntry(const char16_t* caption, const char16_t* bindingName,
                                      bool beginsGroup = false, bool enabled = true);
