#pragma once

// TAnalogFilterDevice ("Analog Filter"): one of four virtual-analog filter models ("2P K35",
// "2P Moog", "4P Moog", "4P Diode") with low-pass, band-pass and high-pass types (the diode
// ladder is low-pass only), cutoff (40 .. 18000 Hz along the frequency curve), resonance,
// drive, inertia and oversampling ("1x" .. "8x", "2x" for a new device).
//
// Saved members, in order: "OversamplingFactor", "Model", "IsActive" and the parameters "Type",
// "Cutoff", "Resonance", "Inertia", "Drive", then "ShowResponseView", "ResponseViewMaxGain".
//
// GUI thread (the file thread while loading); FillResponse runs on the GUI thread with a model
// of its own.

#include "document/ObservableEnum.h"
#include "model/devices/filters/OversampledFilterDevice.h"

#include <cstdint>
#include <span>

class TFilterDeviceParameter;

// "Analog Filter".
TString AnalogFilterDeviceName();

struct TAnalogFilterDeviceEnums {
  enum TModel : int { kK35TwoPole, kMoogTwoPole, kMoogFourPole, kDiodeFourPole };
  enum TType : int { kLowPass, kBandPass, kHighPass };
};

template <>
struct TEnumValueNames<TAnalogFilterDeviceEnums::TModel> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"2P K35", "2P Moog", "4P Moog", "4P Diode"};
    return kNames;
  }
};

// The Moog ladder's mode of a type: 4, 9, 5 for the two-pole form, 0, 8, 1 for the four-pole.
int32_t AnalogFilterLadderMode(bool fourPole, int32_t type);
// The models compute at about ±1 for the engine's ±32768: input 1/32767, output 32767.
template <class TModel>
void SetAnalogFilterLevels(TModel& model) {
  model.SetLevels(32767.0, 1.0 / 32767.0);
}
// 40 + 17960 × the frequency curve of a normalised cutoff.
double AnalogFilterCutoffHz(float cutoff);

class TAnalogFilterDevice : public TOversampledFilterDevice, public TAnalogFilterDeviceEnums {
public:
  static TString DeviceName() { return AnalogFilterDeviceName(); }

  TAnalogFilterDevice();


  // The linear magnitude of the current settings at response.size() frequencies spaced
  // logarithmically from 20 Hz to 20 kHz: a model of its own, drive 0, resonance at most 0.99,
  // at the factor times the engine's rate (44100 while no engine runs).
  void FillResponse(std::span<float> response) const;

  TFilterDeviceParameter& Type() const { return *mpType; }
  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Resonance() const { return *mpResonance; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }
  TFilterDeviceParameter& Drive() const { return *mpDrive; }

  TObservableEnum<TModel> mModel{kK35TwoPole};

private:
  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpResonance;
  TPtr<TFilterDeviceParameter> mpInertia;
  TPtr<TFilterDeviceParameter> mpDrive;
};
