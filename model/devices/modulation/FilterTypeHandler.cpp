/*
 * Translates a filter type parameter's value into a type code and uses that code to relabel two
 * other parameters. A catalogue of function pointers separates the shared steps in ApplyFilterType
 * from the two filter families, which differ in how values map to codes and where names and
 * converters come from. The parameter factories for the legacy family are here too, and their
 * range has to agree with its code mapping.
 */
#include "model/devices/modulation/FilterTypeHandler.h"

#include "document/Observable.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/EnumValueConverter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NativeDeviceParameter.h"

#include <cmath>

void ApplyFilterType(const TFilterTypeCatalogue& catalogue, const TFilterDeviceParameter& type,
                     TFilterDeviceParameter& first, TFilterDeviceParameter& second, TObservableBang& changed) {
  // The code is worked out once, so both parameters are set for the same type.
  const int code = catalogue.mCodeOfValue(type.mValue.Value());
  first.SetValueConverter(catalogue.mFirstConverter(code));
  first.DisplayName() = catalogue.mFirstName(code);
  second.SetValueConverter(catalogue.mSecondConverter(code));
  second.DisplayName() = catalogue.mSecondName(code);
  // Notifies last, so listeners that read the parameters find the new names and converters in
  // place.
  changed.Notify(TObservable::kDidChange);
}

int LegacyFilterCodeOfValue(float value) {
  // The legacy list has "None" at the front, which the parameter leaves out, hence the + 1: 2.5
  // rounds to 3 and gives code 4.
  const float code = std::round(value) + 1.0f;
  // Written as a negated comparison so that NaN is caught too. Both limits are tested before the
  // cast, because converting an out-of-range float to int is undefined.
  if (!(code >= 1.0f)) {
    return kLegacyFilterLowPass2x2Pole;
  }
  if (code >= static_cast<float>(kLegacyFilterRingModulation)) {
    return kLegacyFilterRingModulation;
  }
  return static_cast<int>(code);
}

const TFilterTypeCatalogue& LegacyFilterTypeCatalogue() {
  // The entries follow the field order of the struct. The two converter functions share a type, as
  // do the two name functions, so swapping a pair would still compile.
  static const TFilterTypeCatalogue catalogue{&LegacyFilterCodeOfValue, &CreateValueConverter,
                                              &CreateSecondValueConverter, &FirstParameterName,
                                              &SecondParameterName};
  return catalogue;
}

TStringDeque LegacyFilterTypeChoiceNames() {
  TStringDeque names = LegacyFilterTypeNames();
  // Dropping the first entry makes index i name code i + 1, so the 20 names line up with the
  // values 0 .. 19.
  names.pop_front();
  return names;
}

int FilterBank3TypeOfValue(float value) {
  // No offset here, since "None" is type 0 of this family: 20.5 rounds to 21, and 30 is limited to
  // 21.
  const float type = std::round(value);
  if (!(type >= 0.0f)) {
    return 0;
  }
  if (type >= static_cast<float>(kNumberOfFilterBank3Types - 1)) {
    return kNumberOfFilterBank3Types - 1;
  }
  return static_cast<int>(type);
}

namespace {

// These four adapters fit the unsigned table functions to the catalogue's int signatures. The cast
// relies on a type that is not negative, which FilterBank3TypeOfValue ensures.
TPtr<TValueConverter<float>> FilterBank3FirstConverter(int type) {
  return CreateFilterCutoffConverter(static_cast<uint32_t>(type));
}
TPtr<TValueConverter<float>> FilterBank3SecondConverter(int type) {
  return CreateFilterResonanceConverter(static_cast<uint32_t>(type));
}
TString FilterBank3FirstName(int type) { return GetFilterCutoffName(static_cast<uint32_t>(type)); }
TString FilterBank3SecondName(int type) { return GetFilterResonanceName(static_cast<uint32_t>(type)); }

}  // namespace

const TFilterTypeCatalogue& FilterBank3TypeCatalogue() {
  static const TFilterTypeCatalogue catalogue{&FilterBank3TypeOfValue, &FilterBank3FirstConverter,
                                              &FilterBank3SecondConverter, &FilterBank3FirstName,
                                              &FilterBank3SecondName};
  return catalogue;
}

TPtr<TFilterDeviceParameter> MakeLegacyFilterTypeParameter() {
  // The upper bound 19 is tied to the number of choice names; the default 3 maps to code 4.
  return MakeDeviceParameter(u"Filter Type", 0.0f, 19.0f, 3.0f, TFilterDeviceParameter::kQuantized,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                             new TEnumValueConverter<float>(LegacyFilterTypeChoiceNames()));
}

TPtr<TFilterDeviceParameter> MakeLegacyFilterFreqParameter() {
  // No converter is passed; it arrives when the handler first runs.
  return MakeDeviceParameter(u"Filter Freq.", 0.0f, 127.0f, 127.0f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly);
}

TPtr<TFilterDeviceParameter> MakeLegacyFilterResonanceParameter() {
  return MakeDeviceParameter(u"Filter Reso.", 0.0f, 127.0f, 0.0f, TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly);
}
