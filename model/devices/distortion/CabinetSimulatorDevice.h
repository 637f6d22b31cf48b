#pragma once

// TCabinetSimulatorDevice ("Cabinet Simulator", short "Cab. Sim."): a guitar amplifier's path
// of a preamp waveshaper ("Gain"), a five-band equalizer and one of 18 loudspeaker cabinet
// responses, in any of six orders ("Routing"), mixed with the untouched input ("Wet Mix",
// "Dry Mix"). The band frequencies and widths are plain members the editor view edits; each
// band gain parameter is named for its band's frequency ("%d Hz"), also after a load or reset.
//
// Saved members: "Cabinet", "Routing", "Distortion", "Wet", "Dry", "Stereo", Gain0 .. Gain4,
// Frequency0 .. Frequency4, BandWidth0 .. BandWidth4. No old binary chunk. GUI thread (the
// file thread while loading).

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TCabinetSimulatorDevice : public TEffectDevice {
public:
  static constexpr int kBandCount = 5;
  static constexpr int kRoutingCount = 6;
  static constexpr float kDefaultFrequencies[kBandCount] = {100.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f};
  static constexpr float kDefaultBandWidths[kBandCount] = {1.0f, 2.0f, 2.0f, 2.0f, 1.0f};

  // "Cabinet Simulator".
  static TString DeviceName();
  // The band gain's name for a frequency: rounded half away from zero, then " Hz".
  static TString BandGainName(float frequency);

  TCabinetSimulatorDevice();

  // Stereo on, the band frequencies and widths at their defaults.
  void ResetPropertiesToDefaults() override;

  TFilterDeviceParameter& Cabinet() const { return *mpCabinet; }
  TFilterDeviceParameter& Routing() const { return *mpRouting; }
  TFilterDeviceParameter& Distortion() const { return *mpDistortion; }
  TFilterDeviceParameter& Wet() const { return *mpWet; }
  TFilterDeviceParameter& Dry() const { return *mpDry; }
  TFilterDeviceParameter& Gain(int band) const { return *mGains[band]; }

  // True: both channels through the cabinet; false: the left one, to both outputs.
  TObservableBaseType<bool> mStereo{true};
  // Hz; band 0 a low shelf, 1 .. 3 peaking bands, 4 a high shelf.
  TObservableBaseType<float> mFrequencies[kBandCount];
  // Octaves for the peaking bands, the slope for the shelves.
  TObservableBaseType<float> mBandWidths[kBandCount];

private:
  void OnBandFrequencyChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceParameter> mpCabinet;
  TPtr<TFilterDeviceParameter> mpRouting;
  TPtr<TFilterDeviceParameter> mpDistortion;
  TPtr<TFilterDeviceParameter> mpWet;
  TPtr<TFilterDeviceParameter> mpDry;
  TPtr<TFilterDeviceParameter> mGains[kBandCount];
};
