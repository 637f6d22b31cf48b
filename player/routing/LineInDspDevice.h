#pragma once

// TLineInDspDevice: the audio side of the line input ("#Line Input"), which brings one stereo
// input of the host into a device chain.
//
// This form holds what the engine's delay compensation works with: the latency mode and the
// input delay that follows from the track delay and the chain compensation (TRoutingDspDevice).
// In "Live Recording Mode" the input is delayed by the track's own delay; in "MIDI Return Mode",
// where the input returns what the song sent out by MIDI, by the chain compensation as well.
// The input delay lines are set with crossfade and the tail length follows the delay. The
// return delay of "MIDI Return Mode" follows the audio driver's latency, which the plug-in's
// host-driven driver reports as 0: the device adds no latency. The input itself (channel,
// volume, panning, meters) is not mixed in yet.
//
// Audio role; changing the delay may size the rings (allocates once for a longer delay).

#include "dsp/audio/DelayLineGrowth.h"
#include "dsp/audio/SampleDelayLine.h"
#include "player/routing/RoutingDspDevice.h"

class TLineInDspDevice : public TRoutingDspDevice {
public:
  enum TInputLatencyMode : int {
    kLiveRecordingMode = 0,
    kMidiReturnMode = 1,
  };

  explicit TLineInDspDevice(TFilterDevice* document);

  int LatencyMode() const { return mLatencyMode; }
  // A changed mode recomputes the input delay.
  void SetLatencyMode(int mode);
  // Frames the input is delayed by: the track delay, plus the chain compensation in "MIDI
  // Return Mode".
  int InputDelay() const { return mInputDelay; }

  void OnChainCompensationChanged() override { UpdateInputDelay(); }
  void OnTrackDelayChanged() override { UpdateInputDelay(); }
  bool RunsWhileBypassed() const override { return true; }
  void Reset() override;

  const TSampleDelayLine& InputDelayLine(int side) const { return side == 0 ? mInputDelayLeft : mInputDelayRight; }

private:
  void UpdateInputDelay();

  int mLatencyMode = kLiveRecordingMode;
  int mInputDelay = 0;
  TSampleDelayLine mInputDelayLeft;
  TSampleDelayLine mInputDelayRight;
  TDelayLineGrowth mGrowth;
};
