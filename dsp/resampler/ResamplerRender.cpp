#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/ExactInterpolation.h"
#include "dsp/resampler/PlayPositionRules.h"
#include "dsp/resampler/RenderGains.h"
#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "dsp/resampler/SincSumsAvx.h"
#include "base/vector/VectorDispatch.h"

#include <emmintrin.h>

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

// The direct sinc sums of the AVX kernels, one frame alone or eight or sixteen side by side, in
// the encodings the vector layer chose (SincSumsAvx.h). Every direct read of a render takes them
// when the layer runs its AVX kernels, so that a frame's value is the same whichever loop reads it.
struct TSincLaneSums {
  float (*mFrame)(const float* row, const float* first);
  void (*mMono)(const float* const* rows, const float* const* firsts, float* sums);
  void (*mStereo)(const float* const* rows, const float* const* leftFirsts, const float* const* rightFirsts,
                  float* leftSums, float* rightSums);
  void (*mStereoSixteen)(const float* const* rows, const float* left, const float* right, const int32_t* firsts,
                         float* leftSums, float* rightSums);
};
constexpr TSincLaneSums kSincLaneSumsAvx{SincSumAvx, SincSumsOfEightAvx, StereoSincSumsOfEightAvx,
                                         StereoSincSumsOfSixteenAvx};
constexpr TSincLaneSums kSincLaneSumsAvx512{SincSumAvx512, SincSumsOfEightAvx512, StereoSincSumsOfEightAvx512,
                                            StereoSincSumsOfSixteenAvx512};

// The lane sums of the vector layer's choice; none without the AVX kernels.
const TSincLaneSums* ChooseSincLaneSums() {
  if (UsesAvx512Kernels()) {
    return &kSincLaneSumsAvx512;
  }
  return UsesAvxKernels() ? &kSincLaneSumsAvx : nullptr;
}

// The per-frame and per-group reads are inlined into every kernel's loops: a call per group
// would cost as much as the cheap kernels' reads themselves.
template <ERenderFamily Family, bool Precise>
[[gnu::always_inline]] inline float ReadChannel(const TResampler& resampler, const float* x, uint32_t numFrames,
                                                const TReadPoint& at, const TSincLaneSums* lanes) {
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
        if (lanes != nullptr) {
          return lanes->mFrame(row, first);
        }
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

// Frames written as one group: the free runs of the None kernels, of the Linear, Cubic and Sinc
// kernels in table mode, and of every oversampled kernel. Each value is the one the frame alone
// gives. With the AVX kernels the direct sinc reads go in groups of eight first.
constexpr int kRenderGroup = 4;

template <ERenderFamily Family, bool Precise, bool Oversampled>
constexpr bool kFreeRunsInGroups = Oversampled || Family == ERenderFamily::kNearest || !Precise;

// The four sinc sums of a group whose reads are all direct: each adds its 64 products in tap
// order, so every value is the one a frame alone gives, but the four chains of additions
// overlap.
template <bool Stereo>
void DirectSincSums(const TResampler& resampler, const float* leftData, const float* rightData,
                    const TReadPoint* at, float* leftSums, float* rightSums) {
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
[[gnu::always_inline]] inline void ReadGroup(const TResampler& resampler, const TResamplerState& s, const TReadPoint* at,
                                             float* leftValues, float* rightValues, const TSincLaneSums* lanes) {
  if constexpr (Family == ERenderFamily::kSinc && !Precise) {
    bool direct = true;
    for (int j = 0; j < kRenderGroup; ++j) {
      direct = direct && IsDirectSincRead(at[j].mFrame, s.mNumFrames);
    }
    if (direct && lanes == nullptr) {
      DirectSincSums<Stereo>(resampler, s.mpLeft, s.mpRight, at, leftValues, rightValues);
      return;
    }
  }
  for (int j = 0; j < kRenderGroup; ++j) {
    leftValues[j] = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at[j], lanes);
    if constexpr (Stereo) {
      rightValues[j] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at[j], lanes);
    }
  }
}

// The sinc values of eight frames in table mode with the AVX kernels: side by side in the
// vector lanes when every read is direct, else as two groups of four.
template <bool Stereo>
void ReadSincEight(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes,
                   const TReadPoint* at, float* leftValues, float* rightValues) {
  bool direct = true;
  for (int j = 0; j < kSincLaneFrames; ++j) {
    direct = direct && IsDirectSincRead(at[j].mFrame, s.mNumFrames);
  }
  if (!direct) {
    for (int half = 0; half < kSincLaneFrames; half += kRenderGroup) {
      ReadGroup<ERenderFamily::kSinc, Stereo, false>(resampler, s, at + half, leftValues + half, rightValues + half,
                                                     &lanes);
    }
    return;
  }
  const float* rows[kSincLaneFrames];
  const float* leftFirsts[kSincLaneFrames];
  const float* rightFirsts[kSincLaneFrames];
  for (int j = 0; j < kSincLaneFrames; ++j) {
    rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
    leftFirsts[j] = s.mpLeft + (at[j].mFrame - kSincCentreTap);
    rightFirsts[j] = Stereo ? s.mpRight + (at[j].mFrame - kSincCentreTap) : nullptr;
  }
  if constexpr (Stereo) {
    lanes.mStereo(rows, leftFirsts, rightFirsts, leftValues, rightValues);
  } else {
    lanes.mMono(rows, leftFirsts, leftValues);
  }
}

// One frame read at the point, times its gains, into left[i] and right[i].
template <ERenderFamily Family, bool Stereo, bool Precise>
[[gnu::always_inline]] inline void WriteFrame(const TResampler& resampler, const TResamplerState& s, const TReadPoint& at,
                                              const TFrameGains& gains, float* left, float* right, int i,
                                              const TSincLaneSums* lanes) {
  const float leftValue = ReadChannel<Family, Precise>(resampler, s.mpLeft, s.mNumFrames, at, lanes);
  left[i] = leftValue * gains.mLeft;
  if constexpr (Stereo) {
    right[i] = ReadChannel<Family, Precise>(resampler, s.mpRight, s.mNumFrames, at, lanes) * gains.mRight;
  } else {
    right[i] = leftValue * gains.mRight;
  }
}

// Writes whole groups of N frames from frame i on, each read by readGroup(points, left values,
// right values) and times gainsAt(frame), stepping the position; returns the first frame left.
template <int N, bool Stereo, class TGainsAt, class TReadGroup>
int WriteFrameGroups(int i, int count, uint64_t& position, uint64_t step, bool backwards, float* left, float* right,
                     const TGainsAt& gainsAt, const TReadGroup& readGroup) {
  for (; i + N <= count; i += N) {
    TReadPoint at[N];
    for (int j = 0; j < N; ++j) {
      at[j] = ReadPointOf(position);
      position = backwards ? position - step : position + step;
    }
    float leftValues[N];
    float rightValues[N];
    readGroup(at, leftValues, rightValues);
    for (int j = 0; j < N; ++j) {
      const TFrameGains& gains = gainsAt(i + j);
      left[i + j] = leftValues[j] * gains.mLeft;
      right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
    }
  }
  return i;
}

// Writes whole groups of sixteen stereo frames in table mode with the AVX kernels from frame i
// on, each frame's value times gainsAt(frame), stepping the position; returns the first frame
// left. A group whose reads are all direct goes to the sixteen-frame lane sums; any other as
// ReadSincEight reads it.
template <class TGainsAt>
int WriteSincSixteens(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes, int i,
                      int count, uint64_t& position, float* left, float* right, const TGainsAt& gainsAt) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  for (; i + kSincWideFrames <= count; i += kSincWideFrames) {
    const float* rows[kSincWideFrames];
    int32_t firsts[kSincWideFrames];
    uint64_t next = position;
    bool direct = true;
    for (int j = 0; j < kSincWideFrames; ++j) {
      const TReadPoint at = ReadPointOf(next);
      direct = direct && IsDirectSincRead(at.mFrame, s.mNumFrames);
      rows[j] = resampler.SincRow(static_cast<int>(at.mRow));
      firsts[j] = at.mFrame - kSincCentreTap;
      next = backwards ? next - step : next + step;
    }
    float leftValues[kSincWideFrames];
    float rightValues[kSincWideFrames];
    if (direct) {
      lanes.mStereoSixteen(rows, s.mpLeft, s.mpRight, firsts, leftValues, rightValues);
    } else {
      TReadPoint at[kSincWideFrames];
      uint64_t p = position;
      for (int j = 0; j < kSincWideFrames; ++j) {
        at[j] = ReadPointOf(p);
        p = backwards ? p - step : p + step;
      }
      for (int half = 0; half < kSincWideFrames; half += kSincLaneFrames) {
        ReadSincEight<true>(resampler, s, lanes, at + half, leftValues + half, rightValues + half);
      }
    }
    position = next;
    for (int j = 0; j < kSincWideFrames; ++j) {
      const TFrameGains& gains = gainsAt(i + j);
      left[i + j] = leftValues[j] * gains.mLeft;
      right[i + j] = rightValues[j] * gains.mRight;
    }
  }
  return i;
}

// The position n steps on from position in the state's direction, in one multiplication: the
// position's arithmetic wraps as the steps' one by one would.
uint64_t StepsOn(const TResamplerState& s, uint64_t position, int n) {
  const uint64_t moved = static_cast<uint64_t>(n) * s.mStep;
  return s.mBackwards ? position - moved : position + moved;
}

// The read points of a tail group of N lanes from the position on, and the position after its
// first n frames, when every point is a direct read; false (and nothing moved) otherwise.
template <int N>
bool DirectTailPoints(const TResamplerState& s, uint64_t position, int n, TReadPoint* at, uint64_t& after) {
  uint64_t next = position;
  after = position;
  for (int j = 0; j < N; ++j) {
    at[j] = ReadPointOf(next);
    if (!IsDirectSincRead(at[j].mFrame, s.mNumFrames)) {
      return false;
    }
    next = s.mBackwards ? next - s.mStep : next + s.mStep;
  }
  after = StepsOn(s, position, n);
  return true;
}

// The sinc rows and first taps of a tail group of N lanes from the position on, and the
// position after its first n frames, when every point is a direct read, as DirectTailPoints
// answers: the frames of the points move one way, so the first and the last decide (where
// both are direct no position wrapped; a step too large for that test takes the points one
// by one). False (and nothing moved) otherwise.
template <int N>
bool DirectTailRows(const TResampler& resampler, const TResamplerState& s, uint64_t position, int n,
                    const float** rows, int32_t* firsts, uint64_t& after) {
  if (s.mStep >= (uint64_t{1} << 48)) {
    TReadPoint at[N];
    if (!DirectTailPoints<N>(s, position, n, at, after)) {
      return false;
    }
    for (int j = 0; j < N; ++j) {
      rows[j] = resampler.SincRow(static_cast<int>(at[j].mRow));
      firsts[j] = at[j].mFrame - kSincCentreTap;
    }
    return true;
  }
  const uint64_t span = static_cast<uint64_t>(N - 1) * s.mStep;
  const uint64_t last = s.mBackwards ? position - span : position + span;
  if (!IsDirectSincRead(SignedPlayFrame(position), s.mNumFrames) ||
      !IsDirectSincRead(SignedPlayFrame(last), s.mNumFrames)) {
    return false;
  }
  uint64_t next = position;
  for (int j = 0; j < N; ++j) {
    const TReadPoint at = ReadPointOf(next);
    rows[j] = resampler.SincRow(static_cast<int>(at.mRow));
    firsts[j] = at.mFrame - kSincCentreTap;
    next = s.mBackwards ? next - s.mStep : next + s.mStep;
  }
  after = StepsOn(s, position, n);
  return true;
}

// The last one to seven frames of a free run in one group of eight lanes, as long as all
// eight points, the ones after the run too, are direct reads: the lanes past the run are read
// but not written, and the position steps only for the frames written. Each written value is
// the one the frame alone gives, as in a whole group. Returns the first frame left (i itself
// when nothing was written).
template <bool Stereo, class TGainsAt>
int WriteSincTailInLanes(const TResampler& resampler, const TResamplerState& s, const TSincLaneSums& lanes, int i,
                         int count, uint64_t& position, float* left, float* right, const TGainsAt& gainsAt) {
  const int n = count - i;
  if (n <= 0 || n >= kSincLaneFrames) {
    return i;
  }
  TReadPoint at[kSincLaneFrames];
  uint64_t after = position;
  if (!DirectTailPoints<kSincLaneFrames>(s, position, n, at, after)) {
    return i;
  }
  position = after;
  float leftValues[kSincLaneFrames];
  float rightValues[kSincLaneFrames];
  ReadSincEight<Stereo>(resampler, s, lanes, at, leftValues, rightValues);
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(i + j);
    left[i + j] = leftValues[j] * gains.mLeft;
    right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
  }
  return count;
}

// Whether the read-ahead values stand at the position and were read as the run reads.
template <bool Stereo>
bool ReadAheadFits(const TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                   const TSincLaneSums& lanes, uint64_t position) {
  return ahead.mCount > 0 && ahead.mPosition == position && ahead.mStep == s.mStep &&
         ahead.mBackwards == s.mBackwards && ahead.mStereo == Stereo && ahead.mpLeft == s.mpLeft &&
         (!Stereo || ahead.mpRight == s.mpRight) && ahead.mNumFrames == s.mNumFrames &&
         ahead.mpTable == resampler.SincRow(0) && ahead.mpLanes == &lanes;
}

// The first frames of a free run from the values the run before read ahead, where they fit,
// as far as count; steps the position over them and returns the frames written.
template <bool Stereo, class TGainsAt>
int TakeReadAhead(TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                  const TSincLaneSums& lanes, int count, uint64_t& position, float* left, float* right,
                  const TGainsAt& gainsAt) {
  if (!ReadAheadFits<Stereo>(ahead, resampler, s, lanes, position)) {
    return 0;
  }
  const int n = count < ahead.mCount ? count : ahead.mCount;
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(j);
    const float leftValue = ahead.mLeft[ahead.mFirst + j];
    left[j] = leftValue * gains.mLeft;
    right[j] = (Stereo ? ahead.mRight[ahead.mFirst + j] : leftValue) * gains.mRight;
  }
  position = StepsOn(s, position, n);
  ahead.mFirst += n;
  ahead.mCount -= n;
  ahead.mPosition = position;
  return n;
}

// The last frames of a free run, fewer than a whole group of lanes (sixteen stereo, eight
// mono), in one such group as long as all its points, the ones after the run too, are direct
// reads: the values past the run are kept as the state's read-ahead for the run that goes on
// from there. Each written value is the one the frame alone gives. Returns the first frame
// left (i itself when nothing was written).
template <bool Stereo, class TGainsAt>
int WriteSincTailReadingAhead(TResamplerReadAhead& ahead, const TResampler& resampler, const TResamplerState& s,
                              const TSincLaneSums& lanes, int i, int count, uint64_t& position, float* left,
                              float* right, const TGainsAt& gainsAt) {
  constexpr int kGroup = Stereo ? kSincWideFrames : kSincLaneFrames;
  static_assert(kGroup <= TResamplerReadAhead::kMaxFrames);
  const int n = count - i;
  if (n <= 0 || n >= kGroup) {
    return i;
  }
  uint64_t after = position;
  float leftValues[kGroup];
  float rightValues[kGroup];
  if constexpr (Stereo) {
    const float* rows[kGroup];
    int32_t firsts[kGroup];
    if (!DirectTailRows<kGroup>(resampler, s, position, n, rows, firsts, after)) {
      return i;
    }
    lanes.mStereoSixteen(rows, s.mpLeft, s.mpRight, firsts, leftValues, rightValues);
  } else {
    TReadPoint at[kGroup];
    if (!DirectTailPoints<kGroup>(s, position, n, at, after)) {
      return i;
    }
    ReadSincEight<false>(resampler, s, lanes, at, leftValues, rightValues);
  }
  for (int j = 0; j < n; ++j) {
    const TFrameGains& gains = gainsAt(i + j);
    left[i + j] = leftValues[j] * gains.mLeft;
    right[i + j] = (Stereo ? rightValues[j] : leftValues[j]) * gains.mRight;
  }
  position = after;
  ahead.mPosition = after;
  ahead.mStep = s.mStep;
  ahead.mBackwards = s.mBackwards;
  ahead.mStereo = Stereo;
  ahead.mpLeft = s.mpLeft;
  ahead.mpRight = Stereo ? s.mpRight : nullptr;
  ahead.mNumFrames = s.mNumFrames;
  ahead.mpTable = resampler.SincRow(0);
  ahead.mpLanes = &lanes;
  ahead.mFirst = n;
  ahead.mCount = kGroup - n;
  for (int j = n; j < kGroup; ++j) {
    ahead.mLeft[j] = leftValues[j];
    ahead.mRight[j] = Stereo ? rightValues[j] : 0.0f;
  }
  return count;
}

// Reads count frames from the position on, stepping it count times with no other test, and
// writes each times gainsAt(frame): with the AVX sinc sums, first the values the run before
// read ahead, then groups of sixteen (stereo), the last frames in one more whose rest is read
// ahead for the next run, where its reads allow, else groups of eight (the last frames in one
// more where its reads allow); then groups of four where the kernel has them, the rest frame
// by frame. Returns the position after the last frame.
template <ERenderFamily Family, bool Stereo, bool Precise, bool Oversampled, class TGainsAt>
uint64_t ReadFreeFrames(const TResampler& resampler, const TResamplerState& s, TResamplerReadAhead& ahead,
                        uint64_t position, float* left, float* right, int count, const TSincLaneSums* lanes,
                        const TGainsAt& gainsAt) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  if constexpr (kFreeRunsInGroups<Family, Precise, Oversampled>) {
    if constexpr (Family == ERenderFamily::kSinc && !Precise) {
      if (lanes != nullptr) {
        // An oversampled run's length is a multiple of four: its tail groups go as they are.
        if constexpr (!Oversampled) {
          i = TakeReadAhead<Stereo>(ahead, resampler, s, *lanes, count, position, left, right, gainsAt);
        }
        if constexpr (Stereo) {
          i = WriteSincSixteens(resampler, s, *lanes, i, count, position, left, right, gainsAt);
          if constexpr (!Oversampled) {
            i = WriteSincTailReadingAhead<true>(ahead, resampler, s, *lanes, i, count, position, left, right, gainsAt);
          }
        }
        i = WriteFrameGroups<kSincLaneFrames, Stereo>(
            i, count, position, step, backwards, left, right, gainsAt,
            [&](const TReadPoint* at, float* leftValues, float* rightValues) {
              ReadSincEight<Stereo>(resampler, s, *lanes, at, leftValues, rightValues);
            });
        if constexpr (!Stereo && !Oversampled) {
          i = WriteSincTailReadingAhead<false>(ahead, resampler, s, *lanes, i, count, position, left, right, gainsAt);
        }
        i = WriteSincTailInLanes<Stereo>(resampler, s, *lanes, i, count, position, left, right, gainsAt);
      }
    }
    i = WriteFrameGroups<kRenderGroup, Stereo>(i, count, position, step, backwards, left, right, gainsAt,
                                               [&](const TReadPoint* at, float* leftValues, float* rightValues) {
                                                 ReadGroup<Family, Stereo, Precise>(resampler, s, at, leftValues,
                                                                                    rightValues, lanes);
                                               });
  }
  for (; i < count; ++i) {
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(position), gainsAt(i), left, right, i, lanes);
    position = backwards ? position - step : position + step;
  }
  return position;
}

// A ramped free run of the Nearest, Linear or Cubic kernels whose one-pole ramps rest from the
// start: groups of four frames read as the kernel's free run reads them, each group times the
// four frames' gains taken at once; the last frames one by one. Returns the position after the
// last frame.
template <ERenderFamily Family, bool Stereo, bool Precise, bool Oversampled>
uint64_t ReadFreeFramesInFours(const TResampler& resampler, const TResamplerState& s, uint64_t position, float* left,
                               float* right, int count, TLaneGainCurve<Oversampled>& curve) {
  const uint64_t step = s.mStep;
  const bool backwards = s.mBackwards;
  int i = 0;
  for (; i + kRenderGroup <= count; i += kRenderGroup) {
    TReadPoint at[kRenderGroup];
    for (int j = 0; j < kRenderGroup; ++j) {
      at[j] = ReadPointOf(position);
      position = backwards ? position - step : position + step;
    }
    alignas(16) float leftValues[kRenderGroup];
    alignas(16) float rightValues[kRenderGroup];
    ReadGroup<Family, Stereo, Precise>(resampler, s, at, leftValues, rightValues, nullptr);
    __m128 leftGains;
    __m128 rightGains;
    curve.NextFour(i, leftGains, rightGains);
    const __m128 leftValue = _mm_load_ps(leftValues);
    _mm_storeu_ps(left + i, _mm_mul_ps(leftValue, leftGains));
    _mm_storeu_ps(right + i, _mm_mul_ps(Stereo ? _mm_load_ps(rightValues) : leftValue, rightGains));
  }
  for (; i < count; ++i) {
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(position), curve.Next(i), left, right, i, nullptr);
    position = backwards ? position - step : position + step;
  }
  return position;
}

// A block that cannot meet a loop bound or the sample's end: the position steps count times
// with no other test. A ramped kernel computes the gains of each piece of kGainCurveFrames
// frames first and then reads the piece; where no linear ramp ends within the block, the
// Nearest, Linear and Cubic ones take four frames' gains at once while the one-pole ramps rest
// from the start, and otherwise the Nearest and Linear ones compute each frame's gains as the
// read loop reaches the frame; the Sinc and Cubic ones take the lane curve also where the
// linear ramps that end do so on the block's last step (a voice's glide to its next modulation
// tick). A static one reads with its one pair of gains.
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderFreeRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                  float factor, const TSincLaneSums* lanes) {
  if constexpr (Ramped) {
    const int steps = TLaneGainCurve<Oversampled>::StepsOf(count);
    const bool fits = TLaneGainCurve<Oversampled>::Fits(s, steps);
    // The Sinc and Cubic kernels' curves also land the linear ramps that end on the last step.
    constexpr bool kMayLand = Family == ERenderFamily::kSinc || Family == ERenderFamily::kCubic;
    if (fits || (kMayLand && TLaneGainCurve<Oversampled>::LandsAtTheLastStep(s, steps))) {
      TLaneGainCurve<Oversampled> curve(s, factor);
      if constexpr (Family != ERenderFamily::kSinc) {
        if (fits && curve.RestsFromTheStart()) {
          // While the one-pole ramps rest, each group of four reads takes its four gains at once.
          s.mPosition = ReadFreeFramesInFours<Family, Stereo, Precise, Oversampled>(resampler, s, s.mPosition, left,
                                                                                  right, count, curve);
          curve.StoreInto(s, steps);
          return count;
        }
      }
      if constexpr (Family == ERenderFamily::kNearest || Family == ERenderFamily::kLinear) {
        // Their reads leave the registers to the curve.
        s.mPosition = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
            resampler, s, s.mReadAhead, s.mPosition, left, right, count, lanes, [&curve](int i) { return curve.Next(i); });
      } else {
        // The first frame of the last step, where the landing ramps land; none when they fit.
        int landing = count;
        if (!fits) {
          curve.LandAtTheLastStep(s, steps);
          landing = Oversampled ? 4 * (steps - 1) : steps - 1;
        }
        TFrameGains gains[kGainCurveFrames];
        uint64_t position = s.mPosition;
        for (int done = 0; done < count;) {
          const int n = count - done < kGainCurveFrames ? count - done : kGainCurveFrames;
          // The piece's frames before the landing frame.
          const int before = landing - done < n ? (landing > done ? landing - done : 0) : n;
          if (curve.RestsFromTheStart()) {
            curve.NextFrames(done, before, gains);
          } else {
            for (int i = 0; i < before; ++i) {
              gains[i] = curve.Next(done + i);
            }
          }
          for (int i = before; i < n; ++i) {
            gains[i] = done + i == landing ? curve.template Next<true>(done + i) : curve.Next(done + i);
          }
          position = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
              resampler, s, s.mReadAhead, position, left + done, right + done, n, lanes,
              [&gains](int i) -> const TFrameGains& { return gains[i]; });
          done += n;
        }
        s.mPosition = position;
      }
      curve.StoreInto(s, steps);
      return count;
    }
    TFrameGains gains[kGainCurveFrames];
    uint64_t position = s.mPosition;
    for (int done = 0; done < count;) {
      const int n = count - done < kGainCurveFrames ? count - done : kGainCurveFrames;
      ComputeGainCurves<Oversampled>(s, factor, n, gains);
      position = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
          resampler, s, s.mReadAhead, position, left + done, right + done, n, lanes,
          [&gains](int i) -> const TFrameGains& { return gains[i]; });
      done += n;
    }
    s.mPosition = position;
  } else {
    const TFrameGains gains = GainsOf(s);
    s.mPosition = ReadFreeFrames<Family, Stereo, Precise, Oversampled>(
        resampler, s, s.mReadAhead, s.mPosition, left, right, count, lanes, [&gains](int) -> const TFrameGains& { return gains; });
  }
  return count;
}

// A block that may meet a loop bound or the sample's end: after every frame the position moves
// by the rule of the loop mode the call began with; the end stops the run with the frame just
// written counted, inside a group of four as well.
template <ERenderFamily Family, bool Stereo, bool Ramped, bool Precise, bool Oversampled>
int RenderGuardedRun(const TResampler& resampler, TResamplerState& s, float* left, float* right, int count,
                     float factor, const TSincLaneSums* lanes) {
  const EResamplerLoopMode modeOnEntry = s.mLoopMode;
  TFrameGains gains = GainsOf(s);
  for (int i = 0; i < count; ++i) {
    StepGainsBeforeFrame<Ramped, Oversampled>(s, i, factor, gains);
    WriteFrame<Family, Stereo, Precise>(resampler, s, ReadPointOf(s.mPosition), gains, left, right, i, lanes);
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
  const TSincLaneSums* lanes = ChooseSincLaneSums();
  if (s.mOversample) {
    return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor, lanes)
                    : RenderFreeRun<Family, Stereo, Ramped, Precise, true>(resampler, s, left, right, count, factor, lanes);
  }
  return crossing ? RenderGuardedRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor, lanes)
                  : RenderFreeRun<Family, Stereo, Ramped, Precise, false>(resampler, s, left, right, count, factor, lanes);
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
