#pragma once

// TFilter1DspDevice: the audio side of "Filter": two first-generation banks (TFilterBank1) and
// the shared ramps (LegacyFilterDspDevice.h). A change of Type switches both banks' kind at
// once and keeps their state. Sleeps at the first silent block; no latency.
//
// Audio role: the document's notifications and every processing call.

#include "devices/filters/LegacyFilterDspDevice.h"
#include "dsp/filters/legacy/FilterBank1.h"

class TFilter1Device;

class TFilter1DspDevice : public TLegacyFilterDspDevice<TFilterBank1> {
public:
  explicit TFilter1DspDevice(TFilter1Device* document);

private:
  void OnParameterChanged(TObservable* sender);

  TFilter1Device* mpFilter;
};
