#pragma once

// TRingMod2Device ("RingMod 2", shown as "RingMod"): each channel is multiplied by an
// audio-rate oscillator (sine, or band-limited triangle, sawtooth or square) tuned to "Note"
// plus "Transpose", gliding to a new pitch at the "Inertia" speed (larger is faster); "Dry/Wet"
// mixes the product with the dry signal.
//
// Saved members after "IsActive": "OscillatorType", "Note", "Transpose", "Inertia", "DryWet".
// The note's pattern value is the note number itself (values above 119 give 119). GUI thread.

#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"

// A note parameter whose pattern value is the note number, not the 0 .. 255 scale.
class TRingMod2NoteFilterDeviceParameter : public TFilterDeviceParameter {
public:
  using TFilterDeviceParameter::TFilterDeviceParameter;
  // The value cut toward zero.
  unsigned ValueToPatternValue(float value) const override;
  // The number, limited to the range.
  float PatternValueToValue(unsigned patternValue) const override;
};

class TRingMod2Device : public TEffectDevice {
public:
  static constexpr float kMinimumInertia = 0.00006103515625f;
  static constexpr float kMaximumInertia = 0.0625f;

  static TString DeviceName();

  TRingMod2Device();

  TFilterDeviceParameter& OscillatorType() const { return *mpOscillatorType; }
  TFilterDeviceParameter& Note() const { return *mpNote; }
  TFilterDeviceParameter& Transpose() const { return *mpTranspose; }
  TFilterDeviceParameter& Inertia() const { return *mpInertia; }
  TFilterDeviceParameter& DryWet() const { return *mpDryWet; }

private:
  TPtr<TFilterDeviceParameter> mpOscillatorType;
  TPtr<TFilterDeviceParameter> mpNote;
  TPtr<TFilterDeviceParameter> mpTranspose;
  TPtr<TFilterDeviceParameter> mpInertia;
  TPtr<TFilterDeviceParameter> mpDryWet;
};
