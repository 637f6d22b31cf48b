#pragma once

// TNotePadDspDevice: the audio side of "Notepad": no notifier, no processing; the chain's
// buffers pass through untouched.

#include "player/chains/DspDevice.h"

class TNotePadDevice;

class TNotePadDspDevice : public TDspDevice {
public:
  explicit TNotePadDspDevice(TNotePadDevice* document);
};
