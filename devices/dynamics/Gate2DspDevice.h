#pragma once

// TGate2DspDevice: the audio side of "Gate 2". Each sample of the detector (scaled so that
// full scale is 1, optionally band-limited by the side-chain filters) is compared with the
// threshold; a channel's envelope moves towards the open or the closed target with the attack
// coefficient, holds, then releases. Gate mode applies the envelope, duck mode one minus it,
// to the own input delayed by the 1 ms look-ahead. In listen mode the filtered detector is put
// out instead and the gate state waits.
//
// It runs while bypassed (only the delay and falling meters), sleeps once its input has been
// silent for 80 ms and the look-ahead, and going to sleep resets it: envelopes 0.25, rings and
// filter histories cleared.
//
// Audio role: the document's notifications and every processing call. The mono mix buffer and
// the rings are sized by SetMaxBlockSize and SetSampleRate; Process allocates nothing.

#include "dsp/filters/RbjBiquad.h"
#include "dsp/audio/SampleDelayLine.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "player/chains/DspDevice.h"

#include <cstdint>
#include <vector>

class TGate2Device;

class TGate2DspDevice : public TDspDevice {
public:
  static constexpr double kSideChainFilterQ = 1.25;

  explicit TGate2DspDevice(TGate2Device* document);

  // The look-ahead of 1 ms in samples, halves rounded away from zero.
  static int LookAheadOfRate(int rate);

  bool HasSideChainInput() const override { return true; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return LookAheadOfRate(SampleRate()); }
  bool RunsWhileBypassed() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnSuspended() override { Reset(); }

  // The processing state, for the device's tests.
  float Envelope(int channel) const { return mEnvelope[channel]; }
  bool FiltersOn() const { return mFiltersOn; }
  const TRbjBiquad& HighPass() const { return mHighPass; }
  const TRbjBiquad& LowPass() const { return mLowPass; }
  int MonoMixSize() const { return static_cast<int>(mMonoMix.size()); }

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateFilterSwitch();
  void UpdateTimes();
  // The rings, the tail: the look-ahead plus 80 ms, at a rate.
  void SizeLookAhead(int rate);
  // One piece of at most the mono mix buffer's length; `sideChainOffset` is the piece's
  // position in the side-chain input.
  void ProcessPiece(float* left, float* right, int frames, int sideChainOffset);

  TGate2Device* mpGate;
  float mEnvelope[2] = {0.25f, 0.25f};
  int32_t mHoldCounter[2] = {0, 0};
  int32_t mMode = 0;
  float mThresholdGain = 1.0f;
  float mAttack = 1.0f;
  float mRelease = 1.0f;
  float mHold = 0.0f;
  float mFloor = 1.0f;
  float mAttackCoefficient = 0.0f;
  float mReleaseCoefficient = 0.0f;
  int32_t mHoldLength = 0;
  float mLevels[TMeterLevels::kCount] = {};
  float mHighPassFrequency = 20.0f;
  float mLowPassFrequency = 18020.0f;
  bool mFiltersOn = false;
  TRbjBiquad mHighPass;
  TRbjBiquad mLowPass;
  TSampleDelayLine mLeftDelay;
  TSampleDelayLine mRightDelay;
  std::vector<float> mMonoMix;
  bool mListen = false;
  int32_t mMixMode = 1;
};
