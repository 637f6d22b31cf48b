/*
 * Keeps the per-output pending flags and computes the value an output sends. Flag indexes are
 * bounded by the clamped count, and the curve is applied before the range.
 */
#include "devices/meta/MetaOutputSending.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetaOutputLn16 = 2.772588722239781;
constexpr double kMetaOutputFifteenth = 0.06666666666666667;

}  // namespace

TMetaPendingOutputs::TMetaPendingOutputs(int count) : mCount(std::clamp(count, 0, kMaxOutputs)) { SetAll(); }

void TMetaPendingOutputs::Set(int output) {
  if (output >= 0 && output < mCount) {
    mPending[static_cast<std::size_t>(output)] = true;
  }
}

void TMetaPendingOutputs::SetAll() {
  for (int output = 0; output < mCount; ++output) {
    mPending[static_cast<std::size_t>(output)] = true;
  }
}

float MetaOutputCurve(float v, int scaling) {
  static constexpr double kExponents[] = {0.1, 0.2, 1.0, 1.0, 2.0};
  // Scaling 2 and unknown scalings return v unchanged, so the table's entry at index 2 is never
  // read. For v = 0.5, scaling 3 gives (4 - 1) / 15 = 0.2 and scaling 4 gives (2 - 1) / 15 =
  // 0.067.
  if (scaling < 0 || scaling > 4 || scaling == 2) {
    return v;
  }
  const double shaped = std::pow(static_cast<double>(v), kExponents[scaling]);
  return static_cast<float>(std::exp(shaped * kMetaOutputLn16) / 15.0 - kMetaOutputFifteenth);
}

float MetaOutputValue(float v, int scaling, float minimum, float maximum) {
  // A minimum above the maximum inverts the output: 0.8 to 0.2 turns a curved 0.25 into 0.65.
  const float out = minimum + (maximum - minimum) * MetaOutputCurve(v, scaling);
  return out > 1.0f ? 1.0f : std::max(0.0f, out);
}
