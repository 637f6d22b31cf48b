/*
 * Converts a mixer gain to a pattern command byte and back through two straight segments that meet
 * at 192. ValueToPatternValue picks its segment from the decibels and truncates;
 * PatternValueToValue picks it from the byte. Both scale the upper segment by MaximumGain, so the
 * two must change together.
 */
#include "model/tracks/TrackVolumeDeviceParameter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kUnityVolumePatternValue = 192;
constexpr unsigned kMaximumVolumePatternValue = 255;
// 20 / ln(10): natural logarithm to decibels.
constexpr double kVolumeDecibelsPerNeper = 8.685889638065035;

}  // namespace

float TTrackVolumeDeviceParameter::MaximumGain() {
  // 10^(3/20), about 1.4125, computed on the first call and kept.
  static const float maximum = static_cast<float>(std::exp(3.0 * std::log(10.0) / 20.0));
  return maximum;
}

TTrackVolumeDeviceParameter::TTrackVolumeDeviceParameter(const TString& name, const TRange<float>& range,
                                                         float defaultValue, TParameterType type,
                                                         TParameterPolarity polarity,
                                                         TVisualizationMode visualization)
    : TFilterDeviceParameter(name, range, defaultValue, type, polarity, visualization) {
  InitTypeName();
}

unsigned TTrackVolumeDeviceParameter::ValueToPatternValue(float value) const {
  if (value == 1.0f) {
    return kUnityVolumePatternValue;
  }
  const double gain = value;
  // The floor keeps zero and negative gains out of the logarithm; -200 merely selects the lower
  // segment.
  const double decibels = gain > 1e-12 ? std::log(gain) * kVolumeDecibelsPerNeper : -200.0;
  double patternValue = 0.0;
  if (decibels < 0.0) {
    patternValue = std::trunc(gain * kUnityVolumePatternValue);
  } else {
    const double maximum = MaximumGain();
    // The two minus signs cancel: gain 1.2 gives 0.2 / 0.4125 * 63 = 30.5, cut to 30, so 222.
    patternValue = kUnityVolumePatternValue - std::trunc((gain - 1.0) / (maximum - 1.0) * -63.0);
  }
  // Values outside the parameter's range (a negative gain, one above +3 dB) stay inside a byte.
  return static_cast<unsigned>(std::clamp(patternValue, 0.0, static_cast<double>(kMaximumVolumePatternValue)));
}

float TTrackVolumeDeviceParameter::PatternValueToValue(unsigned patternValue) const {
  const unsigned value = std::min(patternValue, kMaximumVolumePatternValue);
  if (value < kUnityVolumePatternValue) {
    return static_cast<float>(static_cast<double>(value) / kUnityVolumePatternValue);
  }
  // 222 comes back as 30 / 63 * 0.4125 + 1, about 1.196, a little under the 1.2 that made it.
  const double maximum = MaximumGain();
  return static_cast<float>(static_cast<double>(value - kUnityVolumePatternValue) / 63.0 * (maximum - 1.0) + 1.0);
}
