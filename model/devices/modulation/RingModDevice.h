#pragma once

// TRingModDevice ("RingMod"): the first-generation ring modulator, kept so that old songs,
// instruments and presets load and sound as before. Each channel is multiplied by a wave-table
// oscillator (sine, triangle, exponent, sawtooth or square) whose frequency is a 0 .. 1 value
// on an exponential scale up to 22050 Hz; the right oscillator runs "Phase" degrees ahead;
// frequency, amount and phase glide at the speed "Inertia" sets.
//
// Saved members after "IsActive": "OscillatorType", "Frequency", "Amount", "Phase", "Inertia".
// No chunk in the old binary formats. GUI thread.

#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TRingModDevice : public TEffectDevice {
public:
  // The default Frequency: 440 Hz on the device's scale.
  static constexpr float kDefaultFrequency = 0.6050037741661072f;
  static constexpr float kMinimumInertia = 0.00006103515625f;
  static constexpr float kMaximumInertia = 0.015625f;

  static TString DeviceName();

  TRingModDevice();

  TFilterDeviceParameter& OscillatorType() const { return *mpOscillatorType; }
  TFilterDeviceParameter& Frequency() const { return *mpFrequency; }
  TFilterDeviceParameter& Amount() const { return *mpAmount; }
  TFilterDeviceParameter& Phase() const { return *mpPhase; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }

private:
  TPtr<TFilterDeviceParameter> mpOscillatorType;
  TPtr<TFilterDeviceParameter> mpFrequency;
  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpPhase;
  TPtr<TFilterDeviceParameter> mpInertia;
};
