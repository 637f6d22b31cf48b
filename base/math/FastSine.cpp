#include "base/math/FastSine.h"

#include <cmath>
#include <numbers>

namespace {

struct TFastSinePair {
  float mSine;
  float mCosine;
};

struct TFastSineTables {
  TFastSineTables() {
    for (int i = 0; i <= 1024; ++i) {
      const double coarse = 2.0 * std::numbers::pi * i / 1024.0;
      const double fine = 2.0 * std::numbers::pi * i / 1048576.0;
      mCoarse[i] = {static_cast<float>(std::sin(coarse)), static_cast<float>(std::cos(coarse))};
      mFine[i] = {static_cast<float>(std::sin(fine)), static_cast<float>(std::cos(fine))};
    }
  }

  TFastSinePair mCoarse[1025];
  TFastSinePair mFine[1025];
};

const TFastSineTables& FastSineTables() {
  static const TFastSineTables tables;
  return tables;
}

int32_t FastSineIndex(double phase) {
  const double scaled = phase * kFastSineIndexPerRadian;
  if (!(scaled > -2147483648.0)) {
    return INT32_MIN;
  }
  return scaled >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(scaled);
}

}  // namespace

float FastSineOfIndex(int32_t n) {
  const TFastSineTables& tables = FastSineTables();
  const TFastSinePair& fine = tables.mFine[n & 1023];
  const TFastSinePair& coarse = tables.mCoarse[(n >> 10) & 1023];
  return coarse.mSine * fine.mCosine + coarse.mCosine * fine.mSine;
}

float FastSine(double phase) { return FastSineOfIndex(FastSineIndex(phase)); }

void FillFastSineTables() { FastSineTables(); }
