#pragma once

// A slow scalar resampler written straight from the rules, as the oracle of the render tests
// and the scalar baseline of the render benchmark: the per-frame position rules are applied
// after every frame (no reach test), the gains are computed for every frame, every sample read
// goes through the clamped index, and it reads the same interpolation table. Wherever the
// reach test says that no boundary can be met, the per-frame rules leave the position alone,
// so the fast kernels must agree with it bit for bit.

#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"

#include <cstdint>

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
      float sum = 0.0f;
      for (int k = 0; k < 64; ++k) {
        sum += Sample(s, x, int64_t{p} - 31 + k) * resampler.SincRow(static_cast<int>(row))[k];
      }
      return sum;
    }
  }
  return 0.0f;
}

inline void UpdateLoopEntered(TResamplerState& s, int n) {
  const bool looping = s.mLoopMode >= kResamplerLoopForward && s.mLoopMode <= kResamplerLoopPingPong;
  if (s.mLoopEntered || !looping) {
    return;
  }
  const uint64_t d = static_cast<uint64_t>(int64_t{n} * static_cast<int64_t>(s.mStep));
  const uint64_t from = s.mBackwards ? (d > s.mPosition ? s.mPosition : s.mPosition - d) : s.mPosition;
  const uint64_t to = s.mBackwards ? s.mPosition : s.mPosition + d;
  s.mLoopEntered = static_cast<uint32_t>(to >> 32) >= static_cast<uint32_t>(s.mLoopStart) &&
                   static_cast<uint32_t>(from >> 32) <= s.mLoopEnd;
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

// One kernel at the state's step (no oversampling frame).
inline int RenderKernel(const TResampler& resampler, ERenderVariant variant, TResamplerState& s, float* left,
                        float* right, int count) {
  s.mEndReached = false;
  if (count <= 0) {
    return 0;
  }
  if (static_cast<uint32_t>(s.mPosition >> 32) >= s.mNumFrames) {
    s.mEndReached = true;
    return 0;
  }
  UpdateLoopEntered(s, count);
  const EResamplerLoopMode mode = s.mLoopMode;
  const ERenderFamily family = RenderVariantFamily(variant);
  for (int i = 0; i < count; ++i) {
    if (IsRampedRenderVariant(variant) && (!s.mOversample || i % 4 == 0)) {
      StepRamps(s);
    }
    const float common = s.mVolume * s.mReleaseGain.mCurrent * s.mFadeGain.mCurrent * s.mLinearGain.mCurrent;
    const float leftGain = s.mLeftGain * s.mPanGain.mLeftGain.mCurrent * s.mLinearPanGain.mLeftGain.mCurrent * common;
    const float rightGain = s.mRightGain * s.mPanGain.mRightGain.mCurrent * s.mLinearPanGain.mRightGain.mCurrent * common;
    const float leftValue = Read(resampler, family, s, s.mpLeft);
    const float rightValue = IsStereoRenderVariant(variant) ? Read(resampler, family, s, s.mpRight) : leftValue;
    left[i] = leftValue * leftGain;
    right[i] = rightValue * rightGain;
    if (ApplyRule(s, mode)) {
      s.mEndReached = true;
      return i + 1;
    }
  }
  return count;
}

// Render with its oversampling frame, on the state's own decimator.
inline int Render(const TResampler& resampler, TResamplerState& s, float* left, float* right, int frames) {
  if (frames <= 0) {
    s.mEndReached = false;
    return 0;
  }
  const ERenderVariant variant = ChooseRenderVariant(s);
  if (!s.mOversample) {
    return RenderKernel(resampler, variant, s, left, right, frames);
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
