#pragma once

// TDigitalFilterDspDevice: the audio side of "Digital Filter" on the oversampled filter frame
// (ramp A is Q, ramp B the ripple; cutoff coefficient 8 s / F for "Biquad" and 2 s / F for the
// others, steps 8 min(s / 4, 2^-11) / F). One filter per model at the engine's scale: the
// state-variable filter, the Butterworth cascades in direct form and the Chebyshev filters.
// Every model switch clears the newly selected filter; an index outside 0 .. 4 runs the
// state-variable filter and clears nothing.
//
// Audio role: the document's notifications and every processing call.

#include "devices/filters/OversampledFilterDspDevice.h"
#include "dsp/filters/ButterworthFilter.h"
#include "dsp/filters/ChebyshevFilter.h"
#include "dsp/filters/StateVariableFilter.h"

class TDigitalFilterDevice;

class TDigitalFilterDspDevice : public TOversampledFilterDspDevice {
public:
  explicit TDigitalFilterDspDevice(TDigitalFilterDevice* document);

  const TStateVariableFilter& Svf() const { return mSvf; }
  const TButterworthFilter<4>& Butterworth4() const { return mButterworth4; }
  const TButterworthFilter<8>& Butterworth8() const { return mButterworth8; }
  const TChebyshevFilter<4>& Chebyshev4() const { return mChebyshev4; }
  const TChebyshevFilter<8>& Chebyshev8() const { return mChebyshev8; }

protected:
  void ClearModels() override;
  void Configure(double cutoffHz, float q, float ripple, double sampleRate) override;
  void Render(float* left, float* right, int frames) override;
  void UpdateRampSpeeds() override;

private:
  void OnParameterChanged(TObservable* sender);
  void SelectModel(int32_t model);

  TDigitalFilterDevice* mpFilter;
  TStateVariableFilter mSvf;
  TButterworthFilter<4> mButterworth4;
  TButterworthFilter<8> mButterworth8;
  TChebyshevFilter<4> mChebyshev4;
  TChebyshevFilter<8> mChebyshev8;
};
