#pragma once

// Two slow scalar resamplers written straight from the rules, sharing the loop rules, the
// loop-entered update and the ramp steps:
//
// - RenderKernel, the oracle of the bit-for-bit render tests and the scalar baseline of the
//   render benchmark: it applies the per-frame position rules after every frame (no reach
//   test), computes the gains for every frame, reads every frame through the clamped index and
//   reads the same interpolation table and exact interpolators as the kernels (and, for a sinc
//   read that needs no guard frame, the AVX kernels' order of the sum on their paths). Wherever the
//   reach test says that no boundary can be met, the per-frame rules leave the position alone,
//   so the fast kernels must agree with it bit for bit.
// - ModelRenderKernel, a double-precision model: the reach test and the free run as the
//   kernels have them, but every read and gain in double, with weights from the formulas (its
//   own double table of the windowed sinc at the 4096 phases, the Catmull-Rom and linear
//   weights at the phase or at the exact fraction) in place of the resampler's float table.
//   Counts, positions, flags and ramps come out exactly as the kernels', values within the
//   rounding of single precision.

#include "base/vector/VectorDispatch.h"
#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "dsp/resampler/SincSumsAvx.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ResamplerReference {

inline int32_t FrameOf(uint64_t position) { return static_cast<int32_t>(position >> 32); }
inline void ReplaceFrame(uint64_t& position, int64_t frame) {
  position = (static_cast<uint64_t>(static_cast<uint32_t>(frame)) << 32) | (position & 0xFFFFFFFFu);
}

inline float Sample(const TResamplerState& s, const float* x, int64_t index) {
  const int64_t highest = static_cast<int64_t>(s.mNumFrames) + 1;
  return x[index < -1 ? -1 : (index > highest ? highest : index)];
}

inline float Read(const TResampler& resampler, ERenderFamily family, const TResamplerState& s, const float* x) {
  const int32_t p = FrameOf(s.mPosition);
  const uint32_t row = static_cast<uint32_t>(s.mPosition) >> 20;
  const double exact = static_cast<double>(s.mPosition) / 4294967296.0;
  switch (family) {
    case ERenderFamily::kNearest:
      return Sample(s, x, p);
    case ERenderFamily::kLinear: {
      const float x0 = Sample(s, x, p);
      const float x1 = Sample(s, x, int64_t{p} + 1);
      return resampler.mPrecise ? LinearInterpolateExact(x0, x1, exact) : x0 + (x1 - x0) * resampler.LinearTable()[row];
    }
    case ERenderFamily::kCubic: {
      const float xm1 = Sample(s, x, int64_t{p} - 1);
      const float x0 = Sample(s, x, p);
      const float x1 = Sample(s, x, int64_t{p} + 1);
      const float x2 = Sample(s, x, int64_t{p} + 2);
      if (resampler.mPrecise) {
        return CubicInterpolateExact(xm1, x0, x1, x2, exact);
      }
      return resampler.CubicColumn(0)[row] * xm1 + resampler.CubicColumn(1)[row] * x0 +
             resampler.CubicColumn(2)[row] * x1 + resampler.CubicColumn(3)[row] * x2;
    }
    case ERenderFamily::kSinc: {
      if (resampler.mPrecise) {
        return SincInterpolateExact(x, static_cast<int>(s.mNumFrames), p, exact);
      }
      // With the AVX kernels a read that needs no guard frame sums in their lane order.
      if (UsesAvxKernels() && IsDirectSincRead(p, s.mNumFrames)) {
        return SincSumInLaneOrder(resampler.SincRow(static_cast<int>(row)), x + (int64_t{p} - 31));
      }
      float sum = 0.0f;
      for (int k = 0; k < 64; ++k) {
        sum += Sample(s, x, int64_t{p} - 31 + k) * resampler.SincRow(static_cast<int>(row))[k];
      }
      return sum;
    }
  }
  return 0.0f;
}

// h(t) = sin(pi t) / (pi t) * cos^2(pi t / 64), h(0) = 1, in double.
inline double ModelWindowedSinc(double t) {
  if (t == 0.0) {
    return 1.0;
  }
  const double window = std::cos(std::numbers::pi * t / 64.0);
  return std::sin(std::numbers::pi * t) / (std::numbers::pi * t) * window * window;
}

// The model's own sinc weights at the 4096 phases, tap k of phase r at r / 4096 - (k - 31).
inline const std::vector<double>& ModelSincTable() {
  static const std::vector<double> table = [] {
    std::vector<double> weights(4096 * 64);
    for (int r = 0; r < 4096; ++r) {
      for (int k = 0; k < 64; ++k) {
        weights[static_cast<std::size_t>(r * 64 + k)] = ModelWindowedSinc(r / 4096.0 - (k - 31));
      }
    }
    return weights;
  }();
  return table;
}

// One channel's value at the position in double: at the phase r / 4096 of the top 12 bits of
// the fraction in table mode, at the whole fraction in exact mode.
inline double ModelRead(bool exact, ERenderFamily family, const TResamplerState& s, const float* x) {
  const int32_t p = FrameOf(s.mPosition);
  const uint32_t fraction = static_cast<uint32_t>(s.mPosition);
  const uint32_t row = fraction >> 20;
  const double a = exact ? fraction / 4294967296.0 : row / 4096.0;
  const auto at = [&](int64_t offset) { return static_cast<double>(Sample(s, x, int64_t{p} + offset)); };
  switch (family) {
    case ERenderFamily::kNearest:
      return at(0);
    case ERenderFamily::kLinear:
      return at(0) + a * (at(1) - at(0));
    case ERenderFamily::kCubic: {
      const double a2 = a * a;
      const double a3 = a2 * a;
      return (a2 - a3 / 2 - a / 2) * at(-1) + (1.5 * a3 - 2.5 * a2 + 1) * at(0) + (2 * a2 - 1.5 * a3 + a / 2) * at(1) +
             (a3 / 2 - a2 / 2) * at(2);
    }
    case ERenderFamily::kSinc: {
      double sum = 0.0;
      for (int k = 0; k < 64; ++k) {
        const double weight = exact ? ModelWindowedSinc(a - (k - 31)) : ModelSincTable()[row * 64 + static_cast<std::size_t>(k)];
        sum += at(k - 31) * weight;
      }
      return sum;
    }
  }
  return 0.0;
}

inline void UpdateLoopEntered(TResamplerState& s, int n) {
  const bool looping = s.mLoopMode >= kResamplerLoopForward && s.mLoopMode <= kResamplerLoopPingPong;
  if (s.mLoopEntered || !looping) {
    return;
  }
  const uint64_t d = static_cast<uint64_t>(int64_t{n < 0 ? 0 : n} * static_cast<int64_t>(s.mStep));
  const uint64_t from = s.mBackwards ? (d > s.mPosition ? s.mPosition : s.mPosition - d) : s.mPosition;
  const uint64_t to = s.mBackwards ? s.mPosition : s.mPosition + d;
  s.mLoopEntered = static_cast<uint32_t>(to >> 32) >= static_cast<uint32_t>(s.mLoopStart) &&
                   static_cast<uint32_t>(from >> 32) <= s.mLoopEnd;
}

// Whether n steps from the position may meet a point where a loop or end rule acts: moving
// down, frame 0 or (with a loop) the loop start; moving up, the loop end or (without a loop)
// the frame count.
inline bool MayMeetARule(const TResamplerState& s, int n) {
  const bool looping = s.mLoopMode >= kResamplerLoopForward && s.mLoopMode <= kResamplerLoopPingPong;
  const uint64_t d = static_cast<uint64_t>(int64_t{n} * static_cast<int64_t>(s.mStep));
  if (s.mBackwards) {
    const int32_t reached = FrameOf(s.mPosition - d);
    return reached < 0 || (looping && reached <= s.mLoopStart);
  }
  const auto reached = static_cast<uint32_t>((s.mPosition + d) >> 32);
  return reached >= (looping ? s.mLoopEnd : s.mNumFrames);
}

// The rule of the loop mode after one written frame; true for the end.
inline bool ApplyRule(TResamplerState& s, EResamplerLoopMode mode) {
  const auto move = [&s] { s.mPosition = s.mBackwards ? s.mPosition - s.mStep : s.mPosition + s.mStep; };
  const auto ip = [&s] { return FrameOf(s.mPosition); };
  const auto unsignedIp = [&s] { return static_cast<uint32_t>(s.mPosition >> 32); };
  if (mode == kResamplerLoopPingPong && s.mLoopMode == kResamplerLoopOff) {
    mode = kResamplerLoopOff;
  }
  switch (mode) {
    case kResamplerLoopForward:
      if (s.mBackwards) {
        const uint64_t before = s.mPosition;
        move();
        if (!s.mLoopEntered) {
          return ip() < 0;
        }
        if (ip() <= s.mLoopStart || ip() < 0) {
          s.mBackwards = false;
          if (ip() < 0) {
            s.mPosition = before;
          }
        }
        return false;
      }
      move();
      if (unsignedIp() >= s.mLoopEnd) {
        uint32_t wrapped = unsignedIp() + static_cast<uint32_t>(s.mLoopStart) - s.mLoopEnd;
        if (wrapped >= s.mLoopEnd) wrapped = s.mLoopEnd - 1;
        if (wrapped >= s.mNumFrames) wrapped = s.mNumFrames - 1;
        if (static_cast<int32_t>(wrapped) < 0) wrapped = 0;
        ReplaceFrame(s.mPosition, wrapped);
      }
      return false;
    case kResamplerLoopBackward:
      move();
      if (ip() < s.mLoopStart || ip() < 0) {
        if (!s.mLoopEntered) {
          return ip() < 0;
        }
        uint32_t wrapped = unsignedIp() + s.mLoopEnd - static_cast<uint32_t>(s.mLoopStart);
        if (static_cast<int32_t>(wrapped) < s.mLoopStart || static_cast<int32_t>(wrapped) < 0) {
          wrapped = static_cast<uint32_t>(s.mLoopStart);
        }
        // The mended end: a loop of no length at the sample's end stays on its last frame.
        if (wrapped >= s.mNumFrames) wrapped = s.mNumFrames - 1;
        ReplaceFrame(s.mPosition, wrapped);
        s.mBackwards = true;
      } else if (unsignedIp() >= s.mLoopEnd) {
        if (unsignedIp() >= s.mNumFrames) ReplaceFrame(s.mPosition, s.mNumFrames - 1);
        s.mBackwards = true;
      }
      return false;
    case kResamplerLoopPingPong:
      move();
      if (ip() <= s.mLoopStart || ip() < 0) {
        // The mended start: a loop of no length at the sample's end stays on its last frame.
        if (ip() >= 0 && unsignedIp() >= s.mNumFrames) ReplaceFrame(s.mPosition, s.mNumFrames - 1);
        if (s.mLoopEntered) {
          if (ip() < 0) ReplaceFrame(s.mPosition, 0);
          if (s.mExitLoopAtStart) s.mLoopMode = kResamplerLoopOff;
          s.mBackwards = false;
        } else if (ip() < 0) {
          ReplaceFrame(s.mPosition, 0);
          return true;
        }
      } else if (unsignedIp() > s.mLoopEnd) {
        if (unsignedIp() >= s.mNumFrames) ReplaceFrame(s.mPosition, s.mNumFrames - 1);
        s.mBackwards = true;
      } else if (unsignedIp() >= s.mNumFrames) {
        s.mBackwards = true;
        ReplaceFrame(s.mPosition, s.mNumFrames - 1);
      }
      return false;
    default:
      move();
      return s.mBackwards ? ip() < 0 : unsignedIp() >= s.mNumFrames;
  }
}

inline void StepRamps(TResamplerState& s) {
  s.mFadeGain.Advance();
  s.mReleaseGain.Advance();
  s.mPanGain.mLeftGain.Advance();
  s.mPanGain.mRightGain.Advance();
  s.mLinearGain.Advance();
  s.mLinearPanGain.mLeftGain.Advance();
  s.mLinearPanGain.mRightGain.Advance();
}

// The frame loop of both resamplers in TValue's precision, with read(state, channel) giving a
// channel's value at the position. With the reach test a block that cannot meet a rule only
// steps the position; without it every frame applies the rule.
template <class TValue, class TReadChannel>
int RenderFrames(ERenderVariant variant, TResamplerState& s, TValue* left, TValue* right, int count, bool withReachTest,
                 const TReadChannel& read) {
  s.mEndReached = false;
  UpdateLoopEntered(s, count);
  if (count <= 0) {
    return 0;
  }
  if (static_cast<uint32_t>(s.mPosition >> 32) >= s.mNumFrames) {
    s.mEndReached = true;
    return 0;
  }
  const bool guarded = !withReachTest || MayMeetARule(s, count);
  const EResamplerLoopMode mode = s.mLoopMode;
  for (int i = 0; i < count; ++i) {
    if (IsRampedRenderVariant(variant) && (!s.mOversample || i % 4 == 0)) {
      StepRamps(s);
    }
    const TValue common = TValue(s.mVolume) * s.mReleaseGain.mCurrent * s.mFadeGain.mCurrent * s.mLinearGain.mCurrent;
    const TValue leftGain = TValue(s.mLeftGain) * s.mPanGain.mLeftGain.mCurrent * s.mLinearPanGain.mLeftGain.mCurrent * common;
    const TValue rightGain =
        TValue(s.mRightGain) * s.mPanGain.mRightGain.mCurrent * s.mLinearPanGain.mRightGain.mCurrent * common;
    const TValue leftValue = read(s, s.mpLeft);
    const TValue rightValue = IsStereoRenderVariant(variant) ? read(s, s.mpRight) : leftValue;
    left[i] = leftValue * leftGain;
    right[i] = rightValue * rightGain;
    if (!guarded) {
      s.mPosition = s.mBackwards ? s.mPosition - s.mStep : s.mPosition + s.mStep;
    } else if (ApplyRule(s, mode)) {
      s.mEndReached = true;
      return i + 1;
    }
  }
  return count;
}

// One kernel at the state's step (no oversampling frame), bit for bit.
inline int RenderKernel(const TResampler& resampler, ERenderVariant variant, TResamplerState& s, float* left,
                        float* right, int count) {
  const ERenderFamily family = RenderVariantFamily(variant);
  return RenderFrames<float>(variant, s, left, right, count, false,
                             [&](const TResamplerState& state, const float* x) { return Read(resampler, family, state, x); });
}

// One kernel at the state's step in the double-precision model, exact or from the phases.
inline int ModelRenderKernel(bool exact, ERenderVariant variant, TResamplerState& s, double* left, double* right,
                             int count) {
  const ERenderFamily family = RenderVariantFamily(variant);
  return RenderFrames<double>(variant, s, left, right, count, true, [&](const TResamplerState& state, const float* x) {
    return ModelRead(exact, family, state, x);
  });
}

// Render with its oversampling frame, on the state's own decimator.
inline int Render(const TResampler& resampler, TResamplerState& s, float* left, float* right, int frames) {
  const ERenderVariant variant = ChooseRenderVariant(s);
  if (frames <= 0 || !s.mOversample) {
    return RenderKernel(resampler, variant, s, left, right, frames <= 0 ? 0 : frames);
  }
  const bool identical = s.HasIdenticalOutputs();
  const uint64_t step = s.mStep;
  s.mStep = static_cast<uint64_t>(static_cast<int64_t>(step) / 4);
  int n = RenderKernel(resampler, variant, s, left, right, 4 * frames);
  if (s.mEndReached) {
    n = n + 28 < 4 * frames ? n + 28 : 4 * frames;
  }
  if (identical) {
    s.mDecimator.ProcessMono(left, n);
    for (int i = 0; i < n / 4; ++i) {
      right[i] = left[i];
    }
  } else {
    s.mDecimator.ProcessStereo(left, right, n);
  }
  s.mStep = step;
  return n / 4;
}

}  // namespace ResamplerReference
