#pragma once

// TGateDspDevice: the audio side of the old "Gate". Per channel a peak envelope (attack and
// release covering 99 % of a step in their times, a hold before the release acts) opens the
// channel's gain to 1 above the threshold and sends it to the floor volume below, gliding by
// 1/32 of the distance per sample at 44.1 kHz. Coefficients follow the parameters from the
// next block on. An envelope that fell below 1.0 stays until a louder sample arrives.
//
// The gains are never snapped by playback start; waking opens the gate at once. Sleeps at
// the end of the first silent block; no latency; not run while bypassed.
//
// Audio role: the document's notifications and every processing call. Allocates nothing after
// construction.

#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TGateDevice;

class TGateDspDevice : public TDspDevice {
public:
  explicit TGateDspDevice(TGateDevice* document);

  void Process(float* left, float* right, int frames) override;
  // Envelopes 1.0, hold counters 0, gains 1.
  void Reset() override;
  void OnResumed() override;

  // The processing state, for the device's tests.
  float Envelope(int channel) const { return mChannels[channel].mEnvelope; }
  int32_t HoldCounter(int channel) const { return mChannels[channel].mHold; }
  const TRampable<float>& Gain(int channel) const { return mChannels[channel].mGain; }

private:
  struct TChannel {
    float mEnvelope = 1.0f;
    int32_t mHold = 0;
    TRampable<float> mGain;
  };

  void OnParameterChanged(TObservable* sender);

  TGateDevice* mpGate;
  float mThreshold = 0.0f;
  float mAttack = 0.0f;
  float mHoldTime = 0.0f;
  float mRelease = 0.0f;
  float mFloor = 0.0f;
  TChannel mChannels[2];
};
