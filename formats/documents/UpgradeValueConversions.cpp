/*
 * Converts the text of old document values into the text their newer counterparts expect, one
 * function per conversion and with no state between calls. The numeric and boolean conversions
 * parse first; a text that does not parse is either copied through or treated as a default value.
 * Helpers in the unnamed namespace hold the shared parts: the boolean fallback, the two-decade
 * scale, the cube-root time scale and the integer step.
 */
#include "formats/documents/UpgradeValueConversions.h"

#include "base/text/NumberFormatting.h"

#include <algorithm>
#include <cmath>

namespace {

// The parsed boolean, or `fallback` for a text that is none.
bool UpgradeBoolOr(const TString& text, bool fallback) {
  bool value = fallback;
  return StringToBool(value, text) ? value : fallback;
}

// log10(99 x + 1) / log10(100): the position 0..1 of x on the two-decade scale of the newer
// frequency parameters.
double UpgradeDecadePosition(double x) { return std::log10(99.0 * x + 1.0) / std::log10(100.0); }

// The cube root of the time divided by the scale's full time, written as a double.
void UpgradeTimeToNormalized(TString& result, const TString& text, double fullTime) {
  double value = 0.0;
  if (!StringToDouble(value, text, DefaultDoubleScanFormat())) {
    result = text;
    return;
  }
  // For a full time of 30720, a time of 3840 gives the ratio 0.125 and a result of about 0.5.
  const double ratio = value / fullTime;
  result = DoubleToString(ratio > 0.0 ? std::pow(ratio, 0.3333333333333333) : 0.0);
}

void UpgradeIntStep(TString& result, const TString& text, int step) {
  int32_t value = 0;
  result = StringToInt(value, text) ? IntToString(value + step) : text;
}

}  // namespace

// The fallback applies before the inversion, so an unreadable text comes out as "false".
void InvertBoolText(TString& result, const TString& text) { result = BoolToString(!UpgradeBoolOr(text, true)); }

void BoolTextToParameterValue(TString& result, const TString& text) {
  bool value = false;
  result = StringToBool(value, text) ? FloatToString(value ? 1.0f : 0.0f) : text;
}

void ByteBagFlagToChunkType(TString& result, const TString& text) {
  result = TString(UpgradeBoolOr(text, true) ? u"ParameterBag" : u"VstChunk");
}

void VstChunkToChunk(TString& result, const TString& text) {
  result = text == TString(u"VstChunk") ? TString(u"Chunk") : text;
}

void ChorusDelayToNormalized(TString& result, const TString& text) {
  float value = 0.0f;
  if (!StringToFloat(value, text)) {
    value = 0.0f;
  }
  // 250 ms gives 0.25 under the root and so 0.5.
  result = FloatToString(value > 0.0f ? std::sqrt(value / 1000.0f) : 0.0f);
}

void MidiModeToControllerMode(TString& result, const TString& text) {
  int32_t mode = 0;
  if (!StringToInt(mode, text)) {
    mode = 0;
  }
  switch (mode) {
    case 2:
      result = TString(u"Relative signed bit");
      break;
    case 3:
      result = TString(u"Relative bin offset");
      break;
    case 4:
      result = TString(u"Relative signed bit 2");
      break;
    case 5:
      result = TString(u"Relative two's comp");
      break;
    default:
      result = TString(u"Absolute 7 bit");
      break;
  }
}

void CombFrequencyToNormalized(TString& result, const TString& text) {
  float value = 0.0f;
  if (!StringToFloat(value, text)) {
    result = text;
    return;
  }
  // 32 Hz gives x = 0 and 11037 Hz gives x = 1, the ends of the scale. About 1032.45 Hz gives x =
  // 1/11, so the logarithm is taken of 10 and the result is 0.5.
  const float x = (value - 32.0f) / 11005.0f;
  result = FloatToString(x > 0.0f ? static_cast<float>(UpgradeDecadePosition(x)) : 0.0f);
}

void UseOldFiltersToFilterBankVersion(TString& result, const TString& text) {
  bool value = false;
  result = StringToBool(value, text) ? TString(value ? u"1" : u"2") : text;
}

void LfoFrequencyToNormalized(TString& result, const TString& text) {
  double value = 0.0;
  if (!StringToDouble(value, text, DefaultDoubleScanFormat())) {
    result = text;
    return;
  }
  // The clamp keeps 99 x + 1 within 1 to 100, so the logarithm is defined and the position stays
  // within 0 to 1.
  const double x = std::clamp((value - 0.001373291015625) / 14.061126708984375, 0.0, 1.0);
  result = DoubleToString(UpgradeDecadePosition(x));
}

void BaseNoteToTranspose(TString& result, const TString& text) {
  int32_t note = 48;
  if (!StringToInt(note, text)) {
    note = 48;
  }
  // The sign flips: base note 60 becomes -12, base note 36 becomes 12.
  result = IntToString(48 - note);
}

void MappingsEnabledToPlaybackMode(TString& result, const TString& text) {
  result = TString(UpgradeBoolOr(text, true) ? u"Keymap" : u"Off");
}

void DecrementIntText(TString& result, const TString& text) { UpgradeIntStep(result, text, -1); }

void IncrementIntText(TString& result, const TString& text) { UpgradeIntStep(result, text, 1); }

// A time equal to the constant maps to about 1; longer times go above 1, as there is no upper
// clamp.
void AhdsrTimeToNormalized(TString& result, const TString& text) { UpgradeTimeToNormalized(result, text, 30720.0); }

void LfoDelayToNormalized(TString& result, const TString& text) { UpgradeTimeToNormalized(result, text, 4096.0); }

void FaderTimeToNormalized(TString& result, const TString& text) { UpgradeTimeToNormalized(result, text, 16384.0); }
