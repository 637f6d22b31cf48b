#pragma once

// TOversampledFilterDevice: what the documents of "Analog Filter" and "Digital Filter" share:
// the oversampling factor ("2x" for a new device) and the response graph's two settings, their
// saved members and their reset ("2x", a maximum shown gain of 18, the graph shown). A device
// registers the factor first, then its model and parameters, then the graph's settings.
//
// GUI thread (the file thread while loading).

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "dsp/fir/OversamplerFactorNames.h"
#include "model/devices/EffectDevice.h"

class TOversampledFilterDevice : public TEffectDevice {
public:
  void ResetPropertiesToDefaults() override;

  TObservableEnum<TOversampler::TFactor> mOversamplingFactor{TOversampler::TFactor::k2x};
  TObservableBaseType<bool> mShowResponseView{true};
  TObservableBaseType<float> mResponseViewMaxGain{18.0f};

protected:
  explicit TOversampledFilterDevice(const TString& name);

  // "OversamplingFactor".
  void AddFactorMember();
  // "ShowResponseView", "ResponseViewMaxGain".
  void AddResponseViewMembers();
};
