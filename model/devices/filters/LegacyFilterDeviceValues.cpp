/*
 * Gives two older filter devices one set of rules for type values, limits and parameters. Their
 * kind functions differ in how they round and then meet in LimitedKind.
 */
#include "model/devices/filters/LegacyFilterDeviceValues.h"

#include "dsp/DspRounding.h"
#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "model/devices/NativeDeviceParameter.h"

#include <algorithm>

namespace {

// The upper test comes before the + 1, so even the largest int can't overflow: -3 and 0 give 1, 19
// and 25 give 20.
int LimitedKind(int index) {
  return index >= kLegacyFilterTypeCount ? kLegacyFilterTypeCount : std::max(index, 0) + 1;
}

}  // namespace

TString Filter1DeviceName() { return TString(u"Filter"); }

TString Filter2DeviceName() { return TString(u"Filter 2"); }

// Without the leading "None", type index 0 shows the name of kind 1.
TStringDeque LegacyFilterDeviceTypeNames() {
  TStringDeque names = LegacyFilterTypeNames();
  names.pop_front();
  return names;
}

int Filter1KindOfType(float type) { return LimitedKind(TruncateToInt(static_cast<double>(type) + 0.5)); }

int Filter2KindOfType(float type) { return LimitedKind(RoundToInt(type)); }

float LimitedLegacyFilterValue(float value, float minimum, float maximum) {
  // The test is negated because each comparison with NaN is false; "value < minimum" would let NaN
  // through.
  if (!(value >= minimum)) {
    return minimum;
  }
  return value > maximum ? maximum : value;
}

TPtr<TFilterDeviceParameter> NewLegacyFilterParameter(TLegacyFilterParameter which,
                                                      TValueConverter<float>* converter) {
  struct TRow {
    const char16_t* mName;
    float mMinimum;
    float mMaximum;
    float mDefault;
  };
  static constexpr TRow kRows[] = {
      {u"Cutoff", 0.0f, kLegacyFilterParameterMaximum, kLegacyFilterParameterMaximum},
      {u"Reso. / Q", 0.0f, kLegacyFilterParameterMaximum, 0.0f},
      {u"Inertia", kLegacyFilterInertiaMinimum, kLegacyFilterInertiaMaximum, kLegacyFilterInertiaDefault},
      {u"Type", 0.0f, kLegacyFilterTypeCount - 1.0f, kLegacyFilterTypeDefault},
  };
  // The enumerator is the row index, so the rows must keep the order of TLegacyFilterParameter.
  const TRow& row = kRows[which];
  const bool type = which == kLegacyFilterType;
  if (type) {
    // Type ignores a converter passed in, but its first reference has been handed over; this
    // pointer releases it at the end of the block.
    const TPtr<TValueConverter<float>> unused(converter);
    converter = new TEnumValueConverter<float>(LegacyFilterDeviceTypeNames());
  }
  return MakeDeviceParameter(TString(row.mName), row.mMinimum, row.mMaximum, row.mDefault,
                             type ? TFilterDeviceParameter::kQuantized : TFilterDeviceParameter::kRamped,
                             TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly,
                             converter);
}
