#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"

#include <cassert>
#include <cstdint>

// The sixteen render kernels are one body: a template over the interpolation family, the
// layout (mono reads mpLeft only and writes the one value times each gain) and the gain mode
// (ramped kernels take one ramp step and recompute the gains before every frame, or before
// every group of four frames when oversampled, so the ramps move once per output frame; static
// ones compute the gains once and leave the ramps alone), instantiated once more for mPrecise.
// Each call then runs one of two loops, chosen once, as is the oversampled form of each: the
// guarded run applies the per-frame position rules, the free run (a block that cannot reach a
// loop bound or the sample's end) only steps the position, in groups of four where the reads
// allow it. Every frame's value is the same whichever loop writes it.

namespace {

// The frames a sample voice's state may read: 0 .. mNumFrames - 1. A render that starts
// elsewhere (a voice that went on after its end) ends at once instead of reading outside the
// sample's buffer.
bool StartsInsideTheSample(const TResamplerState& state) { return PlayFrame(state.mPosition) < state.mNumFrames; }

// Where a frame is read: the integer frame, the phase row of its fraction, and the position.
struct TReadPoint {
  int32_t mFrame;
  uint32_t mRow;
  uint64_t mPosition;
};

TReadPoint ReadPointOf(uint64_t position) {
  return {SignedPlayFrame(position), static_cast<uint32_t>(position) >> kResamplerPhaseShift, position};
}

double ExactPosition(uint64_t position) { return static_cast<double>(position) * (1.0 / 4294967296.0); }

template <ERenderFamily Family, bool Precise>
float ReadChannel(const TResampler& resampler, const float* x, uint32_t numFrames, const TReadPoint& at) {
  const int32_t p = at.mFrame;
  if constexpr (Family == ERenderFamily::kNearest) {
    return x[p];
  } else if constexpr (Family == ERenderFamily::kLinear) {
    if constexpr (Precise) {
      return LinearInterpolateExact(x[p], x[p + 1], ExactPosition(at.mPosition));
    } else {
      return x[p] + (x[p + 1] - x[p]) * resampler.LinearTable()[at.mRow];
    }
  } else if constexpr (Family == ERenderFamily::kCubic) {
    if constexpr (Precise) {
      return CubicInterpolateExact(x[p - 1], x[p], x[p + 1], x[p + 2], ExactPosition(at.mPosition));
    } else {
      return resampler.CubicColumn(0)[at.mRow] * x[p - 1] + resampler.CubicColumn(1)[at.mRow] * x[p] +
             resampler.CubicColumn(2)[at.mRow] * x[p + 1] + resampler.CubicColumn(3)[at.mRow] * x[p + 2];
    }
  } else {
    if constexpr (Precise) {
      return SincInterpolateExact(x, static_cast<int>(numFrames), p, ExactPosition(at.mPosition));
    } else {
      const float* row = resampler.SincRow(static_cast<int>(at.mRow));
      float sum = 0.0f;
      if (IsDirectSincRead(p, numFrames)) {
        const float* first = x + (p - kSincCentreTap);
        for (int k = 0; k < kSincTaps; ++k) {
          sum += first[k] * row[k];
        }
      } else {
        const int64_t highest = static_cast<int64_t>(numFrames) + 1;
        for (int k = 0; k < kSincTaps; ++k) {
          int64_t index = static_cast<int64_t>(p) - kSincCentreTap + k;
          index = index < -1 ? -1 : (index > highest ? highest : index);
          sum += x[index] * row[k];
        }
      }
      return sum;
    }
  }
}

struct TFrameGains {
  float mLeft;
  float mRight;
};

TFrameGains GainsOf(const TResamplerState& s) {
  const float common = s.mVolume * s.mReleaseGain.mCurrent * s.mFadeGain.mCurrent * s.mLinearGain.mCurrent;
  return {s.mLeftGain * s.mPanGain.mLeftGain.mCurrent * s.mLinearPanGain.mLeftGain.mCurrent * common,
          s.mRightGain * s.mPanGain.mRightGain.mCurrent * s.mLinearPanGain.mRightGain.mCurrent * common};
}

void StepOnePole(TRampable<float>& ramp, float factor) {
  ramp.mCurrent = (ramp.mTarget - ramp.mCurrent) * ramp.mCoefficient * factor + ramp.mCurrent;
}

// One ramp step of every ramp of the state, at the ramp-rate factor the call read on entry.
void StepGainRamps(TResamplerState& s, float factor) {
  StepOnePole(s.mFadeGain, factor);
  StepOnePole(s.mReleaseGain, factor);
  StepOnePole(s.mPanGain.mLeftGain, factor);
  StepOnePole(s.mPanGain.mRightGain, factor);
  s.mLinearGain.Advance();
  s.mLinearPanGain.mLeftGain.Advance();
  s.mLinearPanGain.mRightGain.Advance();
}

// A ramped kernel steps its ramps before frame i of a call: before every frame, or before the
// first of each group of four when oversampled, so that the ramps move once per output frame.
template <bool Ramped, bool Oversampled>
void StepGainsBeforeFrame(TResamplerState& s, int i, float factor, TFrameGains& gains) {
  if constexpr (Ramped) {
    if (!Oversampled || (i & 3) == 0) {
      StepGainRamps(s, factor);
      gains = GainsOf(s);
    }
  }
}

// Frames written as one group: the free runs of the static None kernels, of the static Linear
// and Cubic kernels in table mode, of the Sinc kernels in table mode (whose sums run side by
// side) and of every oversampled kernel. Each value is the one the frame alone gives.
constexpr int kRenderGroup = 4;

template <ERenderFamily Family, bool Ramped, bool Precise, bool Oversampled>
constexpr bool kFreeRunsInGroups = Oversampled || (!Precise && Family == ERenderFamily::kSinc) ||
                                   (!Ramped && (Family == ERenderFamily::kNearest || !Precise));

// The four sinc sums of a group whose reads are all direct: each adds its 64 products in tap
// order, so every value is the one a frame alone gives, but the four chains of additions
// overlap.
template <bool Stereo>
void DirectSincSums(const TResampler& resampler, const float* leftData, const float* rightData,
                    const TReadPoint (&at)[kRenderGroup], float (&leftSums)[kRenderGroup],
                    float (&rightSums)[kRenderGroup]) {
  const float* rows[kRenderGroup];
  const float* leftFirst[kRenderGroup];
  const float* rightFirst[kRenderGroup];
  for (int j = 0; j < kRenderGroup; ++j) {
    rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
    leftFirst[j] = leftData + (at[j].mFrame - kSincCentreTap);
    rightFirst[j] = Stereo ? rightData + (at[j].mFrame - kSincCentreTap) : nullptr;
  }
  float l0 = 0.0f, l1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  for (int k = 0; k < kSincTaps; ++k) {
    l0 += leftFirst[0][k] * rows[0][k];
    l1 += leftFirst[1][k] * rows[1][k];
    l2 += leftFirst[2][k] * rows[2][k];
    l3 += leftFirst[3][k] * rows[3][k];
    if constexpr (Stereo) {
      r0 += rightFirst[0][k] * rows[0][k];
      r1 += rightFirst[1][k] * rows[1][k];
      r2 += rightFirst[2][k] * rows[2][k];
      r3 += rightFirst[3][k] * rows[3][k];
    }
  }
  leftSums[0] = l0;
  leftSums[1] = l1;
  leftSums[2] = l2;
  leftSums[3] = l3;
  rightSums[0] = r0;
  rightSums[1] = r1;
  rightSums[2] = r2;
  rightSums[3] = r3;
}

// The values of a group of four frames (the right ones only for stereo data).
template <ERenderFamily Family, bool Stereo, bool Precise>
void ReadGroup(const TResampler& resampler, const TResamplerState& s, const TReadPoint (&at)[kRenderGroup],
               float (&leftValues)[kRenderGroup], float (&rightValues)[kRenderGroup]) {
  if constexpr (Family == ERenderFamily::kSinc && !Precise) {
    bool direct = true;
    for (int j = 0; j < kRenderGroup; ++j) {
      direct = direct && IsDirectSincRead(at[j].mFrame, s.mNumFrames);
    }
    if (direct) {
      DirectSincSums<Stereo>(resampler, s.mpLeft, s.mpRight, at, leftValues, rightValues);
      return;
    }
  }
  for (int j = 0; j < kRenderGroup; ++j) {
    leftValues[j] = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at[j]);
    if constexpr (Stereo) {
      rightValues[j] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at[j]);
    }
  }
}

// One frame read at the point, times its gains, into left[i] and right[i].
template <ERenderFamily Family, bool Stereo, bool Precise>
void WriteFrame(const TResampler& resampler, const TResamplerState& s, const TReadPoint& at, const TFrameGains& gains,
                float* left, float* right, int i) {
  const float leftValue = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at);
  left[i] = leftValue * gains.mLeft;
  if constexpr (Stereo) {
    right[i] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at) * gains.mRight;
  } else {
    right[i] = leftValue * gains.mRight;
  }
}

// A block that cannot meet a loop bound or the sample's end: the position steps count times
// with no other test. Groups of four where the kernel has them, the rest frame by frame (a
// remainder only outside Render's oversampling frame, which always asks for whole groups).
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderFreeRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                  float factor) {
  TFrameGains gains = GainsOf(s);
  uint64_t position = s.mPosition;
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  if constexpr (kFreeRunsInGroups<Family, Ramped, Precise, Oversampled>) {
    for (; i + kRenderGroup <= count; i += kRenderGroup) {
      TReadPoint at[kRenderGroup];
      TFrameGains frameGains[kRenderGroup];
      for (int j = 0; j < kRenderGroup; ++j) {
        StepGainsBeforeFrame<Ramped, Oversampled>(s, j, factor, gains);
        frameGains[j] = gains;
        at[j] = ReadPointOf(position);
        position = backwards ? position - step : position + step;
      }
      float leftValues[kRenderGroup];
      float rightValues[kRenderGroup];
      ReadGroup<Family, Stereo, Precise>(resampler, s, at, leftValues, rightValues);
      for (int j = 0; j < kRenderGroup; ++j) {
        left[i + j] = leftValues[j] * frameGains[j].mLeft;
        right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * frameGains[j].mRight;
      }
    }
  }
  for (; i < count; ++i) {
    StepGainsBeforeFrame<Ramped, Oversampled>(s, i, factor, gains);
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(position), gains, left, right, i);
    position = backwards ? position - step : position + step;
  }
  s.mPosition = position;
  return count;
}

// A block that may meet a loop bound or the sample's end: after every frame the position moves
// by the rule of the loop mode the call began with; the end stops the run with the frame just
// written counted, inside a group of four as well.
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderGuardedRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                     float factor) {
  const EResamplerLoopMode modeOnEntry = s.mLoopMode;
  TFrameGains gains = GainsOf(s);
  for (int i = 0; i < count; ++i) {
    StepGainsBeforeFrame<Ramped, Oversampled>(s, i, factor, gains);
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(s.mPosition), gains, left, right, i);
    if (AdvancePlayPosition(s, modeOnEntry)) {
      s.mEndReached = true;
      return i + 1;
    }
  }
  return count;
}

// What the voice promises on entry: a positive step, and a loop inside the sample with its
// start not above its end (the voice clamps and orders both). The frame index lies inside the
// sample too; a render that starts elsewhere still ends at once without reading.
[[maybe_unused]] bool KeepsTheRenderInvariants(const TResamplerState& s) {
  const bool loopInside = !s.HasLoop() || (s.mLoopStart >= 0 && static_cast<uint32_t>(s.mLoopStart) <= s.mLoopEnd &&
                                           s.mLoopEnd <= s.mNumFrames);
  return static_cast<int64_t>(s.mStep) > 0 && loopInside;
}

template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise>
int RenderKernel(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count) {
  // Even a call of no frames marks a loop entered that the position already stands in.
  s.UpdateLoopEntered(count);
  s.mEndReached = false;
  if (count <= 0) {
    return 0;
  }
  assert(KeepsTheRenderInvariants(s) && "a positive step and a loop inside the sample");
  assert(StartsInsideTheSample(s) && "a render starts inside the sample");
  if (!StartsInsideTheSample(s)) {
    s.mEndReached = true;
    return 0;
  }
  // Read once: the engine may change it on another thread while voices render.
  const float factor = RampRateFactor();
  const bool crossing = s.WillCrossBoundary(count);
  if (s.mOversample) {
    return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor)
                    : RenderFreeRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor);
  }
  return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor)
                  : RenderFreeRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor);
}

using TRenderKernel = int (*)(const TResampler&, TResamplerState&, float*, float*, int);

template <bool Precise>
constexpr TRenderKernel kRenderKernels[kRenderVariantCount] = {
    RenderKernel<ERenderFamily::kSinc, true, true, Precise>,     RenderKernel<ERenderFamily::kSinc, false, true, Precise>,
    RenderKernel<ERenderFamily::kSinc, true, false, Precise>,    RenderKernel<ERenderFamily::kSinc, false, false, Precise>,
    RenderKernel<ERenderFamily::kCubic, true, true, Precise>,    RenderKernel<ERenderFamily::kCubic, false, true, Precise>,
    RenderKernel<ERenderFamily::kCubic, true, false, Precise>,   RenderKernel<ERenderFamily::kCubic, false, false, Precise>,
    RenderKernel<ERenderFamily::kLinear, true, true, Precise>,   RenderKernel<ERenderFamily::kLinear, false, true, Precise>,
    RenderKernel<ERenderFamily::kLinear, true, false, Precise>,  RenderKernel<ERenderFamily::kLinear, false, false, Precise>,
    RenderKernel<ERenderFamily::kNearest, true, true, false>,    RenderKernel<ERenderFamily::kNearest, false, true, false>,
    RenderKernel<ERenderFamily::kNearest, true, false, false>,   RenderKernel<ERenderFamily::kNearest, false, false, false>,
};

// The frames after the last rendered one that the decimator also consumes when a voice ends
// inside an oversampled render.
constexpr int kDecimatorTailFrames = 28;

}  // namespace

int TResampler::RenderWithVariant(ERenderVariant variant, TResamplerState& state, float* left, float* right,
                                  int count) const {
  const TRenderKernel kernel = mPrecise ? kRenderKernels<true>[static_cast<int>(variant)]
                                        : kRenderKernels<false>[static_cast<int>(variant)];
  return kernel(*this, state, left, right, count);
}

int TResampler::Render(TResamplerState& state, float* left, float* right, int frames) const {
  const ERenderVariant variant = ChooseRenderVariant(state);
  if (frames <= 0 || !state.mOversample) {
    return RenderWithVariant(variant, state, left, right, frames <= 0 ? 0 : frames);
  }
  const bool identical = state.HasIdenticalOutputs();
  const uint64_t step = state.mStep;
  state.mStep = RenderStep(state);
  const int rendered = 4 * frames;
  int n = RenderWithVariant(variant, state, left, right, rendered);
  if (state.mEndReached) {
    n = n + kDecimatorTailFrames < rendered ? n + kDecimatorTailFrames : rendered;
  }
  const int result = n / 4;
  if (identical) {
    state.mDecimator.ProcessMono(left, n);
    for (int i = 0; i < result; ++i) {
      right[i] = left[i];
    }
  } else {
    state.mDecimator.ProcessStereo(left, right, n);
  }
  state.mStep = step;
  return result;
}
