#pragma once

// TDigitalFilterDevice ("Digital Filter"): one of five linear filter models ("Biquad", the
// state-variable filter; "Butterworth 4n" and "8n"; "Chebyshev 4n" and "8n") with low-pass,
// band-pass, band-stop and high-pass types, cutoff (20 .. 20000 Hz along the frequency curve),
// Q (4 × the value), ripple for the Chebyshev models (11.99 × the value + 0.01 dB), inertia and
// oversampling ("2x" for a new device). Q is named "Q" for the band types, "Resonance" for the
// "Biquad" passes and "(void)" otherwise; Ripple is "Ripple" for the Chebyshev models, else
// "(void)". Model and factor do not mark the preset modified.
//
// Saved members, in order: "OversamplingFactor", "Model", "IsActive" and the parameters "Type",
// "Cutoff", "Q", "Ripple", "Inertia", then "ShowResponseView", "ResponseViewMaxGain".
//
// GUI thread (the file thread while loading); FillResponse allocates and runs on the GUI thread
// with a filter of its own.

#include "document/ObservableEnum.h"
#include "model/devices/filters/OversampledFilterDevice.h"

#include <cstdint>
#include <span>

class TFilterDeviceParameter;

// "Digital Filter".
TString DigitalFilterDeviceName();

struct TDigitalFilterDeviceEnums {
  enum TModel : int { kBiquad, kButterworth4, kButterworth8, kChebyshev4, kChebyshev8 };
  enum TType : int { kLowPass, kBandPass, kBandStop, kHighPass };
};

template <>
struct TEnumValueNames<TDigitalFilterDeviceEnums::TModel> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Biquad", "Butterworth 4n", "Butterworth 8n", "Chebyshev 4n",
                                             "Chebyshev 8n"};
    return kNames;
  }
};

// The state-variable filter's mode of a type: 0, 3, 4, 1; the cascades' type: 0, 2, 3, 1.
int32_t DigitalFilterSvfMode(int32_t type);
int32_t DigitalFilterCascadeType(int32_t type);
// 20 + 19980 × the frequency curve of a normalised cutoff.
double DigitalFilterCutoffHz(float cutoff);
// 11.99 × the value + 0.01 dB.
double DigitalFilterRippleDb(float ripple);

class TDigitalFilterDevice : public TOversampledFilterDevice, public TDigitalFilterDeviceEnums {
public:
  static TString DeviceName() { return DigitalFilterDeviceName(); }

  TDigitalFilterDevice();

  // The names of Q and Ripple for the model and type.
  void UpdateParameterLabels();
  // The linear magnitude of the current settings at response.size() frequencies spaced
  // logarithmically from 20 Hz to 20 kHz, at the factor times the engine's rate.
  void FillResponse(std::span<float> response) const;

  TFilterDeviceParameter& Type() const { return *mpType; }
  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Q() const { return *mpQ; }
  TFilterDeviceParameter& Ripple() const { return *mpRipple; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }

  TObservableEnum<TModel> mModel{kBiquad};

private:
  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpQ;
  TPtr<TFilterDeviceParameter> mpRipple;
  TPtr<TFilterDeviceParameter> mpInertia;
};
