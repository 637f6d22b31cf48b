#pragma once

// TVADoublePair: two doubles in one SSE2 register, the left and the right channel of a stereo
// filter, so that a model's per-sample step runs both channels with one instruction per
// operation. Every operation is the IEEE operation of each lane alone (SSE2 is the build's
// base instruction set; there are no fused multiply-adds), so a step written once for double
// and for the pair gives the pair the bits of two scalar steps. A double converts implicitly:
// constants and coefficients of the step broadcast to both lanes.

#include <emmintrin.h>

struct TVADoublePair {
  TVADoublePair(double both) : mLanes(_mm_set1_pd(both)) {}  // NOLINT: the broadcast of a constant
  explicit TVADoublePair(__m128d lanes) : mLanes(lanes) {}
  TVADoublePair(double left, double right) : mLanes(_mm_setr_pd(left, right)) {}

  double Left() const { return _mm_cvtsd_f64(mLanes); }
  double Right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(mLanes, mLanes)); }

  __m128d mLanes;
};

inline TVADoublePair operator+(TVADoublePair a, TVADoublePair b) {
  return TVADoublePair(_mm_add_pd(a.mLanes, b.mLanes));
}
inline TVADoublePair operator-(TVADoublePair a, TVADoublePair b) {
  return TVADoublePair(_mm_sub_pd(a.mLanes, b.mLanes));
}
inline TVADoublePair operator*(TVADoublePair a, TVADoublePair b) {
  return TVADoublePair(_mm_mul_pd(a.mLanes, b.mLanes));
}
inline TVADoublePair operator/(TVADoublePair a, TVADoublePair b) {
  return TVADoublePair(_mm_div_pd(a.mLanes, b.mLanes));
}

// |x| per lane: the sign bit cleared, as std::fabs does (NaN included).
inline TVADoublePair VAAbs(TVADoublePair x) { return TVADoublePair(_mm_andnot_pd(_mm_set1_pd(-0.0), x.mLanes)); }
// -1 where x's sign bit is set, else +1, per lane (std::signbit).
// Per lane, x or the one quiet NaN (VAQuietNaNs in VAFilterMath.h).
inline TVADoublePair VAQuietNaNs(TVADoublePair x) {
  const __m128d unordered = _mm_cmpunord_pd(x.mLanes, x.mLanes);
  const __m128d quiet = _mm_set1_pd(__builtin_nan(""));
  return TVADoublePair(_mm_or_pd(_mm_andnot_pd(unordered, x.mLanes), _mm_and_pd(unordered, quiet)));
}
inline TVADoublePair VASignOf(TVADoublePair x) {
  return TVADoublePair(_mm_or_pd(_mm_and_pd(_mm_set1_pd(-0.0), x.mLanes), _mm_set1_pd(1.0)));
}
