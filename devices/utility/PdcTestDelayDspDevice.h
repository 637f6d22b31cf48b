#pragma once

// TPdcTestDelayDspDevice: the audio side of "PDC Test Delay": both channels pass through delay
// lines of n = round(rate × ms / 1000) samples (halves away from zero); the latency reported
// is n while "Report" is on, else 0, and each change of either is announced on the latency
// observable. Bypassed processing is the same as active processing and runs, so switching the
// device off keeps the timing and the reported latency. The device sleeps only after n silent
// samples, so the delayed signal plays out first.
//
// The lines are sized for 1000 ms whenever the rate is set, so moving "Latency" allocates
// nothing; delays below one sample leave the signal untouched. Audio role.

#include "dsp/audio/SampleDelayLine.h"
#include "player/chains/DspDevice.h"

class TPdcTestDelayDevice;

class TPdcTestDelayDspDevice : public TDspDevice {
public:
  explicit TPdcTestDelayDspDevice(TPdcTestDelayDevice* document);
  ~TPdcTestDelayDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override;
  // The longest delay, reported.
  int LatencyBoundInSamples() const override;
  bool RunsWhileBypassed() const override { return true; }
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The delay in samples, reported or not.
  int DelaySamples() const { return mDelaySamples; }
  const TSampleDelayLine& LeftLine() const { return mLeftLine; }

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateDelay();

  TPdcTestDelayDevice* mpDelayDevice;
  float mDelayMs = 0.0f;
  bool mReport = true;
  int mDelaySamples = 0;
  TSampleDelayLine mLeftLine;
  TSampleDelayLine mRightLine;
};
