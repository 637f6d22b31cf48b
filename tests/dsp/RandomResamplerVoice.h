#pragma once

// A random voice for the render tests: a noise sample at full scale with the guard frames of a
// sample's own buffer (zeros) or of a slice (the master's frames), a position anywhere in it
// (whole, at one half, just below the table's first phase step, or any fraction), any positive
// step from a crawl to far longer than most loops, any loop inside the sample (of no length
// too), the loop entered or not, a ping-pong exit or not, and gains at rest or moving.

#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

enum class ERandomVoiceRamps { kAtRest, kMoving, kEither };

struct TRandomVoiceShape {
  int mFrames;
  bool mStereo;
  EResamplerLoopMode mLoopMode;
  bool mBackwards;
  // Oversampled: the step the voice holds, four times the step the kernel runs at, plus a
  // remainder the division drops.
  bool mOversample;
  ERandomVoiceRamps mRamps;
  // Only where a voice playing by the per-frame rules alone can be: not moving up below the
  // start of a Backward loop, nor below a ping-pong loop it is to leave. Only there do the
  // reach test and the per-frame rules agree.
  bool mWhereTheRulesAgree;
};

class TRandomResamplerVoice {
public:
  TRandomResamplerVoice(std::mt19937& random, const TRandomVoiceShape& shape) : mBuffer(shape.mFrames, 2) {
    const int frames = shape.mFrames;
    mBuffer.FillWithNoise(random(), 32768.0f);
    if (Pick(random, 2) == 0) {
      for (int c = 0; c < 2; ++c) {
        mBuffer.Data(c)[-1] = -32768.0f;
        mBuffer.Data(c)[frames] = 16384.0f;
        mBuffer.Data(c)[frames + 1] = 32768.0f;
      }
    }
    TResamplerState& s = mState;
    StartResamplerStateLikeAVoice(s, mBuffer, static_cast<float>(Pick(random, 101)) / 100.0f, PickStep(random));
    if (!shape.mStereo) {
      s.mNumChannels = 1;
      s.mpRight = nullptr;
    }
    s.mOversample = shape.mOversample;
    if (shape.mOversample) {
      s.mStep = 4 * s.mStep + static_cast<uint64_t>(Pick(random, 4));
    }
    s.mBackwards = shape.mBackwards;
    s.mLoopMode = shape.mLoopMode;
    auto start = static_cast<uint32_t>(Pick(random, frames + 1));
    auto end = Pick(random, 4) == 0 ? start : static_cast<uint32_t>(Pick(random, frames + 1));
    if (start > end) {
      std::swap(start, end);
    }
    s.mLoopStart = static_cast<int32_t>(start);
    s.mLoopEnd = end;
    s.mLoopEntered = Pick(random, 2) == 0;
    s.mExitLoopAtStart = Pick(random, 3) == 0;
    int lowest = 0;
    if (shape.mWhereTheRulesAgree && !shape.mBackwards &&
        (shape.mLoopMode == kResamplerLoopBackward || (shape.mLoopMode == kResamplerLoopPingPong && s.mExitLoopAtStart))) {
      lowest = std::min(s.mLoopStart + 1, frames - 1);
    }
    const uint32_t fractions[] = {0u, 0x80000000u, 1048575u, static_cast<uint32_t>(random())};
    s.mPosition = (static_cast<uint64_t>(lowest + Pick(random, frames - lowest)) << 32) | fractions[Pick(random, 4)];
    s.mVolume = 0.25f + static_cast<float>(Pick(random, 100)) / 100.0f;
    s.mPanGain.SetPanningImmediately(static_cast<float>(Pick(random, 101)) / 100.0f);
    if (shape.mRamps == ERandomVoiceRamps::kAtRest) {
      return;
    }
    if (shape.mRamps == ERandomVoiceRamps::kMoving || Pick(random, 2) == 0) {
      s.mFadeGain.SetImmediately(0.0f);
      s.mFadeGain.SetTarget(1.0f);
    }
    if (Pick(random, 2) == 0) {
      s.mReleaseGain.SetTarget(0.0f);
    }
    if (Pick(random, 2) == 0) {
      s.mPanGain.SetPanning(static_cast<float>(Pick(random, 101)) / 100.0f);
    }
    if (Pick(random, 2) == 0) {
      s.mLinearGain.SetTarget(0.5f, 1 + Pick(random, 40));
    }
    if (Pick(random, 2) == 0) {
      s.mLinearPanGain.SetPanning(0.8f, 1 + Pick(random, 40));
    }
  }

  TResamplerState& State() { return mState; }

  static int Pick(std::mt19937& random, int choices) { return static_cast<int>(random() % static_cast<unsigned>(choices)); }

private:
  static uint64_t PickStep(std::mt19937& random) {
    const double ratios[] = {1.0, 1.5, 0.5, 0.75, 0.013, 1.0594630943592953, 1.4983070768766815, 3.7, 16.25, 70.3};
    const double ratio = Pick(random, 3) == 0 ? 0.01 + Pick(random, 1000) / 100.0 : ratios[Pick(random, 10)];
    return static_cast<uint64_t>(ratio * static_cast<double>(kResamplerUnitStep));
  }

  TTestSampleBuffer mBuffer;
  TResamplerState mState;
};

// One point of the render tests' grid: a kernel, a loop mode, a direction, oversampled or not,
// from the table or exact.
struct TKernelAxes {
  ERenderVariant mVariant;
  EResamplerLoopMode mLoopMode;
  bool mBackwards;
  bool mOversample;
  bool mPrecise;
};

// Calls visit on every point of the grid, named in the trace, until it answers false.
template <class TVisit>
void VisitEveryKernelAxis(const TVisit& visit) {
  for (int variant = 0; variant < kRenderVariantCount; ++variant) {
    for (const EResamplerLoopMode mode :
         {kResamplerLoopOff, kResamplerLoopForward, kResamplerLoopBackward, kResamplerLoopPingPong}) {
      for (const bool backwards : {false, true}) {
        for (const bool oversample : {false, true}) {
          for (const bool precise : {false, true}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << ", loop " << mode << (backwards ? ", backwards" : "")
                                            << (oversample ? ", oversampled" : "") << (precise ? ", exact" : ""));
            if (!visit(TKernelAxes{static_cast<ERenderVariant>(variant), mode, backwards, oversample, precise})) {
              return;
            }
          }
        }
      }
    }
  }
}
