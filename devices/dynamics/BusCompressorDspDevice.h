#pragma once

// TBusCompressorDspDevice: the audio side of the "Bus Compressor". The detector (the side
// chain while a sender feeds it, else the own input) runs through the feed-forward RMS stage,
// the previous frame's reduced detector through the feedback peak stage; the lower gain,
// squared, is applied with the makeup gain to the own input delayed by the 1 ms look-ahead,
// which is the device's latency.
//
// It runs while bypassed (only the delay and falling meters), sleeps once its input has been
// silent for longer than the look-ahead, resets when it goes to sleep and starts without gain
// reduction when it wakes.
//
// Audio role: the document's notifications and every processing call. Allocates nothing after
// construction, except that a new sample rate sizes the delay rings.

#include "devices/dynamics/BusCompressorStage.h"
#include "dsp/audio/SampleDelayLine.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "player/chains/DspDevice.h"

class TBusCompressorDevice;

class TBusCompressorDspDevice : public TDspDevice {
public:
  explicit TBusCompressorDspDevice(TBusCompressorDevice* document);

  static int LookAheadOfRate(int rate);

  bool HasSideChainInput() const override { return true; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return LookAheadOfRate(SampleRate()); }
  bool RunsWhileBypassed() const override { return true; }
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnSuspended() override { Reset(); }
  void OnResumed() override;

  // The processing state, for the device's tests.
  const TBusCompressorStage& StageA() const { return mStageA; }
  const TBusCompressorStage& StageB() const { return mStageB; }
  double LastGain() const { return mLastGain; }

private:
  void OnParameterChanged(TObservable* sender);

  TBusCompressorDevice* mpBusCompressor;
  TBusCompressorStage mStageA;
  TBusCompressorStage mStageB;
  TSampleDelayLine mLeftDelay;
  TSampleDelayLine mRightDelay;
  double mFeedback[2] = {0.0, 0.0};
  float mMakeup = 1.0f;
  float mInputLevels[TMeterLevels::kCount] = {};
  float mOutputLevels[TMeterLevels::kCount] = {};
  double mGainMeterDecay = 1.0;
  double mLastGain = 1.0;
};
