#pragma once

// TEq10Device ("EQ 10"): the ten-band sibling of "EQ 5": a low shelf (band 0), eight peaking
// bands and a high shelf (band 9), with EQ 5's members, ranges, names and input modes. Its
// old-format chunk is "EQ10_00" with ten gains.
//
// GUI thread.

#include "model/devices/eq/Eq5Device.h"

// "EQ 10".
TString Eq10DeviceName();

class TEq10Device : public TEqBandsDevice {
public:
  static constexpr int kBandCount = 10;
  // Band 6 sits a quarter hertz above 3 kHz; its gain is still named for 3000 Hz.
  static constexpr float kDefaultFrequencies[kBandCount] = {50.0f,   100.0f,   300.0f,  600.0f,   1200.0f,
                                                            2000.0f, 3000.25f, 5000.0f, 10000.0f, 15000.0f};
  static constexpr float kDefaultBandWidths[kBandCount] = {1.0f, 2.0f, 2.0f, 2.0f, 2.0f,
                                                           2.0f, 2.0f, 2.0f, 2.0f, 1.0f};

  // The kind's device name, Eq10DeviceName's text.
  static TString DeviceName() { return Eq10DeviceName(); }

  TEq10Device();
};
