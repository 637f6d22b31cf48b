#pragma once

// TEq10DspDevice: the audio side of "EQ 10": EQ 5's processing with two ten-band engines
// (input modes, glides, mid/side handling and restarts as there).
//
// Audio role; processing allocates nothing.

#include "devices/eq/Eq5DspDevice.h"

class TEq10Device;

class TEq10DspDevice : public TEqBandsDspDevice {
public:
  static constexpr int kBandCount = 10;

  explicit TEq10DspDevice(TEq10Device* document);
};
