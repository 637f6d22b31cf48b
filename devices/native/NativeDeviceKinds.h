#pragma once

// The one list of the native device kinds the program builds: each kind whose document and
// audio classes exist is bound to its row of the native device table (NativeDeviceBindings.h),
// so that the registry's runs describe it and chains, songs and presets create it by name.
// Views come from the view layer, which adds their creators itself (BindNativeDeviceView).
//
// Called once by the API start-up before the first registration run, on the thread that
// starts the API; binding again replaces the same creators. True when every kind of the
// list was bound.

bool BindNativeDeviceKinds();
