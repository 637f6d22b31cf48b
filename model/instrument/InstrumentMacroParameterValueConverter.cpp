#include "model/instrument/InstrumentMacroParameterValueConverter.h"

#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentMacroParameter.h"

#include <algorithm>

TInstrumentMacroParameterValueConverter::TInstrumentMacroParameterValueConverter(TInstrumentMacroParameter* macro)
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), TString(u"%.1f"), TString(u"%g")),
      mMacro(macro) {}

TInstrumentMacroParameterValueConverter::~TInstrumentMacroParameterValueConverter() = default;

TInstrumentParameterMapping* TInstrumentMacroParameterValueConverter::SingleSteppedMapping(
    TFilterDeviceParameter*& target) const {
  target = nullptr;
  const TInstrumentMacroParameter* macro = mMacro.Get();
  if (!macro || macro->Mappings().Count() != 1) {
    return nullptr;
  }
  TInstrumentParameterMapping* mapping = macro->Mappings().At(0);
  TFilterDeviceParameter* parameter = mapping->GetTargetParameter();
  if (!parameter || (parameter->ParameterType() != TFilterDeviceParameter::kSwitch &&
                     parameter->ParameterType() != TFilterDeviceParameter::kQuantized)) {
    return nullptr;
  }
  target = parameter;
  return mapping;
}

TString TInstrumentMacroParameterValueConverter::ValueToString(float value, const TRange<float>& range) const {
  TFilterDeviceParameter* target = nullptr;
  const TInstrumentParameterMapping* mapping = SingleSteppedMapping(target);
  if (!mapping || !target->ValueConverter()) {
    return TValueConverter<float>::ValueToString(value, range);
  }
  const float span = range.Max() - range.Min();
  const float x = span != 0.0f ? std::clamp((value - range.Min()) / span, 0.0f, 1.0f) : 0.0f;
  const float minimum = mapping->mMin.Value();
  const TRange<float> targetRange = target->ValueRange();
  const float targetValue =
      (ApplyScalingCurve(x, mapping->mScaling.Value()) * (mapping->mMax.Value() - minimum) + minimum) *
          (targetRange.Max() - targetRange.Min()) +
      targetRange.Min();
  return target->ValueConverter()->ValueToString(targetValue, targetRange);
}

bool TInstrumentMacroParameterValueConverter::StringToValue(float& value, const TString& text,
                                                            const TRange<float>& range) const {
  TFilterDeviceParameter* target = nullptr;
  const TInstrumentParameterMapping* mapping = SingleSteppedMapping(target);
  if (!mapping || !target->ValueConverter()) {
    return TValueConverter<float>::StringToValue(value, text, range);
  }
  const TRange<float> targetRange = target->ValueRange();
  float targetValue = 0.0f;
  if (!target->ValueConverter()->StringToValue(targetValue, text, targetRange)) {
    return false;
  }
  const float minimum = mapping->mMin.Value();
  const float maximum = mapping->mMax.Value();
  float shaped = minimum;
  const float targetSpan = targetRange.Max() - targetRange.Min();
  // An inverted mapping reads back as well: only equal ends leave nothing to invert.
  if (maximum != minimum && targetSpan != 0.0f) {
    shaped = ((targetValue - targetRange.Min()) / targetSpan - minimum) / (maximum - minimum);
  }
  const float x = InvertScalingCurve(std::clamp(shaped, 0.0f, 1.0f), mapping->mScaling.Value());
  value = range.Min() + x * (range.Max() - range.Min());
  return true;
}
