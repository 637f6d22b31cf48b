#pragma once

// TEq5Device ("EQ 5"): a five-band equaliser: a low shelf, three peaking bands and a high
// shelf, each with a gain (dB), a frequency (Hz) and a bandwidth (shelf slope for the two
// shelves, octaves for the peaking bands), shaping the channel or signal the input mode
// chooses. Each gain parameter is named after its band's frequency ("Gain 3 (2.50 kHz)") and
// renamed whenever that frequency changes.
//
// Saved members, in order: "InputMode", "MaxVisualizedGain", "Gain0" .. "Gain4",
// "Frequency0" .. "Frequency4", "BandWidth0" .. "BandWidth4", "VisualizationMode". Only the
// input mode marks the preset modified; presets leave the visualisation mode out.
//
// GUI thread.

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

// The enumerations of the EQ devices, named TEq5Device::TInputMode and so on.
struct TEqDeviceEnums {
  enum TInputMode : int { kInputLeft, kInputRight, kInputLeftMinusRight, kInputLeftPlusRight, kInputMid, kInputSide };
  enum TVisualizationMode : int { kGraphOnly, kSlidersOnly, kFullDisplay };
};

template <>
struct TEnumValueNames<TEqDeviceEnums::TInputMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L", "R", "L-R", "L+R", "M", "S"};
    return kNames;
  }
};

template <>
struct TEnumValueNames<TEqDeviceEnums::TVisualizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Graph Only", "Sliders Only", "Full Display"};
    return kNames;
  }
};

// "EQ 5".
TString Eq5DeviceName();
// "Gain " and the band's number, then " (%.0f Hz)" below 1000 Hz, else " (%.2f kHz)".
TString EqGainParameterName(int bandIndex, float frequency);

// The shared document side of the band equalisers: a low shelf, peaking bands and a high shelf,
// with the members and behaviour described above for any band count up to kMaxBandCount.
class TEqBandsDevice : public TEffectDevice, public TEqDeviceEnums {
public:
  static constexpr int kMaxBandCount = 10;

  // Input mode "L+R" and a shown gain range of 18 dB; the visualisation mode stays.
  void ResetPropertiesToDefaults() override;
  void PrepareForPresetData(int mode) override;
  // Optional chunk name with the active byte (applied at once), then one gain per band, each
  // stored as it is read; "Unexpected end of file!" on a short read.
  void ReadLegacyChunk(TFile& file) override;

  int BandCount() const { return mBandCount; }
  TFilterDeviceParameter& Gain(int band) const { return *mGains[band]; }
  TFilterDeviceParameter& Frequency(int band) const { return *mFrequencies[band]; }
  TFilterDeviceParameter& BandWidth(int band) const { return *mBandWidths[band]; }

  TObservableEnum<TInputMode> mInputMode{kInputLeftPlusRight};
  TObservableBaseType<float> mMaxVisualizedGain{20.0f};
  TObservableEnum<TVisualizationMode> mVisualizationMode{kGraphOnly};

protected:
  // Builds and registers the members; the derived constructor then sets the type name.
  TEqBandsDevice(const TString& deviceName, const TString& legacyChunkName, int bandCount,
                 const float* defaultFrequencies, const float* defaultBandWidths);

private:
  void OnFrequencyChanged(TObservable* sender, int code);

  TString mLegacyChunkName;
  int mBandCount;
  TPtr<TFilterDeviceParameter> mGains[kMaxBandCount];
  TPtr<TFilterDeviceParameter> mFrequencies[kMaxBandCount];
  TPtr<TFilterDeviceParameter> mBandWidths[kMaxBandCount];
};

class TEq5Device : public TEqBandsDevice {
public:
  static constexpr int kBandCount = 5;
  static constexpr float kDefaultFrequencies[kBandCount] = {100.0f, 1000.0f, 4000.0f, 8000.0f, 12000.0f};
  static constexpr float kDefaultBandWidths[kBandCount] = {1.0f, 4.0f, 4.0f, 4.0f, 1.0f};

  // The kind's device name, Eq5DeviceName's text.
  static TString DeviceName() { return Eq5DeviceName(); }

  TEq5Device();
};
