#pragma once

// TAudioPluginPlaceholderDspDevice: the audio side of a plug-in device whose plug-in could not
// be opened. It overrides nothing: it leaves a chain's signal as it is and renders nothing for
// an instrument, and goes to sleep at once.

#include "player/chains/DspDevice.h"

class TAudioPluginPlaceholderDspDevice : public TDspDevice {
public:
  explicit TAudioPluginPlaceholderDspDevice(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) {}
};
