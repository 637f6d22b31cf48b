/*
 * Turns a macro's value into text and back, through the target's own converter when the macro
 * drives a single switch or quantized parameter, and as a plain number otherwise. Both directions
 * ask SingleSteppedMapping first, then carry the value between the macro's range and the target's
 * using the mapping's minimum, maximum and scaling. The macro's constructor also sets up the
 * mapping list and the notices that the macro depends on.
 */
#include "model/instrument/InstrumentMacroParameterValueConverter.h"

#include "document/NamingRules.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentMacroParameter.h"

// The macro holds this converter, so the converter refers back to it weakly; a strong reference
// would keep both alive for good.
TInstrumentMacroParameterValueConverter::TInstrumentMacroParameterValueConverter(TInstrumentMacroParameter* macro)
    : TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(), TString(), TString(u"%.1f"), TString(u"%g")),
      mMacro(macro) {}

TInstrumentMacroParameterValueConverter::~TInstrumentMacroParameterValueConverter() = default;

// The macro's constructor, which gives the macro its converter, is defined here beside that
// converter, so that the macro's own source does not include the converter that reads it.
TInstrumentMacroParameter::TInstrumentMacroParameter(const TString& name)
    : TMacroParameter(name), mpMappings(new TDocumentList<TInstrumentParameterMapping>()) {
  AddNodeMember(mpMappings.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpMappings), kXmlReadWrite | kUndoable);
  InitTypeName();
  SetValueConverter(TPtr<TValueConverter<float>>(new TInstrumentMacroParameterValueConverter(this)));
  // The list is still empty here, so no mapping can enter it without OnMappingAdded hearing of it.
  // The macro's destructor removes both notifiers.
  mpMappings->AddedObservable().AddNotifier(this, &TInstrumentMacroParameter::OnMappingAdded);
  mpMappings->RemovedObservable().AddNotifier(this, &TInstrumentMacroParameter::OnMappingRemoved);
}

TInstrumentParameterMapping* TInstrumentMacroParameterValueConverter::SingleSteppedMapping(
    TFilterDeviceParameter*& target) const {
  // Cleared first, so that target is set exactly when a mapping is returned. The callers rely on
  // this and use target after testing only the mapping.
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
  const TRange<float> targetRange = target->ValueRange();
  // The value is carried into the target's range before its converter sees it, since that
  // converter knows nothing of the macro's scale.
  const float targetValue = MappedDestinationValue(value, range, mapping->mMin.Value(), mapping->mMax.Value(),
                                                   mapping->mScaling.Value(), targetRange);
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
  // Text the target's converter rejects is not tried as a plain macro number, and value keeps what
  // the caller had in it.
  if (!target->ValueConverter()->StringToValue(targetValue, text, targetRange)) {
    return false;
  }
  // Reverses the step in ValueToString with the same minimum, maximum and scaling, to get the
  // macro value that belongs to the entered target value.
  value = MacroValueForDestination(targetValue, targetRange, mapping->mMin.Value(), mapping->mMax.Value(),
                                   mapping->mScaling.Value(), range);
  return true;
}
