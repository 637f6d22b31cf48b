#pragma once

// TPlayerSampleMixerDspDevice: the audio side of a sample effect chain's fixed mixer: the
// chain's volume and panning before its effects (Process) and after them
// (ApplyPostVolumeAndPanning, which the chain calls on its result).
//
// This form passes the audio unchanged in both stages.

#include "model/devices/SampleMixerDevice.h"
#include "player/chains/DspDevice.h"

class TPlayerSampleMixerDspDevice : public TDspDevice {
public:
  explicit TPlayerSampleMixerDspDevice(TSampleMixerDevice* document) : TDspDevice(document, kSleepAtOnce) {}

  void ApplyPostVolumeAndPanning(float* left, float* right, int frames) {}
};
