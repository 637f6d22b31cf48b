#pragma once

// TSampleAutoAmpModulationDevice: the modulation device "Follower", an amplitude follower, only at Cutoff and Resonance. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleAutoAmpModulationDevice : public TSampleModulationDevice {
public:
  TSampleAutoAmpModulationDevice() : TSampleModulationDevice(TString(u"Follower"), TString(u"Follower")) { InitTypeName(); }

};
