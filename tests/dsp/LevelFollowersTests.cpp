#include "dsp/audio/LevelFollowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kLevelFollowerTestRate = 44100.0f;

// The fast level halves every 100 ms, the slow one every second; the RMS level falls like the
// fast one; a block louder than a level takes it over.
TEST(LevelFollowersTest, PeaksAndRmsRiseAtOnceAndFallByTheirHalfLives) {
  struct TLevelFollowerCase {
    const char* mName;
    std::vector<float> mBlock;
    int mSilentFrames;
    float mFast;
    float mSlow;
    float mRms;
  };
  // Blocks end on their peak, so that no decay inside the block blurs it; the decay factors are
  // single-precision powers, so a second of decay is exact to a few parts in a thousand.
  std::vector<float> longBlock(64, 0.0f);
  longBlock.back() = -300.0f;
  const TLevelFollowerCase cases[] = {
      {"a short block takes its peak", {0.0f, 50.0f, -100.0f}, 0, 100.0f, 100.0f, std::sqrt(12500.0f / 3.0f)},
      {"a long block takes its peak", longBlock, 0, 300.0f, 300.0f, std::sqrt(90000.0f / 64.0f)},
      {"100 ms of silence halve the fast level", {1000.0f}, 4410, 500.0f, 1000.0f * std::pow(0.5f, 0.1f), 500.0f},
      {"a second of silence halves the slow level", {1000.0f}, 44100, 1000.0f / 1024.0f, 500.0f, 1000.0f / 1024.0f},
      {"a tiny level falls to 0", {0.00005f}, 0, 0.0f, 0.0f, -1.0f},
  };
  for (const TLevelFollowerCase& c : cases) {
    SCOPED_TRACE(c.mName);
    float fast = 0.0f;
    float slow = 0.0f;
    float rms = 0.0f;
    const int count = static_cast<int>(c.mBlock.size());
    TrackPeakLevels(c.mBlock.data(), count, kLevelFollowerTestRate, &fast, &slow);
    TrackRmsLevel(c.mBlock.data(), count, kLevelFollowerTestRate, &rms);
    DecayPeakLevels(c.mSilentFrames, kLevelFollowerTestRate, &fast, &slow);
    if (c.mSilentFrames > 0) {
      DecayRmsLevel(c.mSilentFrames, kLevelFollowerTestRate, &rms);
    }
    EXPECT_NEAR(fast, c.mFast, c.mFast * 5e-3f);
    EXPECT_NEAR(slow, c.mSlow, c.mSlow * 5e-3f);
    if (c.mRms >= 0.0f) {
      EXPECT_NEAR(rms, c.mRms, c.mRms * 5e-3f);
    }
  }
}

TEST(LevelFollowersTest, StereoFormsFollowEachChannelAndSilentLevelsBecomeZero) {
  // A level that is no number, or beyond 40 x full scale, is taken as full scale.
  float broken = std::numeric_limits<float>::quiet_NaN();
  float huge = 2.0e6f;
  const float silence[1] = {0.0f};
  TrackPeakLevels(silence, 1, kLevelFollowerTestRate, &broken, &huge);
  EXPECT_EQ(broken, 32767.0f);
  EXPECT_EQ(huge, 32767.0f);

  std::vector<float> left(32, 0.0f);
  std::vector<float> right(32, 0.0f);
  left.back() = 8.0f;
  right.back() = -2.0f;
  float fast[2] = {};
  float slow[2] = {};
  float rms[2] = {};
  TrackStereoPeakLevels(left.data(), right.data(), 32, kLevelFollowerTestRate, &fast[0], &fast[1], &slow[0], &slow[1]);
  TrackStereoRmsLevels(left.data(), right.data(), 32, kLevelFollowerTestRate, &rms[0], &rms[1]);
  EXPECT_EQ(fast[0], 8.0f);
  EXPECT_EQ(slow[1], 2.0f);
  EXPECT_FLOAT_EQ(rms[1], std::sqrt(4.0f / 32.0f));
  // A quieter block lets the RMS level fall instead of jumping down.
  const float before = rms[0];
  const std::vector<float> quiet(32, 0.01f);
  TrackStereoRmsLevels(quiet.data(), quiet.data(), 32, kLevelFollowerTestRate, &rms[0], &rms[1]);
  EXPECT_GT(rms[0], 0.99f * before);
  EXPECT_LT(rms[0], before);
  float tinyFast = 0.0005f;
  float tinySlow = 0.0008f;
  DecayPeakLevels(1, kLevelFollowerTestRate, &tinyFast, &tinySlow);
  EXPECT_EQ(tinyFast, 0.0f);
  EXPECT_EQ(tinySlow, 0.0f);
  DecayStereoRmsLevels(1, kLevelFollowerTestRate, &rms[0], &rms[1]);
  DecayStereoPeakLevels(1, kLevelFollowerTestRate, &fast[0], &fast[1], &slow[0], &slow[1]);
  EXPECT_LT(fast[0], 8.0f);
  EXPECT_GT(fast[0], 7.99f);
}

}  // namespace
