#pragma once

// TPlayerSampleMixerDspDevice: the audio side of a sample effect chain's fixed mixer: the
// chain's "Volume" and "Panning" before its effects (Process, as the chain's first device) and
// "Post Volume" and "Post Panning" after them (ApplyPostVolumeAndPanning, which the chain calls
// on its result). It is the track mixer reduced to these two stages: no headroom, width,
// routed inputs, meters or smoothing switch; changes always ramp (one-pole, 1/256), and the
// ramps snap when playback starts and when the device wakes, so a device asleep during a
// change starts at the new value.
//
// Audio role; the stages allocate nothing.

#include "model/devices/SampleMixerDevice.h"
#include "player/chains/PlayerMixerGainsDspDevice.h"

class TPlayerSampleMixerDspDevice final : public TPlayerMixerGainsDspDevice {
public:
  explicit TPlayerSampleMixerDspDevice(TSampleMixerDevice* document);

  void Process(float* left, float* right, int frames) override;
  void ApplyPostVolumeAndPanning(float* left, float* right, int frames);
};
