#pragma once

// TFilter2DspDevice: the audio side of "Filter 2": two second-generation banks (TFilterBank2)
// and the shared ramps (LegacyFilterDspDevice.h). A change of kind clears both banks' state
// (the same kind again clears nothing); the document's limit switch reaches both Moog ladders.
// Keeps running for a fifth of a second (the tail, trunc(rate × 0.2) frames) after its input
// falls silent; no latency.
//
// Audio role: the document's notifications and every processing call.

#include "devices/filters/LegacyFilterDspDevice.h"
#include "dsp/filters/legacy/FilterBank2.h"

class TFilter2Device;

class TFilter2DspDevice : public TLegacyFilterDspDevice<TFilterBank2> {
public:
  explicit TFilter2DspDevice(TFilter2Device* document);

  void SetSampleRate(int rate) override;

  // trunc(rate × 0.2).
  static int TailFrames(int rate);

private:
  void OnParameterChanged(TObservable* sender);

  TFilter2Device* mpFilter;
};
