#include "dsp/audio/MeterScales.h"

#include <cmath>

namespace {

constexpr int32_t kLinearMeterScale = 0;
constexpr int32_t kDecibelMeterScale = 1;
// 20 / ln 10: a natural logarithm of an amplitude to decibels.
constexpr double kDecibelsPerNeper = 8.685889638065035;
// Levels at or below it are silence on the linear scale.
constexpr float kMeterSilence = -200.0f;

// The amplitude of a level on the linear scale: 0 dB exactly 1, silence exactly 0.
double MeterAmplitude(float level) {
  if (level == 0.0f) {
    return 1.0;
  }
  if (level <= kMeterSilence) {
    return 0.0;
  }
  return std::exp(static_cast<double>(level) * kLn10Over20);
}

// The square-root-shaped scale's lengths below and above 0 dB and the position of 0 dB. A scale
// without room below (or above) 0 dB has a length of 0 there, and one without room on either
// side puts 0 dB at 0, instead of dividing 0 by 0.
struct TDecibelScaleShape {
  explicit TDecibelScaleShape(const TMeterScale& scale)
      : mBelow(scale.mMin < 0.0f ? std::sqrt(-scale.mMin) : 0.0f),
        mAbove(scale.mMax > 0.0f ? std::sqrt(scale.mMax) : 0.0f),
        mZero(mBelow > 0.0f ? mBelow / (mBelow + mAbove) : 0.0f) {}
  float mBelow;
  float mAbove;
  float mZero;
};

// v limited to [lo, hi], NaN-free; lo wins when the range is reversed.
float LimitLevel(float value, float lo, float hi) {
  if (value > hi) {
    value = hi;
  }
  if (!(value >= lo)) {
    value = lo;
  }
  return value;
}

}  // namespace

int32_t MixerMeterScaleIndexOfPreference(int32_t preferenceValue) {
  return preferenceValue >= 1 && preferenceValue < kMixerMeterScaleCount ? preferenceValue
                                                                          : kDefaultMixerMeterScaleIndex;
}

float LevelToMeterPosition(float level, const TMeterScale& scale) {
  if (std::isnan(level)) {
    return 0.0f;
  }
  if (scale.mType == kDecibelMeterScale) {
    const TDecibelScaleShape shape(scale);
    if (level >= 0.0f) {
      if (shape.mAbove == 0.0f) {
        return shape.mZero;
      }
      const float position = shape.mZero + std::sqrt(level) * (1.0f - shape.mZero) / shape.mAbove;
      return position > 1.0f ? 1.0f : position;
    }
    if (shape.mBelow == 0.0f) {
      return 0.0f;
    }
    const float position = shape.mZero - std::sqrt(-level) * shape.mZero / shape.mBelow;
    return position < 0.0f ? 0.0f : position;
  }
  if (scale.mType == kLinearMeterScale) {
    const double low = MeterAmplitude(scale.mMin);
    const double position = (MeterAmplitude(level) - low) / (MeterAmplitude(scale.mMax) - low);
    if (!(position > 0.0)) {
      return 0.0f;
    }
    return position > 1.0 ? 1.0f : static_cast<float>(position);
  }
  return 0.0f;
}

float MeterPositionToLevel(float position, const TMeterScale& scale) {
  if (std::isnan(position)) {
    return scale.mType == kDecibelMeterScale || scale.mType == kLinearMeterScale ? scale.mMin : 0.0f;
  }
  if (scale.mType == kDecibelMeterScale) {
    const TDecibelScaleShape shape(scale);
    const float p = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
    float level = 0.0f;
    if (p >= shape.mZero) {
      if (shape.mAbove > 0.0f) {
        const float k = (1.0f - shape.mZero) / shape.mAbove;
        level = std::pow((p - shape.mZero) / k, 2.0f);
      }
      return level > scale.mMax ? scale.mMax : level;
    }
    // p < z, so z > 0 and the scale has room below 0 dB.
    level = -std::pow((shape.mZero - p) / (shape.mZero / shape.mBelow), 2.0f);
    return level < scale.mMin ? scale.mMin : level;
  }
  if (scale.mType == kLinearMeterScale) {
    const double low = MeterAmplitude(scale.mMin);
    const double amplitude = (MeterAmplitude(scale.mMax) - low) * position + low;
    float level = kMeterSilence;
    if (amplitude == 1.0) {
      level = 0.0f;
    } else if (amplitude > 1e-12) {
      level = static_cast<float>(kDecibelsPerNeper * std::log(amplitude));
    }
    return LimitLevel(level, scale.mMin, scale.mMax);
  }
  return 0.0f;
}

const TMeterScale& CurrentMixerMeterScale() {
  const TMixerMeterScaleChoice* choice = TMixerMeterScaleChoice::Instance();
  return kMixerMeterScales[choice ? choice->Index() : kDefaultMixerMeterScaleIndex];
}

float MeterPositionToLevel(float position) { return MeterPositionToLevel(position, CurrentMixerMeterScale()); }

void SetMixerMeterScalePreference(int32_t preferenceValue) {
  TMixerMeterScaleChoice* choice = TMixerMeterScaleChoice::Instance();
  if (!choice) {
    choice = TMixerMeterScaleChoice::CreateInstance();
    choice->OnCreated();
  }
  choice->SetIndex(MixerMeterScaleIndexOfPreference(preferenceValue));
}
