#include "app/graphics/surface/ScaleRatios.h"

#include <cstdint>

namespace {

// value · factor / divisor with a product that wraps in 32 bits and a truncating division.
// The one quotient that does not fit (the most negative value divided by -1) wraps as well,
// instead of trapping.
int32_t MultiplyThenDivideWrapping(int32_t value, int32_t factor, int32_t divisor) {
  const int32_t product =
      static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(factor));
  if (divisor == -1) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(product));
  }
  return product / divisor;
}

TPointT<int> ApplyScaleFactor(const TPointT<int>& point, int32_t factor, int32_t divisor) {
  if (divisor == 0) {
    return {kUnscalableCoordinate, kUnscalableCoordinate};
  }
  return {MultiplyThenDivideWrapping(point.mX, factor, divisor),
          MultiplyThenDivideWrapping(point.mY, factor, divisor)};
}

}  // namespace

TPointT<int> ScaleByRatio(const TPointT<int>& point, const TRatio& ratio) {
  return ApplyScaleFactor(point, ratio.mDenominator, ratio.mNumerator);
}

TPointT<int> UnscaleByRatio(const TPointT<int>& point, const TRatio& ratio) {
  return ApplyScaleFactor(point, ratio.mNumerator, ratio.mDenominator);
}
