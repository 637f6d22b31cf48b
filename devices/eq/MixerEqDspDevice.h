#pragma once

// TMixerEqDspDevice: the audio side of the "Mixer EQ": drives the three-band mixer EQ kernel
// from the document's five parameters and its input mode. "L" equalises the left channel and
// "R" the right one (each through the kernel's left bands, the other channel untouched); any
// other mode equalises both, the left through the left bands and the right through the right.
//
// The ten ramps of the kernel (gains and the mid band's Q by 1/256, the mid frequency by 1/512
// per sample at 44.1 kHz) jump to their targets when playback starts and when the device
// wakes; a band whose gain is 0 and settled is skipped, so a device at its defaults leaves the
// block untouched. Rates below 44.1 kHz are designed as 44.1 kHz. Sleeps at the end of the
// first silent block; no latency, no side-chain input.
//
// Audio role: the document's notifications and every processing call. Allocates nothing
// after construction.

#include "dsp/audio/MixerEQ.h"
#include "player/chains/DspDevice.h"

class TMixerEqDevice;

class TMixerEqDspDevice : public TDspDevice {
public:
  explicit TMixerEqDspDevice(TMixerEqDevice* document);

  void Process(float* left, float* right, int frames) override;
  // max(rate, 44100) for the kernel; every band's coefficients follow at once.
  void SetSampleRate(int rate) override;
  // Clears the memories of all six bands; ramps and targets stay.
  void Reset() override;

  // The processing state, for the device's tests.
  const TMixerEQ& Filter() const { return mFilter; }
  int InputMode() const { return mInputMode; }

private:
  void OnParameterChanged(TObservable* sender, bool immediately);
  // A mid value changed: the others of both sets follow the left set's targets.
  void RetargetMidBands();

  TMixerEqDevice* mpMixerEq;
  int mInputMode = 2;
  TMixerEQ mFilter;
};
