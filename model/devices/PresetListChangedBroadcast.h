#pragma once

// The process-wide announcement that the preset files of one class of preset nodes changed.
// Its value is the stored class name of the node that changed them (ClassNames.h), assigned
// with SetValueAlways so that every assignment notifies; every preset node observes it and
// tells its own choosers when the name is its class's or empty.
//
// The device type registration creates it and the API shut-down deletes it, both on the thread
// that starts and stops the API; nodes built while none exists observe nothing.

#include "base/text/String.h"
#include "document/ObservableValue.h"

using TPresetListChangedBroadcast = TObservableBaseType<TString>;

// Creates the broadcast with an empty value; nothing when it exists.
void CreatePresetListChangedBroadcast();
// Deletes it; its observers are told (code 1) and forget it.
void DeletePresetListChangedBroadcast();
// Null outside the two calls.
TPresetListChangedBroadcast* PresetListChangedBroadcast();
