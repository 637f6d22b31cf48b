#include "dsp/converters/LegacyFilterTypes.h"

#include "base/text/NumberFormatting.h"
#include "dsp/converters/CutoffToHz.h"
#include "dsp/converters/PercentValueConverter.h"
#include "dsp/converters/ValueConverter.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr const char* kLegacyFilterTypeNames[kNumberOfLegacyFilterTypes] = {
    "None",      "LP 2x2 Pole", "LP 2 Pole",   "LP Biquad", "LP Moog",    "LP Single", "HP 2x2 Pole",
    "HP 2 Pole", "HP Moog",     "Band Reject", "Band Pass", "EQ -15 dB",  "EQ -6 dB",  "EQ +6 dB",
    "EQ +15 dB", "EQ Peaking",  "Dist. Low",   "Dist. Mid", "Dist. High", "Dist.",     "RingMod",
};

// How a legacy cutoff converter turns the cutoff value into the kHz it shows and back.
enum class TLegacyCutoffLaw { kCutoff, kTwoPole, kCompDist, kBellShaped };

// The inverse of the cutoff law for a frequency read as kHz × scale.
float LegacyCutoffOfScaledKilohertz(float kilohertz, float scale) {
  const float t = (scale * kilohertz - 20.0f) * (1.0f / 18000.0f);
  return t > 0.0f ? 127.0f * std::pow(t, 0.58823526f) : 0.0f;
}

// The cutoff converters of the legacy filter parameters, one class per law. The value is the
// cutoff value 0 .. 127 itself: the texts neither map through the range nor clamp, and use
// fixed formats ("%.3f" to show, "%f" to read) whatever the base holds. The laws run in single
// precision apart from the cutoff law itself, which is evaluated in double and rounded. Steps
// are 1 and 16 cutoff values.
template <TLegacyCutoffLaw kLaw>
class TLegacyCutoffValueConverter final : public TValueConverter<float> {
public:
  TLegacyCutoffValueConverter()
      : TValueConverter<float>(TRange<float>(0.0f, 127.0f), TString("kHz"), TString(),
                               DefaultFloatDisplayFormat(), DefaultFloatScanFormat()) {
    SetSteps(1.0f, 16.0f);
  }

  TString ValueToString(float value, const TRange<float>& range) const override {
    const TString suffix = mUnit.IsEmpty() ? TString() : TString(" ") + mUnit;
    return mPrefix + FloatToString(ShownKilohertz(value), TString("%.3f")) + suffix;
  }

  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override {
    TString rest = text;
    rest.RemoveFirstNoCase(mPrefix);
    float kilohertz = 0.0f;
    if (!StringToFloat(kilohertz, rest, TString("%f"))) {
      return false;
    }
    value = CutoffOfKilohertz(kilohertz);
    return true;
  }

private:
  static float ShownKilohertz(float cutoff) {
    if constexpr (kLaw == TLegacyCutoffLaw::kCutoff) {
      return CutoffToHz(cutoff) * 0.001f;
    } else if constexpr (kLaw == TLegacyCutoffLaw::kTwoPole) {
      return CutoffToHz(cutoff) * (1.0f / 3000.0f);
    } else if constexpr (kLaw == TLegacyCutoffLaw::kCompDist) {
      return CutoffToHz(cutoff) * (1.0f / 1500.0f);
    } else {
      return 0.12765625f * cutoff + 0.32000002f;
    }
  }

  static float CutoffOfKilohertz(float kilohertz) {
    if constexpr (kLaw == TLegacyCutoffLaw::kCutoff) {
      return LegacyCutoffOfScaledKilohertz(kilohertz, 1000.0f);
    } else if constexpr (kLaw == TLegacyCutoffLaw::kTwoPole) {
      return LegacyCutoffOfScaledKilohertz(kilohertz, 3000.0f);
    } else if constexpr (kLaw == TLegacyCutoffLaw::kCompDist) {
      return LegacyCutoffOfScaledKilohertz(kilohertz, 1500.0f);
    } else {
      // No lower bound: 0 kHz gives about -2.507.
      return (1000.0f * kilohertz - 320.0f) * 0.0078335376f;
    }
  }
};

// The cutoff law itself.
using TCutoffValueConverter = TLegacyCutoffValueConverter<TLegacyCutoffLaw::kCutoff>;
// A third of the cutoff law: the two-pole low- and high-pass types.
using TTwoPoleCutoffValueConverter = TLegacyCutoffValueConverter<TLegacyCutoffLaw::kTwoPole>;
// Two thirds of the cutoff law: the distortion types.
using TCompDistFrequencyConverter = TLegacyCutoffValueConverter<TLegacyCutoffLaw::kCompDist>;
// 320 Hz plus 127.65625 Hz per cutoff value: the fixed-gain bell EQ types.
using TBellShapedFrequencyConverter = TLegacyCutoffValueConverter<TLegacyCutoffLaw::kBellShaped>;

}  // namespace

TString LegacyFilterTypeName(int type) {
  // Checked as an unsigned number: negative types are rejected like those above 20.
  if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(kNumberOfLegacyFilterTypes)) {
    throw std::runtime_error("Invalid enum value");
  }
  return TString(kLegacyFilterTypeNames[type]);
}

TStringDeque LegacyFilterTypeNames() {
  TStringDeque names;
  for (const char* name : kLegacyFilterTypeNames) {
    names.emplace_back(name);
  }
  return names;
}

int ConvertLegacyFilterType(int oldType) {
  struct TOldFilterType {
    int mOld;
    int mCurrent;
  };
  static constexpr TOldFilterType kOldFilterTypes[] = {
      {0, 1},   {2, 10},  {3, 9},   {4, 4},   {5, 2},   {6, 3},   {11, 5},  {12, 11}, {13, 12}, {14, 13},
      {15, 14}, {17, 16}, {18, 17}, {19, 18}, {20, 19}, {22, 6},  {23, 7},  {24, 8},  {25, 15},
  };
  for (const TOldFilterType& entry : kOldFilterTypes) {
    if (entry.mOld == oldType) {
      return entry.mCurrent;
    }
  }
  return kLegacyFilterRingModulation;
}

TPtr<TValueConverter<float>> CreateValueConverter(int type) {
  switch (type) {
    case kLegacyFilterLowPass2x2Pole:
    case kLegacyFilterLowPass2Pole:
    case kLegacyFilterHighPass2x2Pole:
    case kLegacyFilterHighPass2Pole:
      return TPtr<TValueConverter<float>>(new TTwoPoleCutoffValueConverter());
    case kLegacyFilterLowPassBiquad:
    case kLegacyFilterLowPassMoog:
    case kLegacyFilterHighPassMoog:
    case kLegacyFilterBandReject:
    case kLegacyFilterBandPass:
    case kLegacyFilterEqPeaking:
      return TPtr<TValueConverter<float>>(new TCutoffValueConverter());
    case kLegacyFilterEqMinus15Db:
    case kLegacyFilterEqMinus6Db:
    case kLegacyFilterEqPlus6Db:
    case kLegacyFilterEqPlus15Db:
      return TPtr<TValueConverter<float>>(new TBellShapedFrequencyConverter());
    case kLegacyFilterDistortionLow:
    case kLegacyFilterDistortionMid:
    case kLegacyFilterDistortionHigh:
    case kLegacyFilterDistortion:
      return TPtr<TValueConverter<float>>(new TCompDistFrequencyConverter());
    default:
      return CreatePercentValueConverter();
  }
}

TPtr<TValueConverter<float>> CreateSecondValueConverter(int type) { return CreatePercentValueConverter(); }

TString FirstParameterName(int type) {
  const bool frequency = (type >= kLegacyFilterBandReject && type <= kLegacyFilterEqPeaking) ||
                         type == kLegacyFilterRingModulation;
  return TString(frequency ? "Frequency" : "Cutoff");
}

TString SecondParameterName(int type) {
  if (type == kLegacyFilterLowPassSingle) {
    return TString("(void)");
  }
  if (type == kLegacyFilterBandReject || type == kLegacyFilterBandPass) {
    return TString("Bandwidth");
  }
  if (type >= kLegacyFilterEqMinus15Db && type <= kLegacyFilterEqPeaking) {
    return TString("Q");
  }
  if (type >= kLegacyFilterDistortionLow && type <= kLegacyFilterDistortion) {
    return TString("Distortion");
  }
  if (type == kLegacyFilterRingModulation) {
    return TString("Finetune");
  }
  return TString("Resonance");
}

int OldFilterCodeToLegacyType(uint32_t code) {
  static constexpr int8_t kLegacyTypeOfOldCode[26] = {
      1, 20, 10, 9, 4, 2, 3, 20, 20, 20, 20, 5, 11, 12, 13, 14, 20, 16, 17, 18, 19, 20, 6, 7, 8, 15,
  };
  return code < 26 ? static_cast<int>(kLegacyTypeOfOldCode[code])
                   : static_cast<int>(kLegacyFilterRingModulation);
}
