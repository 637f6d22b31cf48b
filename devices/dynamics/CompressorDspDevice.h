#pragma once

// TCompressorDspDevice: the audio side of the "Compressor". A two-stage envelope of the mid
// signal of the detector (the side chain while a sender feeds it, else the device's own input)
// drives a gain computer that blends a log-domain compression curve with limiting by the
// ratio; the gain glides by a quarter of the distance per sample and is applied, with the
// makeup gain, to the input delayed by the look-ahead of 2 ms, which is the device's latency.
//
// It runs while bypassed, so that the delay keeps the chain aligned: bypassed, the input is
// only delayed and the meters fall. It sleeps once its input has been silent for longer than
// the look-ahead; going to sleep clears delay, envelope and meters, waking puts the gain back
// to 1 at once.
//
// Audio role: the document's notifications and every processing call. Allocates nothing after
// construction, except that a new sample rate sizes the delay rings.

#include "dsp/audio/EnvelopeFollower.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/SampleDelayLine.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "player/chains/DspDevice.h"

class TCompressorDevice;

class TCompressorDspDevice : public TDspDevice {
public:
  explicit TCompressorDspDevice(TCompressorDevice* document);

  // The look-ahead of 2 ms in samples at a rate, halves rounded away from zero.
  static int LookAheadOfRate(int rate);

  bool HasSideChainInput() const override { return true; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return mLookAhead; }
  bool RunsWhileBypassed() const override { return true; }
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnSuspended() override { Reset(); }
  void OnResumed() override { mGain.SetImmediately(1.0f); }

  // The processing state, for the device's tests.
  const TRampable<float>& GainRamp() const { return mGain; }
  const TEnvelopeFollower& Envelope() const { return mEnvelope; }
  float Threshold() const { return mThreshold; }

private:
  void OnParameterChanged(TObservable* sender);
  // The gains of `frames` (at most kGainChunk) frames from the detector, and the gain meter.
  void ComputeGains(const float* detectorLeft, const float* detectorRight, int frames, float* gains,
                    double& reduction);

  TCompressorDevice* mpCompressor;
  float mMakeup = 1.0f;
  float mRatio = 1.0f;
  float mThreshold = 1.0f;
  float mAttack = 1.0f;
  float mRelease = 1.0f;
  TRampable<float> mGain;
  TSampleDelayLine mLeftDelay;
  TSampleDelayLine mRightDelay;
  TEnvelopeFollower mEnvelope;
  float mInputLevels[TMeterLevels::kCount] = {};
  float mOutputLevels[TMeterLevels::kCount] = {};
  double mGainMeterDecay = 1.0;
  int mLookAhead = -1;
};
