/*
 * Converts between a stored LFO speed and beat text by way of two shared helpers: the inherited
 * logarithmic curve maps the value to a speed and back, and TSampleModulationBeatsConverter writes
 * and reads the text. Only the reciprocal between speed and beats is worked out here.
 */
#include "model/modulation/SampleModulationFrequencyBeatsConverter.h"

#include "model/modulation/SampleModulationBeatsConverter.h"

#include <limits>

namespace {

constexpr float kFrequencyBeatsDegreesPerCycle = 360.0f;
constexpr float kFrequencyBeatsUnitsPerBeat = 256.0f;

}  // namespace

TSampleModulationFrequencyBeatsConverter::TSampleModulationFrequencyBeatsConverter(const TRange<float>& displayRange)
    : TLogarithmicValueConverter<float>(displayRange, TString(u"beats"), TString(), TString(u"%.3f"),
                                        TString(u"%g")) {}

TString TSampleModulationFrequencyBeatsConverter::ValueToString(float value, const TRange<float>& range) const {
  const float speed = ToDisplayValue(value, range);
  // A speed of 1.40625 gives 360 / 1.40625 / 256 = 1 beat. Speed 0 has no finite cycle, so it
  // takes the largest float instead of dividing by zero.
  const float beats = speed > 0.0f ? kFrequencyBeatsDegreesPerCycle / speed / kFrequencyBeatsUnitsPerBeat
                                   : std::numeric_limits<float>::max();
  return TSampleModulationBeatsConverter::BeatCountText(Prefix(), beats, Unit());
}

bool TSampleModulationFrequencyBeatsConverter::StringToValue(float& value, const TString& text,
                                                             const TRange<float>& range) const {
  float beats = 0.0f;
  // When the parse fails, value keeps what the caller had in it.
  if (!TSampleModulationBeatsConverter::ParseBeatCount(text, Prefix(), beats)) {
    return false;
  }
  // Typing 0.5 gives 360 / (0.5 * 256) = 2.8125 degrees per unit.
  const float speed =
      beats > 0.0f ? kFrequencyBeatsDegreesPerCycle / (beats * kFrequencyBeatsUnitsPerBeat) : DisplayRange().Max();
  value = FromDisplayValue(speed, range);
  return true;
}
