// The value rules of MIDI mappings (MidiMapping.h): the value a note-on, note-off or controller
// message gives the mapped parameter, by the mapping's modes and the parameter's range, quantum,
// type and current value. Beside the mapping's own source, since they read the parameter, which
// holds its mappings.

#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"

#include <cmath>

namespace {

// The nearest multiple of the quantum, halves away from zero, in double precision.
float QuantiseMappedValue(float value, float quantum) {
  const double x = value;
  const double q = quantum;
  // Half a quantum is added away from zero before trunc cuts towards it: with quantum 0.5, 1.3
  // gives 3.1 steps and so 1.5, and -1.25 gives -3 steps and so -1.5. The quantum must not be 0;
  // the callers check that it is above 0 first.
  const double steps = x > 0.0 ? (x + q / 2.0) / q : (x - q / 2.0) / q;
  return static_cast<float>(std::trunc(steps) * q);
}

float ClampMappedValue(float value, float lo, float hi) {
  // A mapping that runs downwards has lo above hi, so the bounds are sorted before the comparison.
  const float low = std::fmin(lo, hi);
  const float high = std::fmax(lo, hi);
  return value < low ? low : (value > high ? high : value);
}

// The parameter's terms for one computation, read once.
struct TMappedRange {
  float mMin;
  float mWidth;
  float mLo;
  float mHi;
  float mDelta;
  float mQuantum;
  float mAudioValue;
  bool mIsTrigger;
  bool mIsBipolar;

  TMappedRange(const TFilterDeviceParameter& parameter, const TMidiMappingValues& values) {
    const TRange<float> range = parameter.ValueRange();
    mMin = range.Min();
    mWidth = range.Max() - range.Min();
    // With a range of 0 to 10, mMin 0.8 and mMax 0.2 give lo 8, hi 2 and a delta of -6.
    mLo = mMin + mWidth * values.mMin;
    mHi = mMin + mWidth * values.mMax;
    mDelta = mHi - mLo;
    mQuantum = parameter.ValueQuantum();
    mAudioValue = parameter.AudioValue().Value();
    mIsTrigger = parameter.ParameterType() == TFilterDeviceParameter::kTrigger;
    mIsBipolar = parameter.Polarity() == TFilterDeviceParameter::kBipolar;
  }

  float QuantisedIfStepped(float value) const {
    return mQuantum > 0.0f ? QuantiseMappedValue(value, mQuantum) : value;
  }

  // The detent point is half the width of the range, which is the midpoint for ranges that
  // start at 0.
  float WithCentreDetent(float value) const {
    const float centre = mWidth / 2.0f;
    // With a mapping over 0 to 1 the window is 1/128, about 0.0078, on either side of 0.5, so the
    // controller values 63 (0.496) and 64 (0.504) both give 0.5. Once the parameter stands at the
    // centre the value passes unchanged, so a controller can move off it in small steps.
    if (mIsBipolar && mAudioValue != centre && std::fabs(centre - value) < mDelta / 128.0f) {
      return centre;
    }
    return value;
  }
};

int MappedSevenBitValue(const TMidiMappingValues& values, int value) {
  return values.mInverse ? 127 - value : value;
}

}  // namespace

// ---- the value rules

float TMidiMappingValues::NoteOnValue(const TFilterDeviceParameter& parameter, int velocity) const {
  const TMappedRange range(parameter, *this);
  const float t = static_cast<float>(MappedSevenBitValue(*this, velocity));
  switch (mNoteMode) {
    case TMidiMapping::kGate:
      return range.QuantisedIfStepped(range.mHi);
    case TMidiMapping::kValue:
      // With lo 0, hi 10 and quantum 1, velocity 64 gives 5.04, rounded to 5.
      return range.QuantisedIfStepped(range.mLo + t / 127.0f * range.mDelta);
    default:
      break;
  }
  // What follows is the trigger mode, which also takes unknown mode numbers. Triggers and
  // parameters without a quantum jump between two values; stepped ones advance by one quantum per
  // note and wrap.
  const float q = range.mQuantum;
  if (range.mIsTrigger || q <= 0.0f) {
    // With lo 0 and hi 1, a current value of 0.5 or more gives 0 and a lower one gives 1.
    return range.mAudioValue >= range.mLo + range.mDelta * 0.5f ? range.mLo : range.mHi;
  }
  const float low = QuantiseMappedValue(range.mLo, q);
  const float high = QuantiseMappedValue(range.mHi, q);
  const float current = QuantiseMappedValue(range.mAudioValue, q);
  if (range.mHi > low) {
    // With lo 0, hi 3 and quantum 1, a current value of 2 gives 3, and 3 wraps to 0.
    const float next = current + q;
    return next <= high ? next : low;
  }
  // Here both ends round to the same multiple, so there is nothing to step through and the value
  // stays.
  if (high >= low) {
    return current;
  }
  // The downward case mirrors the upward one: with lo 3, hi 0 and quantum 1, a current value of 1
  // gives 0, and 0 wraps to 3.
  const float next = current - q;
  return next >= high ? next : low;
}

float TMidiMappingValues::NoteOffValue(const TFilterDeviceParameter& parameter) const {
  const TMappedRange range(parameter, *this);
  switch (mNoteMode) {
    case TMidiMapping::kGate:
      return range.QuantisedIfStepped(range.mLo);
    case TMidiMapping::kValue:
      // A trigger falls back to the minimum of the parameter's own range, not to the mapped lo.
      // Other parameters get their current value back and so keep what the note-on set.
      return range.mIsTrigger ? range.mMin : range.mAudioValue;
    default:
      return range.mAudioValue;
  }
}

float TMidiMappingValues::ControllerValue(const TFilterDeviceParameter& parameter,
                                          int controllerValue) const {
  const TMappedRange range(parameter, *this);
  const int t = MappedSevenBitValue(*this, controllerValue);
  if (mControllerMode == TMidiMapping::kAbsolute7Bit) {
    const float r = range.mLo + static_cast<float>(t) / 127.0f * range.mDelta;
    if (range.mIsTrigger) {
      // With lo 0 and hi 1, controller value 63 gives 0 and 64 gives 1.
      return r >= range.mLo + range.mDelta * 0.5f ? range.mHi : range.mLo;
    }
    if (range.mQuantum > 0.0f) {
      return QuantiseMappedValue(r, range.mQuantum);
    }
    return range.WithCentreDetent(r);
  }
  int steps = 0;
  switch (mControllerMode) {
    case TMidiMapping::kRelativeSignedBit2:
      // 1 gives 1 step, 64 gives 0 and 65 gives -1.
      steps = t <= 63 ? t : 64 - t;
      break;
    case TMidiMapping::kRelativeBinOffset:
      // 65 gives 1 step, 64 gives 0 and 63 gives -1.
      steps = t - 64;
      break;
    case TMidiMapping::kRelativeTwosComplement:
      // 1 gives 1 step and 127 gives -1.
      steps = t <= 64 ? t : t - 128;
      break;
    case TMidiMapping::kRelativeSignedBit:
    default:
      // The signs are opposite to those of kRelativeSignedBit2: 3 gives -3 and 67 gives 3. Unknown
      // modes are decoded this way too.
      steps = t < 65 ? -t : t - 64;
      break;
  }
  if (range.mIsTrigger) {
    return steps > 0 ? range.mHi : range.mLo;
  }
  if (range.mQuantum > 0.0f) {
    // One quantum per message, whatever the size of the step count.
    const float next = steps >= 0 ? range.mAudioValue + range.mQuantum : range.mAudioValue - range.mQuantum;
    // Rounding comes after the clamp, so the result is a multiple of the quantum even if it then
    // lies just past an end: with hi 2.6 and quantum 1, going up from 2 is clamped to 2.6 and
    // gives 3.
    return QuantiseMappedValue(ClampMappedValue(next, range.mLo, range.mHi), range.mQuantum);
  }
  // One step is 1/127 of the mapped span: with lo 0 and hi 12.7, three steps add 0.3. A downward
  // mapping has a negative delta, so positive steps lower the value.
  const float next = range.mAudioValue + range.mDelta / 127.0f * static_cast<float>(steps);
  return range.WithCentreDetent(ClampMappedValue(next, range.mLo, range.mHi));
}

float TMidiMapping::NoteOnValue(const TFilterDeviceParameter& parameter, int velocity) const {
  return Values().NoteOnValue(parameter, velocity);
}

float TMidiMapping::NoteOffValue(const TFilterDeviceParameter& parameter) const {
  return Values().NoteOffValue(parameter);
}

float TMidiMapping::ControllerValue(const TFilterDeviceParameter& parameter, int controllerValue) const {
  return Values().ControllerValue(parameter, controllerValue);
}
