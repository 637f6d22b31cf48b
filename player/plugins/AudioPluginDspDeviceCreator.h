#pragma once

// The audio device factory's creator for plug-in device documents (TAudioPluginDevice): with
// the instrument flag 1 (from an instrument's plug-in generator) a
// TAudioPluginInstrumentDspDevice, otherwise a TAudioPluginDspDevice; a document without an
// open plug-in gets a TAudioPluginPlaceholderDspDevice. The player module registers it where
// it makes the factory, by name and as the factory's fallback.

#include "player/chains/PlayerDspDeviceFactory.h"

// The factory flag of an instrument's plug-in generator.
constexpr int kAudioPluginInstrumentFlag = 1;

TDspDevice* CreateAudioPluginDspDevice(TFilterDevice* document, int flag);
// Registers the creator under the document's class name.
void RegisterAudioPluginDspDeviceCreator(TPlayerDspDeviceFactory& factory);
