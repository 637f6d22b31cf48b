#pragma once

// TFilter3Device ("Filter 3", shown as "Filter"): the third generation of the basic filter
// effect: one filter of a chosen model ("24dB 4Pole" biquad, "24dB Moog" ladder, "Butterworth
// 4n" and "8n" cascades) and type, with frequency, Q and gain that glide at the Inertia speed.
// Frequency, Q and Gain take the names and converters of what the model and type use:
// "Cutoff" or "Freq.", "Resonance" or "Q", a gain in dB, or "(void)" (shown "None") for a
// control without effect. mLabelsChanged fires after every such update.
//
// Saved members after "IsActive": "Type", "Frequency", "Q", "Gain", "Inertia", "Model" (the
// model's name); the response range and the display names are not saved. Choosing another
// model marks the preset modified. No old chunk format.
//
// GUI thread (the file thread while loading); the response set-ups run on the GUI thread on
// the response graph's own filters.

#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

#include <cstdint>

class TFilterDeviceParameter;
struct TRbjBiquad;
struct TLadderFilter;
template <int N>
class TButterworthFilter;

// "Filter 3".
TString Filter3DeviceName();

struct TFilter3DeviceEnums {
  enum TFilterModel : int { kRbj4Pole, kMoog, kButterworth4, kButterworth8 };
  enum TFilterType : int { kLowPass, kHighShelf, kBandPass, kBandStop, kLowShelf, kHighPass };
};

template <>
struct TEnumValueNames<TFilter3DeviceEnums::TFilterModel> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"24dB 4Pole", "24dB Moog", "Butterworth 4n", "Butterworth 8n"};
    return kNames;
  }
};

// A Type value rounded with halves away from zero and limited to 0 .. 5.
int32_t Filter3TypeOfValue(float value);
// The frequency in Hz of a Frequency value 0 .. 1: 22050 × (100^x − 1) / 99 along the curve
// table, at every sample rate.
double Filter3FrequencyHz(double frequency);
// The ladder's mode of a Filter 3 type: 0, 5, 2, 3, 4, 1.
int32_t Filter3TypeToLadderMode(int32_t filter3Type);

class TFilter3Device : public TEffectDevice, public TFilter3DeviceEnums {
public:
  static TString DeviceName() { return Filter3DeviceName(); }

  TFilter3Device();

  // Model "24dB 4Pole" and a response range of 18 dB; the parameters stay.
  void ResetPropertiesToDefaults() override;

  // The names and converters of Frequency, Q and Gain for the model and type, then the bang.
  void UpdateParameterLabels();

  // The response graph's filters, designed from the parameters' audio values (no glides) at
  // the engine's rate (44100 while no engine runs).
  void SetupRbjResponse(TRbjBiquad& filter) const;
  void SetupMoogResponse(TLadderFilter& filter) const;
  void SetupButterworth4Response(TButterworthFilter<4>& filter) const;
  void SetupButterworth8Response(TButterworthFilter<8>& filter) const;

  TFilterDeviceParameter& Type() const { return *mpType; }
  TFilterDeviceParameter& Frequency() const { return *mpFrequency; }
  TFilterDeviceParameter& Q() const { return *mpQ; }
  TFilterDeviceParameter& Gain() const { return *mpGain; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }

  TObservableEnum<TFilterModel> mModel{kRbj4Pole};
  // The response graph's vertical range in dB.
  TObservableBaseType<float> mResponseRange{18.0f};
  TObservableBang mLabelsChanged;

private:
  int32_t CurrentType() const;

  TPtr<TFilterDeviceParameter> mpType;
  TPtr<TFilterDeviceParameter> mpFrequency;
  TPtr<TFilterDeviceParameter> mpQ;
  TPtr<TFilterDeviceParameter> mpGain;
  TPtr<TFilterDeviceParameter> mpInertia;
};
