#pragma once

// The numeric pieces that the virtual-analog filter models, the state-variable filter and the
// ladder filter share: two approximations of 2^p and log2(x) that work on a float's bits, a soft clipper, a rational tanh and the clips of the integrator inputs built on
// it, and the cutoff limits of the models. All are pure functions, inline for the per-sample
// loops; none calls the C library.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// 2^p from the float whose bit pattern is the integer part of
// 2^23 (c + 121.2740575 + 27.7280233 / (4.84252568 - z) - 1.49012907 z), with c = p limited to
// -126 at the bottom and z the fraction of c (plus 1 for negative p). Input, constants and
// result are single precision; the arithmetic between them runs in double precision, which the
// filters' gains (the Moog ladder's make-up gains, the shelves) are tuned to. Within 1e-4
// relative of exp2. Beyond the recipe, which would give no float above 2^128, p is limited to
// 128 at the top (about the largest float), and NaN gives NaN.
inline float FastPow2(float p) {
  if (!(p == p)) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  const double offset = p < 0.0f ? 1.0 : 0.0;
  float c = p < -126.0f ? -126.0f : p;
  c = c > 128.0f ? 128.0f : c;
  const int w = static_cast<int>(c);
  const double z = static_cast<double>(c) - w + offset;
  const double bits = 8388608.0 * (static_cast<double>(c) + static_cast<double>(121.2740575f) +
                                   static_cast<double>(27.7280233f) / (static_cast<double>(4.84252568f) - z) -
                                   static_cast<double>(1.49012907f) * z);
  return std::bit_cast<float>(static_cast<uint32_t>(bits));
}

// log2(x) from x's bit pattern i and the mantissa m taken into 0.5 .. 1:
// i 2^-23 - 124.22551499 - 1.498030302 m - 1.72587999 / (0.3520887068 + m), with
// single-precision input, constants and result and double-precision arithmetic as FastPow2.
// Within 2e-4 absolute of log2 for positive normal x.
inline float FastLog2(float x) {
  const uint32_t i = std::bit_cast<uint32_t>(x);
  const double m = std::bit_cast<float>((i & 0x007FFFFFu) | 0x3F000000u);
  return static_cast<float>(static_cast<double>(i) * static_cast<double>(1.1920928955078125e-7f) -
                            static_cast<double>(124.22551499f) - static_cast<double>(1.498030302f) * m -
                            static_cast<double>(1.72587999f) / (static_cast<double>(0.3520887068f) + m));
}

// |x| and the sign of x as +-1 by its sign bit: the two lane operations beyond + - * / that the
// clips below need, for double here and for a pair of channels in VADoublePair.h.
inline double VAAbs(double x) { return std::fabs(x); }
inline double VASignOf(double x) { return std::signbit(x) ? -1.0 : 1.0; }
// x, or the one quiet NaN when x is any NaN. An operation with two NaN operands passes on the
// first one's sign and payload, and the compiler may swap the operands of + and *: what a NaN
// holds beyond being NaN depends on how a step was compiled. The models' outputs and stored
// states take this one, so that every path (scalar, in lanes, at any optimisation) gives the
// same bits.
inline double VAQuietNaNs(double x) { return x == x ? x : std::numeric_limits<double>::quiet_NaN(); }

// The clips below, written once for any lane type V with + - * /, VAAbs and VASignOf whose
// operations are those of double per lane (double itself and TVADoublePair), so that a stereo
// step gives each channel the bits of the scalar one.

// s (x^2 + a) / (1 + x^2 + 2a) with a = |0.596227 x| and s the sign of x (by its sign bit):
// SoftClip(1) = 0.5, and it approaches +-1 slowly.
template <class V>
V SoftClipLanes(V x) {
  const V a = VAAbs(0.596227 * x);
  const V s = VASignOf(x);
  const V square = x * x;
  return s * (square + a) / (1.0 + square + 2.0 * a);
}

// w P(|w|) / (|w| P(|w|) + 48) with w = 2u and P(t) = ((t + 6) t + 12) t + 24: slope 1 at 0,
// tending to +-1.
template <class V>
V TanhApproxLanes(V u) {
  const V w = 2.0 * u;
  const V t = VAAbs(w);
  const V polynomial = ((t + 6.0) * t + 12.0) * t + 24.0;
  return w * polynomial / (t * polynomial + 48.0);
}

// The clips of what the models' integrators store: +-4 (two-pole, vowel, Korg-35, Moog, comb)
// and +-2 (diode).
template <class V>
V Clip4Lanes(V x) {
  return 4.0 * TanhApproxLanes<V>(x / 4.0);
}
template <class V>
V Clip2Lanes(V x) {
  return 2.0 * TanhApproxLanes<V>(x / 2.0);
}

inline double SoftClip(double x) { return SoftClipLanes<double>(x); }
inline double TanhApprox(double u) { return TanhApproxLanes<double>(u); }
inline double Clip4(double x) { return Clip4Lanes<double>(x); }
inline double Clip2(double x) { return Clip2Lanes<double>(x); }

// The cutoff a model designs for: above fs 0.5 / 1.225 (about 0.408 fs) the upper limit,
// otherwise at least 20 Hz (a NaN cutoff too).
inline double LimitVACutoff(double cutoff, double sampleRate) {
  const double upper = sampleRate * 0.5 / 1.225;
  if (cutoff > upper) {
    return upper;
  }
  return cutoff >= 20.0 ? cutoff : 20.0;
}
