/*
 * Turns a stored parameter value into beat text and typed text back into a value. Both directions
 * pass through the display value, which counts fractions of a beat, and scale it with
 * UnitsPerBeat. Because that factor is read from the current song at each call, the text for one
 * stored value can differ between songs.
 */
#include "model/modulation/SampleModulationBeatsConverter.h"

#include "base/text/NumberFormatting.h"
#include "model/GlobalSongData.h"

#include <cmath>

namespace {

constexpr double kBeatsConverterExponent = 3.0;
constexpr int kFirstEngineVersionWithBeatUnits = 3;
constexpr float kUnitsPerBeat = 256.0f;

}  // namespace

TSampleModulationBeatsConverter::TSampleModulationBeatsConverter(const TRange<float>& displayRange)
    : TExponentialValueConverter<float>(displayRange, TString(u"beats"), TString(), TString(u"%.3f"),
                                        TString(u"%g"), kBeatsConverterExponent) {}

float TSampleModulationBeatsConverter::UnitsPerBeat() {
  const TGlobalSongData* song = TGlobalSongData::OfCurrentSong();
  if (!song || song->mPlaybackEngineVersion.Value() >= kFirstEngineVersionWithBeatUnits) {
    return kUnitsPerBeat;
  }
  // With 12 ticks per line this gives 12 * 256 / 24 = 128 units per shown beat; 24 ticks give the
  // same 256 as above.
  return static_cast<float>(song->mTicksPerLine.Value()) * kUnitsPerBeat / 24.0f;
}

TString TSampleModulationBeatsConverter::BeatCountText(const TString& prefix, float count, const TString& unit) {
  // The size is judged without the sign and before rounding, so 9.9996 still takes three decimals
  // and prints as 10.000.
  const float magnitude = std::fabs(count);
  const char16_t* format = magnitude >= 1000.0f ? u"%.0f" : magnitude >= 100.0f ? u"%.1f"
                                                        : magnitude >= 10.0f    ? u"%.2f"
                                                                                : u"%.3f";
  TString text = prefix + FloatToString(count, TString(format));
  if (!unit.IsEmpty()) {
    text += TString(u" ") + unit;
  }
  return text;
}

TString TSampleModulationBeatsConverter::ValueToString(float value, const TRange<float>& range) const {
  return BeatCountText(Prefix(), ToDisplayValue(value, range) / UnitsPerBeat(), Unit());
}

bool TSampleModulationBeatsConverter::ParseBeatCount(const TString& text, const TString& prefix, float& count) {
  TString rest = text;
  rest.RemoveFirstNoCase(prefix);
  return StringToFloat(count, rest, TString(u"%f"));
}

bool TSampleModulationBeatsConverter::StringToValue(float& value, const TString& text,
                                                    const TRange<float>& range) const {
  float beats = 0.0f;
  if (!ParseBeatCount(text, Prefix(), beats)) {
    return false;
  }
  // Typing 2 at 256 units per beat passes 512 to FromDisplayValue. When no number was found, the
  // caller's value stays untouched.
  value = FromDisplayValue(beats * UnitsPerBeat(), range);
  return true;
}
