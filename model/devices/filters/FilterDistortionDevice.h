#pragma once

// TFilterDistortionDevice ("Scream Filter"): a resonant two-pole low-pass or high-pass filter
// followed by a rectifying power-law distortion and a DC blocker, optionally at 8 times the
// sample rate ("Oversample", which adds 15 frames of latency). Cutoff, resonance and
// distortion glide at the speed "Inertia" sets.
//
// Saved members: "Oversample", then "FilterType", "Drive", "Cutoff", "Resonance", "Inertia".
// It reads no old binary chunk. GUI thread (the file thread while loading).

#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

// "Scream Filter".
TString FilterDistortionDeviceName();

class TFilterDistortionDevice : public TEffectDevice {
public:
  enum TFilterType : int32_t { kLowPass = 0, kHighPass = 1 };

  static TString DeviceName() { return FilterDistortionDeviceName(); }

  TFilterDistortionDevice();

  TFilterDeviceParameter& FilterType() const { return *mpFilterType; }
  TFilterDeviceParameter& Drive() const { return *mpDrive; }
  TFilterDeviceParameter& Cutoff() const { return *mpCutoff; }
  TFilterDeviceParameter& Resonance() const { return *mpResonance; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }

  // True: filter and distortion run at 8 times the sample rate.
  TObservableBaseType<bool> mOversample{false};

private:
  TPtr<TFilterDeviceParameter> mpFilterType;
  TPtr<TFilterDeviceParameter> mpDrive;
  TPtr<TFilterDeviceParameter> mpCutoff;
  TPtr<TFilterDeviceParameter> mpResonance;
  TPtr<TFilterDeviceParameter> mpInertia;
};
