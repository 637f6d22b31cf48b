#pragma once

// TDspDevice: the audio side of a device document, run by the player engine in a device
// chain. Counted; the audio device keeps a counted reference to its document. This form holds
// only what the device creators need: a common base to hand new audio devices out as.

#include "base/core/ReferenceCountable.h"

class TDspDevice : public TReferenceCountable {
public:
  ~TDspDevice() override = default;
};
