#pragma once

// TDistortionDspDevice: the audio side of the old "Distortion", on integer-rounded samples in
// one of four forms:
//
//   Type off, Gate/Filter off   clamp: samples beyond +-threshold become +-LP/Clamp
//   Type off, Gate/Filter on    gate: samples inside +-threshold become +-LP/Clamp (the sign of
//                               the dry part), limited to +-32767
//   Type on,  Gate/Filter off   clip: a gain of q / 128, q = trunc((threshold / 256 + 7)^2) 4 + 1,
//                               hard-clipped at +-32767
//   Type on,  Gate/Filter on    clip plus twice the band-pass voice of band LP/Clamp / 256
//
// each mixed as wet / 128 of the shaped sample plus dry / 128 of the input. Wet and dry are the
// parameters cut toward zero. Old files store values unclamped: every product is formed in 64
// bits, and the band is limited to 1 .. 128 before it picks a design.
//
// Sleeps at once; no latency; not run while bypassed. Audio role: the document's notifications
// and every processing call. Allocates nothing after construction.

#include "base/core/Ptr.h"
#include "devices/distortion/DistortionFilter.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TDistortionDevice;

class TDistortionDspDevice : public TDspDevice {
public:
  // The bands LP/Clamp can pick: band 129 is designed but never picked.
  static constexpr int kHighestPickedBand = 128;

  explicit TDistortionDspDevice(TDistortionDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  // Clears both filters' states.
  void Reset() override;

  // The clipper's gain numerator q for a threshold, and the band LP/Clamp picks.
  static int64_t ClipGain(float threshold);
  static int FilterBand(float lpOrClamp);

  const TDistortionFilter& Filter(int channel) const { return channel == 0 ? *mpLeftFilter : *mpRightFilter; }
  int32_t Wet() const { return mWet; }
  int32_t Dry() const { return mDry; }

private:
  void OnParameterChanged(TObservable* sender);
  void ProcessClamp(float* left, float* right, int frames) const;
  void ProcessGate(float* left, float* right, int frames) const;
  void ProcessClip(float* left, float* right, int frames, bool filtered);

  TDistortionDevice* mpDistortion;
  bool mGateOrFilter = false;
  int32_t mType = 1;
  float mThreshold = 0.0f;
  float mLpOrClamp = 0.0f;
  int32_t mWet = 0;
  int32_t mDry = 0;
  TPtr<TDistortionFilter> mpLeftFilter;
  TPtr<TDistortionFilter> mpRightFilter;
};
