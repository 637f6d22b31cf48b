/*
 * Turns a key number into a frequency by way of a scale degree: the mapping gives the degree, the
 * scale gives its ratio, and a base factor brings the result to Hz. Setting a scale also sets a
 * new mapping, and setting a mapping recomputes the base factor from the reference key, so the
 * scale has to be in place first. NoteToFrequency only reads this state.
 */
#include "formats/tuning/TuningTable.h"

#include <cmath>

namespace {

// Division and remainder rounded towards minus infinity, so that keys below the first key
// and degrees below 0 land in the previous repetition, never on a negative index.
int64_t FloorDivide(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  // C++ division truncates towards zero, so a remainder with differing signs needs one step down:
  // -1 / 12 gives 0 and becomes -1, and FloorRemainder then yields 11.
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
    --quotient;
  }
  return quotient;
}

int64_t FloorRemainder(int64_t value, int64_t divisor) { return value - FloorDivide(value, divisor) * divisor; }

}  // namespace

TTuningTable::TTuningTable() { SetDefault(); }

void TTuningTable::SetDefault() {
  SetScale(EqualTemperedScale());
  mIsDefaultScale = true;
  // Needed even after SetScale, which returns early for an unchanged scale. Both setters clear the
  // default flags, so each flag is set after its call.
  SetKeyboardMapping(kDefaultReferenceKey, kDefaultReferenceFrequency, {0});
  mIsDefaultMapping = true;
}

void TTuningTable::SetScale(const TScaleRatios& ratios) {
  if (ratios == mScale) {
    return;
  }
  mScale = ratios;
  mIsDefaultScale = false;
  // The new scale keeps no mapping: middle C at its standard pitch, every key one degree.
  SetKeyboardMapping(kScaleReferenceKey, kScaleReferenceFrequency, {0});
}

void TTuningTable::SetKeyboardMapping(int referenceKey, double referenceFrequency,
                                      const std::vector<int32_t>& mapping) {
  mReferenceFrequency = referenceFrequency;
  mReferenceKey = referenceKey;
  mIsDefaultMapping = false;
  mFirstKey = 0;
  mMappingPeriod = 1;
  mKeyboardMapping = mapping;
  for (int key = 0; key < kKeyCount; ++key) {
    mKeyFlags[static_cast<std::size_t>(key)] = key < kKeyCount - 1;
  }
  if (!mKeyboardMapping.empty()) {
    // NoteToFrequency multiplies by the base factor, so it must be 1 while the reference key is
    // measured; otherwise the old factor would enter the new one.
    mBaseFactor = 1;
    mBaseFactor = mReferenceFrequency / NoteToFrequency(mReferenceKey);
  }
}

double TTuningTable::NoteToFrequency(int key) const {
  const int64_t mappingCount = static_cast<int64_t>(mKeyboardMapping.size());
  const int64_t scaleCount = static_cast<int64_t>(mScale.size());
  if (mappingCount == 0 || scaleCount == 0) {
    return -1;
  }
  const int64_t k = static_cast<int64_t>(key) - mFirstKey;
  const int32_t entry = mKeyboardMapping[static_cast<std::size_t>(FloorRemainder(k, mappingCount))];
  if (entry < 0) {
    return -1;
  }
  // With 12 ratios, mapping {0} and period 1, key 69 gives degree 69: index 9 in period 5, so the
  // result is period^5 * mScale[8] * base factor.
  const int64_t degree = entry + FloorDivide(k, mappingCount) * mMappingPeriod;
  const int64_t index = FloorRemainder(degree, scaleCount);
  const double period = mScale.back();
  const double frequency = std::pow(period, static_cast<double>(FloorDivide(degree, scaleCount))) * mBaseFactor;
  return index == 0 ? frequency : frequency * mScale[static_cast<std::size_t>(index - 1)];
}
