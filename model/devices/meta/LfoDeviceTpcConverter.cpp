/*
 * Converts between an LFO's phase step per tick and the number of lines one cycle lasts, in both
 * directions. The overrides fetch the timing in force and pass it to the overloads that do the
 * arithmetic, so the same value can read differently once the timing changes.
 */
#include "model/devices/meta/LfoDeviceTpcConverter.h"

#include "base/text/NumberFormatting.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/GlobalSongData.h"

namespace {

// The frequency range times 360: the number shown is the number of lines per cycle.
constexpr float kLfoTpcDisplayMinimum = 0.00036f;
// With a parameter range of 0.000001 to 60, both ends are scaled by 360, so mapping to and from
// display values amounts to that factor.
constexpr float kLfoTpcDisplayMaximum = 21600.0f;

}  // namespace

TLfoTiming TLfoTiming::Current() {
  TLfoTiming timing;
  if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
    // A tick count of zero or less is replaced by 6, which keeps the divisions by it valid.
    timing.mTicksPerLine = engine->CurrentTicksPerLine() > 0 ? engine->CurrentTicksPerLine() : 6;
    const TGlobalSongData* song = TGlobalSongData::OfCurrentSong();
    // Without a current song the old timing applies, even with an engine.
    timing.mNewTiming = song && song->mPlaybackEngineVersion.Value() >= 3;
  }
  return timing;
}

TLfoDeviceTpcConverter::TLfoDeviceTpcConverter()
    : TValueConverter<float>(TRange<float>(kLfoTpcDisplayMinimum, kLfoTpcDisplayMaximum), TString(u"LPC"),
                             TString(), TString(u"%.3f"), TString(u"%g")) {
  SetSteps(10.0f, 40.0f);
}

TLfoDeviceTpcConverter::~TLfoDeviceTpcConverter() = default;

TString TLfoDeviceTpcConverter::ValueToString(float value, const TRange<float>& range) const {
  return ValueToString(value, range, TLfoTiming::Current());
}

bool TLfoDeviceTpcConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  return StringToValue(value, text, range, TLfoTiming::Current());
}

TString TLfoDeviceTpcConverter::ValueToString(float value, const TRange<float>& range,
                                              const TLfoTiming& timing) const {
  // The minimum counts as standing still, and returning here keeps such values out of the division
  // below.
  if (value <= range.Min()) {
    return TString(u"INF") + UnitSuffix(0.0);
  }
  const float tpl = static_cast<float>(timing.mTicksPerLine);
  // At 0.9375 and 12 ticks the old timing gives 1 / 11.25 = 0.0889, shown as 32 lines. In the new
  // timing the ticks cancel out: 2 / 11.25 = 0.1778, shown as 64.
  const float linesPerCycle = timing.mNewTiming ? tpl * (1.0f / 6.0f) / (tpl * value) : 1.0f / (tpl * value);
  const float shown = ToDisplayValue(linesPerCycle, range);
  // Fewer decimals as the number grows: 5.000, 64.00, 640.0, 1280.
  const char16_t* format = shown >= 1000.0f ? u"%.0f" : shown >= 100.0f ? u"%.1f" : shown >= 10.0f ? u"%.2f" : u"%.3f";
  return Prefix() + FloatToString(shown, TString(format)) + UnitSuffix(shown);
}

bool TLfoDeviceTpcConverter::StringToValue(float& value, const TString& text, const TRange<float>& range,
                                           const TLfoTiming& timing) const {
  if (text.FindNoCase(TString(u"INF")) >= 0) {
    value = range.Min();
    return true;
  }
  TString rest = text;
  // The unit is taken out first, so "64 LPC" and "64" read the same. Text that is no number
  // returns false and leaves value untouched.
  rest.RemoveFirstNoCase(Unit());
  float number = 0.0f;
  if (!StringToFloat(number, rest, TString(u"%f"))) {
    return false;
  }
  const float linesPerCycle = FromDisplayValue(number, range);
  if (linesPerCycle < 0.0f) {
    value = range.Max();
    return true;
  }
  const float tpl = static_cast<float>(timing.mTicksPerLine);
  // The inverse of the formula in ValueToString: 64 lines become 64 / 360 = 0.1778, and at 6 ticks
  // 1 / (6 x 0.1778) = 0.9375.
  value = timing.mNewTiming ? tpl * (1.0f / 6.0f) / (tpl * linesPerCycle) : 1.0f / (tpl * linesPerCycle);
  return true;
}
