/*
 * Builds a stepped parameter whose number may be missing and guards the conversions against the -1
 * that stands for it. The unset state is read from and written to the audio value, not to the
 * document value.
 */
#include "model/devices/NonContinuesDeviceParameter.h"

#include <cmath>

namespace {

constexpr int kNonContinuesParameterFlags =
    TFilterDeviceParameter::kFlagAutomatable | TFilterDeviceParameter::kFlagMidiMappable |
    TFilterDeviceParameter::kFlagMacroMappable;

bool IsUnsetNumber(float value) { return value == TNonContinuesDeviceParameter::kUnsetValue; }

}  // namespace

TNonContinuesDeviceParameter::TNonContinuesDeviceParameter(const TString& name)
    : TFilterDeviceParameter(name, TRange<float>(0.0f, 255.0f), kUnsetValue, kQuantized, kUnipolar, kDeviceOnly) {
  SetFlags(kNonContinuesParameterFlags);
  // Both members are taken out of the document after the base has set them up, so neither is saved
  // with the parameter.
  RemoveObservableMember(mValue);
  RemoveObservableMember(mVisualization);
  InitTypeName();
}

void TNonContinuesDeviceParameter::ResetToDefault() { RemoveMidiMapping(); }

float TNonContinuesDeviceParameter::ValueToNormalized(float value) const {
  // -1 lies below the range's minimum of 0, so it is answered here and never reaches the base's
  // scaling.
  return IsUnsetNumber(value) ? 0.0f : TFilterDeviceParameter::ValueToNormalized(value);
}

unsigned TNonContinuesDeviceParameter::ValueToPatternValue(float value) const {
  return IsUnsetNumber(value) ? 0u : TFilterDeviceParameter::ValueToPatternValue(value);
}

bool TNonContinuesDeviceParameter::IsUnset() const { return std::fabs(AudioValue().Value() - kUnsetValue) < 0.0001f; }

void TNonContinuesDeviceParameter::ClearValue() { AudioValue().SetValueSilently(kUnsetValue); }
