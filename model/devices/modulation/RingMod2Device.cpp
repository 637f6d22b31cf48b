/*
 * Builds the ring modulator's parameters and defines how its note is written to patterns. Note is
 * created through a helper because it needs the subclass with its own pattern conversion; the
 * others come from MakeDeviceParameter. Once created, all are registered in saved order and
 * InitTypeName ends the constructor. The two pattern conversions are inverses for whole notes from
 * 0 to 119.
 */
#include "model/devices/modulation/RingMod2Device.h"

#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/InertiaValueConverter.h"
#include "dsp/converters/NoteValueConverter.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/modulation/ModulationConverters.h"

#include <cmath>

// Written as a negated comparison so that NaN gives 0 as well as zero and negative values;
// converting NaN or a negative float to unsigned would be undefined. The cap at 255 bounds the
// cast in the same way. 47.9 gives 47 and 300 gives 255.
unsigned TRingMod2NoteFilterDeviceParameter::ValueToPatternValue(float value) const {
  return !(value > 0.0f) ? 0u : static_cast<unsigned>(std::trunc(std::fmin(value, 255.0f)));
}

// Limits against the parameter's own range, so a pattern value of 200 gives 119 while 48 stays 48.
float TRingMod2NoteFilterDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  const TRange<float> range = ValueRange();
  const float value = static_cast<float>(patternValue);
  return value < range.Min() ? range.Min() : value > range.Max() ? range.Max() : value;
}

TString TRingMod2Device::DeviceName() { return TString(u"RingMod 2"); }

namespace {

// MakeDeviceParameter has no way to choose the subclass, so the note is constructed directly and
// its converter attached afterwards. Returning it as the base type loses nothing, as the pattern
// conversions are virtual.
TPtr<TFilterDeviceParameter> MakeRingMod2Note() {
  TPtr<TFilterDeviceParameter> note(new TRingMod2NoteFilterDeviceParameter(
      TString(u"Note"), TRange<float>(0.0f, 119.0f), 48.0f, TFilterDeviceParameter::kQuantized,
      TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly));
  note->SetValueConverter(
      TPtr<TValueConverter<float>>(new TNoteValueConverter<float>(TRange<float>(0.0f, 119.0f), 120.0f)));
  return note;
}

}  // namespace

// Oscillator holds an index into the name list, so its maximum of 3 must stay one below the number
// of names. Index 2 is Sawtooth here but Exponent in TRingModDevice, so the values cannot be
// carried over unchanged. Inertia starts at its maximum, the fastest glide.
TRingMod2Device::TRingMod2Device()
    : TEffectDevice(DeviceName(), TString(u"RingMod"), TString()),
      mpOscillatorType(MakeDeviceParameter(
          u"Oscillator", 0.0f, 3.0f, 0.0f, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar,
          TFilterDeviceParameter::kDeviceOnly,
          new TEnumValueConverter<float>(
              TStringDeque{TString(u"Sine"), TString(u"Triangle"), TString(u"Sawtooth"), TString(u"Square")}))),
      mpNote(MakeRingMod2Note()),
      mpTranspose(MakeDeviceParameter(u"Transpose", -12.0f, 12.0f, 0.0f, TFilterDeviceParameter::kRamped,
                                      TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kDeviceOnly,
                                      NewModulationConverter(-12.0f, 12.0f, TString(u"st"), u"%.3f"))),
      mpInertia(MakeDeviceParameter(u"Inertia", kMinimumInertia, kMaximumInertia, kMaximumInertia,
                                    TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                    TFilterDeviceParameter::kDeviceOnly, new TInertiaValueConverter<float>())),
      mpDryWet(MakeDeviceParameter(u"Dry/Wet", 0.0f, 1.0f, 0.75f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)) {
  AddParameterMember(mpOscillatorType.Get(), TString(u"mpOscillatorType"));
  AddParameterMember(mpNote.Get(), TString(u"mpNote"));
  AddParameterMember(mpTranspose.Get(), TString(u"mpTranspose"));
  AddParameterMember(mpInertia.Get(), TString(u"mpInertia"));
  AddParameterMember(mpDryWet.Get(), TString(u"mpDryWet"));
  InitTypeName();
}
