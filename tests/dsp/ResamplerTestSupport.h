#pragma once

// Sample channels and voice states as the instrument's sample voices hand them to the
// resampler: each channel is allocated zero-filled with frames + 3 floats and its data starts
// one float in, so frame -1 and frames `frames` and `frames` + 1 exist and hold zeros.

#include "base/core/Ptr.h"
#include "base/vector/VectorDispatch.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

class TTestSampleBuffer {
public:
  TTestSampleBuffer(int frames, int channels) : mFrames(frames) {
    for (int c = 0; c < channels; ++c) {
      mChannels.emplace_back(static_cast<std::size_t>(frames) + 3, 0.0f);
    }
  }

  int Frames() const { return mFrames; }
  int Channels() const { return static_cast<int>(mChannels.size()); }
  // The data of a channel: index -1 .. frames + 1 readable.
  float* Data(int channel) { return mChannels[static_cast<std::size_t>(channel)].data() + 1; }

  // Fills frames 0 .. frames - 1 of every channel with independent noise of the given peak
  // (the guard frames stay 0).
  void FillWithNoise(unsigned seed, float peak) {
    for (int c = 0; c < Channels(); ++c) {
      const std::vector<float> noise = MakeNoiseSignal(seed + static_cast<unsigned>(c), static_cast<std::size_t>(mFrames), peak);
      std::copy(noise.begin(), noise.end(), Data(c));
    }
  }

private:
  int mFrames;
  std::vector<std::vector<float>> mChannels;
};

// What a sample voice writes into its state when a note starts, for a sample panned to pan
// (0 .. 1) and played at step (32.32) from frame 0.
inline void StartResamplerStateLikeAVoice(TResamplerState& state, TTestSampleBuffer& buffer, float pan,
                                          uint64_t step) {
  state.Reset();
  state.mNumChannels = static_cast<uint32_t>(buffer.Channels());
  state.mNumFrames = static_cast<uint32_t>(buffer.Frames());
  state.mpLeft = buffer.Data(0);
  state.mpRight = buffer.Channels() == 2 ? buffer.Data(1) : nullptr;
  state.mVolume = 1.0f;
  state.mLeftGain = std::sqrt(1.0f - pan) / 0.70710677f;
  state.mRightGain = std::sqrt(pan) / 0.70710677f;
  state.mStep = step;
}

// A resampler as the engine mixer makes one (its table takes a moment to fill: one per test).
inline TPtr<TResampler> MakeTestResampler() { return TPtr<TResampler>(new TResampler()); }

// Switches the resampler's exact interpolation for the scope (off again afterwards, as built).
class TScopedPreciseResampler {
public:
  TScopedPreciseResampler(TResampler& resampler, bool precise) : mResampler(resampler) { mResampler.mPrecise = precise; }
  ~TScopedPreciseResampler() { mResampler.mPrecise = false; }
  TScopedPreciseResampler(const TScopedPreciseResampler&) = delete;
  TScopedPreciseResampler& operator=(const TScopedPreciseResampler&) = delete;

private:
  TResampler& mResampler;
};

// The vector layer's implementation forced for the scope through its environment switch
// ("sse2", "avx" or "avx512", VectorDispatch.h) and the layer initialised again; afterwards the switch
// as it was, and the layer initialised from it.
class TScopedVectorImplementation {
public:
  explicit TScopedVectorImplementation(const char* name) {
    if (const char* previous = std::getenv(kVariable)) {
      mPrevious = previous;
      mHadPrevious = true;
    }
    setenv(kVariable, name, 1);
    InitialiseVectorDispatch();
  }
  ~TScopedVectorImplementation() {
    if (mHadPrevious) {
      setenv(kVariable, mPrevious.c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
    InitialiseVectorDispatch();
  }
  TScopedVectorImplementation(const TScopedVectorImplementation&) = delete;
  TScopedVectorImplementation& operator=(const TScopedVectorImplementation&) = delete;

private:
  static constexpr const char* kVariable = "LUMBO_VECTOR_IMPLEMENTATION";
  std::string mPrevious;
  bool mHadPrevious = false;
};

// A test run once on each path of the vector layer: the plain loops ("sse2"), the AVX kernels
// in AVX encodings ("avx", skipped where the processor has no AVX) and in AVX-512 encodings
// ("avx512", skipped where the processor has no AVX-512).
class TVectorPathTest : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    mImplementation.emplace(GetParam());
    if (std::string(GetParam()) == "avx" && !UsesAvxKernels()) {
      GTEST_SKIP() << "the processor has no AVX";
    }
    if (std::string(GetParam()) == "avx512" && !UsesAvx512Kernels()) {
      GTEST_SKIP() << "the processor has no AVX-512";
    }
  }
  void TearDown() override { mImplementation.reset(); }

private:
  std::optional<TScopedVectorImplementation> mImplementation;
};

inline std::string VectorPathName(const testing::TestParamInfo<const char*>& info) { return info.param; }

// Plays as at another sample rate for the scope (factor 44100 / rate), back at 44.1 kHz after.
class TScopedRampRateFactor {
public:
  explicit TScopedRampRateFactor(float factor) { SetRampRateFactor(factor); }
  ~TScopedRampRateFactor() { SetRampRateFactor(1.0f); }
  TScopedRampRateFactor(const TScopedRampRateFactor&) = delete;
  TScopedRampRateFactor& operator=(const TScopedRampRateFactor&) = delete;
};

// Everything a render moves on: position, direction, flags, loop mode, every ramp and the
// decimator's history, all to the bit.
inline void ExpectSameResamplerState(const TResamplerState& actual, const TResamplerState& expected) {
  EXPECT_EQ(actual.mPosition, expected.mPosition);
  EXPECT_EQ(actual.mBackwards, expected.mBackwards);
  EXPECT_EQ(actual.mEndReached, expected.mEndReached);
  EXPECT_EQ(actual.mLoopMode, expected.mLoopMode);
  EXPECT_EQ(actual.mLoopEntered, expected.mLoopEntered);
  EXPECT_EQ(actual.mStep, expected.mStep);
  EXPECT_EQ(actual.mFadeGain.mCurrent, expected.mFadeGain.mCurrent);
  EXPECT_EQ(actual.mReleaseGain.mCurrent, expected.mReleaseGain.mCurrent);
  EXPECT_EQ(actual.mPanGain.mLeftGain.mCurrent, expected.mPanGain.mLeftGain.mCurrent);
  EXPECT_EQ(actual.mPanGain.mRightGain.mCurrent, expected.mPanGain.mRightGain.mCurrent);
  EXPECT_EQ(actual.mLinearGain.mCurrent, expected.mLinearGain.mCurrent);
  EXPECT_EQ(actual.mLinearGain.mRemainingSteps, expected.mLinearGain.mRemainingSteps);
  EXPECT_EQ(actual.mLinearPanGain.mLeftGain.mCurrent, expected.mLinearPanGain.mLeftGain.mCurrent);
  EXPECT_EQ(actual.mLinearPanGain.mLeftGain.mRemainingSteps, expected.mLinearPanGain.mLeftGain.mRemainingSteps);
  EXPECT_EQ(actual.mLinearPanGain.mRightGain.mCurrent, expected.mLinearPanGain.mRightGain.mCurrent);
  EXPECT_EQ(actual.mLinearPanGain.mRightGain.mRemainingSteps, expected.mLinearPanGain.mRightGain.mRemainingSteps);
  EXPECT_EQ(actual.mDecimator.WritePosition(), expected.mDecimator.WritePosition());
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(std::vector<float>(actual.mDecimator.History(channel), actual.mDecimator.History(channel) + 128),
              std::vector<float>(expected.mDecimator.History(channel), expected.mDecimator.History(channel) + 128))
        << "decimator history " << channel;
  }
}
