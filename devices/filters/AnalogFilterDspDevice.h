#pragma once

// TAnalogFilterDspDevice: the audio side of "Analog Filter" on the oversampled filter frame
// (ramp A is the resonance, ramp B the drive; cutoff coefficient 4 s / F, steps 2 min(s, 2^-11)
// / F). One K35 model, one diode ladder and one Moog ladder that serves both Moog models, all
// at the engine's scale (input 1/32767, output 32767). Choosing a model clears the newly
// selected model's state, except between "2P Moog" and "4P Moog", which share the ladder; a
// model index outside 0 .. 3 renders as "2P K35".
//
// Audio role: the document's notifications and every processing call.

#include "devices/filters/OversampledFilterDspDevice.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/filters/va/VARolandDiodeFilter.h"

class TAnalogFilterDevice;

class TAnalogFilterDspDevice : public TOversampledFilterDspDevice {
public:
  explicit TAnalogFilterDspDevice(TAnalogFilterDevice* document);

  const TVAKorg35Filter& K35() const { return mK35; }
  const TVAMoogLadderFilter& Ladder() const { return mLadder; }
  const TVARolandDiodeFilter& Diode() const { return mDiode; }

protected:
  void ClearModels() override;
  void Configure(double cutoffHz, float resonance, float drive, double sampleRate) override;
  void Render(float* left, float* right, int frames) override;
  void UpdateRampSpeeds() override;

private:
  void OnParameterChanged(TObservable* sender);
  void SelectModel(int32_t model);

  TAnalogFilterDevice* mpFilter;
  TVAKorg35Filter mK35;
  TVAMoogLadderFilter mLadder;
  TVARolandDiodeFilter mDiode;
};
