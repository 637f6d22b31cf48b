#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"

#include <cstdint>

// The sixteen render kernels are one body: a template over the interpolation family, the
// layout (mono reads mpLeft only and writes the one value times each gain) and the gain mode
// (ramped kernels take one ramp step and recompute the gains per output frame, or per group
// of four frames when oversampled; static ones compute the gains once), instantiated once
// more for mPrecise, and once more for whether the block may cross a boundary: only then are
// the per-frame position rules applied, otherwise the position just steps.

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

// One ramp step of every ramp of the state.
void StepGainRamps(TResamplerState& s, float factor) {
  StepOnePole(s.mFadeGain, factor);
  StepOnePole(s.mReleaseGain, factor);
  StepOnePole(s.mPanGain.mLeftGain, factor);
  StepOnePole(s.mPanGain.mRightGain, factor);
  s.mLinearGain.Advance();
  s.mLinearPanGain.mLeftGain.Advance();
  s.mLinearPanGain.mRightGain.Advance();
}

// Frames whose sinc sums run side by side: each sum still adds its 64 products in tap order,
// so every value is the one a frame alone gives, but the four chains of additions overlap.
constexpr int kSincBatch = 4;

template <bool Stereo>
void DirectSincSums(const TResampler& resampler, const float* leftData, const float* rightData,
                    const TReadPoint (&at)[kSincBatch], float (&leftSums)[kSincBatch], float (&rightSums)[kSincBatch]) {
  const float* rows[kSincBatch];
  const float* leftFirst[kSincBatch];
  const float* rightFirst[kSincBatch];
  for (int j = 0; j < kSincBatch; ++j) {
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

template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Crossing>
int RenderFrames(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count) {
  const float* const leftData = s.mpLeft;
  const float* const rightData = s.mpRight;
  const uint32_t numFrames = s.mNumFrames;
  const EResamplerLoopMode modeOnEntry = s.mLoopMode;
  const float factor = RampRateFactor();
  // Ramps step once per output frame: per 4 rendered frames when oversampled.
  const int rampMask = s.mOversample ? 3 : 0;
  TFrameGains gains = GainsOf(s);
  uint64_t position = s.mPosition;
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  if constexpr (Family == ERenderFamily::kSinc && !Precise && !Crossing) {
    for (; i + kSincBatch <= count; i += kSincBatch) {
      TReadPoint at[kSincBatch];
      TFrameGains frameGains[kSincBatch];
      bool direct = true;
      for (int j = 0; j < kSincBatch; ++j) {
        if constexpr (Ramped) {
          if (((i + j) & rampMask) == 0) {
            StepGainRamps(s, factor);
            gains = GainsOf(s);
          }
        }
        frameGains[j] = gains;
        at[j] = ReadPointOf(position);
        direct = direct && IsDirectSincRead(at[j].mFrame, numFrames);
        position = backwards ? position - step : position + step;
      }
      float leftValues[kSincBatch];
      float rightValues[kSincBatch];
      if (direct) {
        DirectSincSums<Stereo>(resampler, leftData, rightData, at, leftValues, rightValues);
      } else {
        for (int j = 0; j < kSincBatch; ++j) {
          leftValues[j] = ReadChannel<Family, Precise>(resampler, leftData, numFrames, at[j]);
          rightValues[j] = Stereo ? ReadChannel<Family, Precise>(resampler, rightData, numFrames, at[j]) : 0.0f;
        }
      }
      for (int j = 0; j < kSincBatch; ++j) {
        left[i + j] = leftValues[j] * frameGains[j].mLeft;
        right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * frameGains[j].mRight;
      }
    }
  }
  for (; i < count; ++i) {
    if constexpr (Ramped) {
      if ((i & rampMask) == 0) {
        StepGainRamps(s, factor);
        gains = GainsOf(s);
      }
    }
    const TReadPoint at = ReadPointOf(Crossing ? s.mPosition : position);
    const float leftValue = ReadChannel<Family, Precise>(resampler, leftData, numFrames, at);
    if constexpr (Stereo) {
      left[i] = leftValue * gains.mLeft;
      right[i] = ReadChannel<Family, Precise>(resampler, rightData, numFrames, at) * gains.mRight;
    } else {
      left[i] = leftValue * gains.mLeft;
      right[i] = leftValue * gains.mRight;
    }
    if constexpr (Crossing) {
      if (AdvancePlayPosition(s, modeOnEntry)) {
        s.mEndReached = true;
        return i + 1;
      }
    } else {
      position = backwards ? position - step : position + step;
    }
  }
  if constexpr (!Crossing) {
    s.mPosition = position;
  }
  return count;
}

template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise>
int RenderKernel(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count) {
  s.mEndReached = false;
  if (count <= 0) {
    return 0;
  }
  if (!StartsInsideTheSample(s)) {
    s.mEndReached = true;
    return 0;
  }
  s.UpdateLoopEntered(count);
  if (s.WillCrossBoundary(count)) {
    return RenderFrames<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count);
  }
  return RenderFrames<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count);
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
  if (frames <= 0) {
    state.mEndReached = false;
    return 0;
  }
  const ERenderVariant variant = ChooseRenderVariant(state);
  if (!state.mOversample) {
    return RenderWithVariant(variant, state, left, right, frames);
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
