/*
 * Answers each colour with a pointer to one of two precomputed power curves, both filled on the
 * first call.
 */
#include "app/graphics/surface/TextGamma.h"

#include <cmath>

namespace {

struct TTextGammaTables {
  float mLight[kTextGammaTableSize];
  float mDark[kTextGammaTableSize];

  TTextGammaTables() {
    for (int i = 0; i < kTextGammaTableSize; ++i) {
      const double coverage = double(i) / 1024.0;
      mLight[i] = float(std::pow(coverage, 0.65));
      mDark[i] = float(std::pow(coverage, 1.25));
    }
  }
};

}  // namespace

const float* TextGammaTable(const TColor& colour) {
  static const TTextGammaTables tables;
  // (0, 0, 230) gives 76, or 0.298, and so the dark table; a mean of 77 gives 0.302 and the light
  // one.
  const int brightness = (colour.mRed + colour.mGreen + colour.mBlue) / 3;
  return float(brightness) / 255.0f > 0.3f ? tables.mLight : tables.mDark;
}
