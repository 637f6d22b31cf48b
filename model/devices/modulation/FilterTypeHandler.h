#pragma once

// The filter-type handler of the modulation devices whose wet path runs through a multi-type
// filter: when the type parameter changes, the two filter parameters take the converters and
// names of the new type ("Cutoff" or "Frequency", "Resonance", "Bandwidth", "(void)", ...),
// then the device's filter-type-changed bang fires once with code 3 so that editor views
// relabel their controls. Each filter family passes its own catalogue; the legacy family
// (20 types without "None", value v standing for the code round(v) + 1) is below.
//
// GUI thread (the document side); LegacyFilterCodeOfValue is plain arithmetic for any thread.

#include "base/core/Ptr.h"
#include "base/text/String.h"

class TFilterDeviceParameter;
class TObservableBang;
template <class T>
class TValueConverter;

struct TFilterTypeCatalogue {
  // The family's type code of a type parameter value, limited to the family.
  int (*mCodeOfValue)(float value);
  TPtr<TValueConverter<float>> (*mFirstConverter)(int code);
  TPtr<TValueConverter<float>> (*mSecondConverter)(int code);
  TString (*mFirstName)(int code);
  TString (*mSecondName)(int code);
};

// Relabels and reconverts `first` and `second` for the type that `type`'s document value
// selects, then notifies `changed` with code 3.
void ApplyFilterType(const TFilterTypeCatalogue& catalogue, const TFilterDeviceParameter& type,
                     TFilterDeviceParameter& first, TFilterDeviceParameter& second, TObservableBang& changed);

// The legacy filter code of a "Filter Type" value: round(v) + 1, halves away from zero,
// limited to 1 .. 20 ("LP 2x2 Pole" .. "RingMod"); NaN gives 1.
int LegacyFilterCodeOfValue(float value);
const TFilterTypeCatalogue& LegacyFilterTypeCatalogue();
// The names of the legacy "Filter Type" parameter: the legacy list without "None".
TStringDeque LegacyFilterTypeChoiceNames();
// The three filter parameters of the legacy chorus and flanger: "Filter Type" (0 .. 19,
// default 3, "LP Moog"), "Filter Freq." (0 .. 127, default 127) and "Filter Reso." (0 .. 127,
// default 0); the handler gives the last two their type's names and converters.
TPtr<TFilterDeviceParameter> MakeLegacyFilterTypeParameter();
TPtr<TFilterDeviceParameter> MakeLegacyFilterFreqParameter();
TPtr<TFilterDeviceParameter> MakeLegacyFilterResonanceParameter();

// The third-generation family (22 types, "None" .. "AM Pulse"): a value stands for the type
// round(v), halves away from zero, limited to 0 .. 21; NaN gives 0.
int FilterBank3TypeOfValue(float value);
const TFilterTypeCatalogue& FilterBank3TypeCatalogue();
