/*
 * Checks the base player through a subclass that records what arrives at its virtual methods. One
 * part runs a block through the wrapper that turns denormals off and compares the processor's
 * floating-point control word before, during and after it, also when the block throws. Another
 * part applies a sequence of sample rates and follows the global ramp-rate factor and the calls of
 * the rate method. Both the control word and the factor outlive a test, so the fixture puts them
 * back.
 */
#include "dsp/audio/AudioPlayer.h"

#include "base/core/Ptr.h"
#include "dsp/audio/RampRateFactor.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// A player that records what reaches its slots.
class TRecordingPlayer : public TAudioPlayer {
public:
  TRecordingPlayer() : TAudioPlayer(44100, 256) {}

  bool IsOutputActive(int) override { return false; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  // Records only calls that arrive here, so a rate that is applied without a change leaves no
  // entry.
  void SetSampleRate(int rate) override { mRatesApplied.push_back(rate); }
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList outputsLeft, TBufferList, int frames,
               const THostTimeInfo*) override {
    // Read before the possible throw, so the word is known in the throwing rounds too.
    mWordDuringProcess = _mm_getcsr();
    mOutputsSeen = outputsLeft.mCount;
    mFramesSeen = frames;
    if (mThrow) {
      throw std::runtime_error("process failed");
    }
  }
  void PostCommand(TCommand*, int) override {}

  std::vector<int> mRatesApplied;
  uint32_t mWordDuringProcess = 0;
  int mOutputsSeen = -1;
  int mFramesSeen = -1;
  bool mThrow = false;
};

// Puts the caller's floating-point mode and the ramp-rate factor back after each test.
class AudioPlayerTest : public ::testing::Test {
protected:
  void TearDown() override {
    _mm_setcsr(mCallerWord);
    SetRampRateFactor(1.0f);
  }

  // Taken when the fixture is built, before the test body can change the mode.
  const uint32_t mCallerWord = _mm_getcsr();
  TPtr<TRecordingPlayer> mPlayer{new TRecordingPlayer()};
};

TEST_F(AudioPlayerTest, ProcessRunsWithDenormalsFlushedAndTheCallersModeComesBack) {
  struct TFloatingPointModeCase {
    const char* mName;
    uint32_t mCallerWord;
    uint32_t mWordDuringProcess;
  };
  // Flush-to-zero is bit 0x8000 and denormals-are-zero is bit 0x0040. The wrapper adds both and
  // keeps the rest: 0x1F80 becomes 0x9FC0, and 0x3F80 becomes 0xBFC0 with its rounding mode
  // intact.
  const TFloatingPointModeCase cases[] = {
      {"processor default", 0x1F80, 0x9FC0},
      {"flush-to-zero and denormals-are-zero set", 0x9FC0, 0x9FC0},
      {"flush-to-zero only", 0x9F80, 0x9FC0},
      {"denormals-are-zero only", 0x1FC0, 0x9FC0},
      {"rounding down", 0x3F80, 0xBFC0},
  };
  float left[4] = {};
  float* channels[1] = {left};
  const TBufferList outputs{channels, 1};
  for (const bool throws : {false, true}) {
    for (const TFloatingPointModeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.mName << (throws ? ", throwing" : ""));
      mPlayer->mThrow = throws;
      _mm_setcsr(c.mCallerWord);
      bool thrown = false;
      try {
        mPlayer->ProcessWithoutDenormals({}, {}, outputs, outputs, 4, nullptr);
      } catch (const std::runtime_error&) {
        thrown = true;
      }
      // Read first thing after the call. The fixture's word then returns before the expectations,
      // so that they do not run in the mode of the case.
      const uint32_t after = _mm_getcsr();
      _mm_setcsr(mCallerWord);
      EXPECT_EQ(thrown, throws);
      EXPECT_EQ(mPlayer->mWordDuringProcess, c.mWordDuringProcess);
      EXPECT_EQ(after, c.mCallerWord);
      EXPECT_EQ(mPlayer->mOutputsSeen, 1);
      EXPECT_EQ(mPlayer->mFramesSeen, 4);
    }
  }
}

TEST_F(AudioPlayerTest, ApplySampleRateSetsTheRampRateFactorAndCallsTheSlotOnChange) {
  struct TSampleRateCase {
    int mRate;
    float mFactor;
    std::vector<int> mRatesApplied;
  };
  // The factor is 44100 / rate: 48000 gives 0.91875 and 88200 gives 0.5. One player goes through
  // all rows, so the lists build up and the order of the rows matters. The repeated 48000 adds no
  // call, and the rate 0 adds one but leaves the factor at the 0.5 of the row before.
  const TSampleRateCase cases[] = {
      {44100, 1.0f, {}},
      {48000, 0.91875f, {48000}},
      {48000, 0.91875f, {48000}},
      {44100, 1.0f, {48000, 44100}},
      {88200, 0.5f, {48000, 44100, 88200}},
      // A device fault: the rate is taken, the factor stays finite.
      {0, 0.5f, {48000, 44100, 88200, 0}},
      {44100, 1.0f, {48000, 44100, 88200, 0, 44100}},
  };
  for (const TSampleRateCase& c : cases) {
    SCOPED_TRACE(c.mRate);
    mPlayer->ApplySampleRate(c.mRate);
    EXPECT_EQ(mPlayer->mSampleRate, c.mRate);
    EXPECT_EQ(RampRateFactor(), c.mFactor);
    EXPECT_EQ(mPlayer->mRatesApplied, c.mRatesApplied);
  }
}

// The rate and the block size are the ones that the recording player hands to the base
// constructor.
TEST_F(AudioPlayerTest, ANewPlayerIsInactiveWithoutPairsOrContext) {
  EXPECT_EQ(mPlayer->mNumInputs, 0);
  EXPECT_EQ(mPlayer->mNumOutputs, 0);
  EXPECT_EQ(mPlayer->mSampleRate, 44100);
  EXPECT_EQ(mPlayer->mBlockSize, 256);
  EXPECT_EQ(mPlayer->mDeviceContext, nullptr);
  EXPECT_FALSE(mPlayer->mIsActive);
}

}  // namespace
