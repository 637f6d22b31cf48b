/*
 * Answers questions about a filter type from one constant table, indexed by the type number. The
 * getters reach their row through one bounds-checked lookup, then turn the kind stored there into
 * a label, a new converter or a smoothing coefficient. The resonance converter and the general
 * ramp coefficient are the same whatever the type. Nothing here changes after start-up, so calls
 * need no particular order.
 */
#include "dsp/converters/FilterBank3TypeTables.h"

#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/NoteFrequencyValueConverter.h"
#include "dsp/converters/PercentValueConverter.h"
#include "dsp/converters/ResonanceValueConverter.h"

namespace {

// The numeric value indexes kNames in GetFilterCutoffName, so a new or moved enumerator needs the
// same change there.
enum class TFilterBank3CutoffKind : uint8_t { kCutoff, kFrequency, kVowel, kNote, kTone };
// Indexes the label list in GetFilterResonanceName in the same way; the order of both must agree.
enum class TFilterBank3ResonanceKind : uint8_t {
  kResonance,
  kBandwidth,
  kFeedback,
  kBitDepth,
  kAmount,
  kDryWet
};
// The cutoff parameter's converter: a percentage 0 .. 100, kHz from 40 Hz to 18 kHz, a note,
// or a tone percentage −100 .. 100.
enum class TFilterBank3ConverterKind : uint8_t { kPercent, kKilohertz, kNote, kTone };

// Label and converter are separate fields because one does not settle the other: "None" and "LP
// Clean" both say "Cutoff", yet the first shows a percentage and the second kHz.
struct TFilterBank3TypeRow {
  const char* mName;
  TFilterBank3CutoffKind mCutoff;
  TFilterBank3ResonanceKind mResonance;
  TFilterBank3ConverterKind mConverter;
  float mCutoffRampCoefficient;
};

using TCutoff3 = TFilterBank3CutoffKind;
using TResonance3 = TFilterBank3ResonanceKind;
using TConverter3 = TFilterBank3ConverterKind;

constexpr float kFilter3SlowRamp = 1.0f / 128.0f;

// A row's position is its type number, so rows must not be reordered. One row too many fails to
// compile, but one too few would compile and leave a last row with a null name.
constexpr TFilterBank3TypeRow kFilterBank3TypeRows[kNumberOfFilterBank3Types] = {
    {"None", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kPercent, 1.0f / 64.0f},
    {"LP Clean", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"LP K35", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"LP Moog", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"LP Diode", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"HP Clean", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"HP K35", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"HP Moog", TCutoff3::kCutoff, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"BP Clean", TCutoff3::kFrequency, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"BP K35", TCutoff3::kFrequency, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"BP Moog", TCutoff3::kFrequency, TResonance3::kResonance, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"BandPass", TCutoff3::kFrequency, TResonance3::kBandwidth, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"BandStop", TCutoff3::kFrequency, TResonance3::kBandwidth, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"Vowel", TCutoff3::kVowel, TResonance3::kResonance, TConverter3::kPercent, kFilter3SlowRamp},
    {"Comb", TCutoff3::kNote, TResonance3::kFeedback, TConverter3::kNote, 1.0f / 1024.0f},
    {"Decimator", TCutoff3::kFrequency, TResonance3::kBitDepth, TConverter3::kKilohertz, kFilter3SlowRamp},
    {"Dist Shape", TCutoff3::kTone, TResonance3::kAmount, TConverter3::kTone, kFilter3SlowRamp},
    {"Dist Fold", TCutoff3::kTone, TResonance3::kAmount, TConverter3::kTone, kFilter3SlowRamp},
    {"AM Sine", TCutoff3::kNote, TResonance3::kDryWet, TConverter3::kNote, 1.0f / 16.0f},
    {"AM Triangle", TCutoff3::kNote, TResonance3::kDryWet, TConverter3::kNote, 1.0f / 16.0f},
    {"AM Saw", TCutoff3::kNote, TResonance3::kDryWet, TConverter3::kNote, 1.0f / 16.0f},
    {"AM Pulse", TCutoff3::kNote, TResonance3::kDryWet, TConverter3::kNote, 1.0f / 16.0f},
};

// Being unsigned, the type needs just one comparison: 22 and a negative number converted to
// uint32_t both end at row 0. The reference points into the constant table and stays valid.
const TFilterBank3TypeRow& FilterBank3TypeRow(uint32_t type) {
  return kFilterBank3TypeRows[type < static_cast<uint32_t>(kNumberOfFilterBank3Types) ? type : 0];
}

}  // namespace

TStringDeque FilterBank3TypeNames() {
  TStringDeque names;
  // Walks the table from the top, so an index into the result is also the type number.
  for (const TFilterBank3TypeRow& row : kFilterBank3TypeRows) {
    names.emplace_back(row.mName);
  }
  return names;
}

TPtr<TValueConverter<float>> CreateFilterCutoffConverter(uint32_t type) {
  switch (FilterBank3TypeRow(type).mConverter) {
    case TConverter3::kKilohertz:
      return TPtr<TValueConverter<float>>(new TFrequencyValueConverter(40.0f, 18000.0f));
    case TConverter3::kNote:
      return TPtr<TValueConverter<float>>(new TNoteFrequencyValueConverter());
    case TConverter3::kTone:
      return CreatePercentValueConverter(TRange<float>(-100.0f, 100.0f));
    // Leaves the switch for the shared return below, which also gives the function a result on
    // every path. With no default label, a compiler can warn when a new kind is left out.
    case TConverter3::kPercent:
      break;
  }
  return CreatePercentValueConverter();
}

// Bandwidth, feedback, bit depth and the others differ in their label only; a type change does not
// alter how the number is shown.
TPtr<TValueConverter<float>> CreateFilterResonanceConverter(uint32_t type) {
  return TPtr<TValueConverter<float>>(new TResonanceValueConverter());
}

TString GetFilterCutoffName(uint32_t type) {
  static constexpr const char* kNames[] = {"Cutoff", "Frequency", "Vowel", "Note", "Tone"};
  return TString(kNames[static_cast<int>(FilterBank3TypeRow(type).mCutoff)]);
}

TString GetFilterResonanceName(uint32_t type) {
  static constexpr const char* kNames[] = {"Resonance", "Bandwidth", "Feedback",
                                           "BitDepth",  "Amount",    "Dry/Wet"};
  return TString(kNames[static_cast<int>(FilterBank3TypeRow(type).mResonance)]);
}

float GetFilterCutoffRampCoefficient(uint32_t type) {
  // Type 14, the comb, gives 1/1024, while an out-of-range 30 falls back to the 1/64 of "None".
  return FilterBank3TypeRow(type).mCutoffRampCoefficient;
}

float GetFilterParameterRampCoefficient() { return 1.0f / 64.0f; }
