#include "dsp/audio/LevelFollowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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

// The one-pass stereo follower gives the bits of the RMS followers and then the peak followers
// of both channels: every block length around the strands' threshold and its remainders, loud,
// quiet and silent blocks, levels rising and decaying, and values at the edges (a NaN, an
// infinity, signed zeros, denormals).
TEST(LevelFollowersTest, TheOnePassStereoFollowerGivesTheBitsOfTheSeparateFollowers) {
  std::vector<float> left(300);
  std::vector<float> right(300);
  uint32_t seed = 12345u;
  for (std::size_t i = 0; i < left.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    left[i] = (i % 97 < 50 ? 30000.0f : 3.0f) * noise;
    right[i] = -0.25f * left[(i * 7) % left.size()];
  }
  const float edges[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f, 0.0f,
                         1e-40f, -1e-40f};
  std::vector<float> edgy = left;
  for (std::size_t i = 0; i < std::size(edges); ++i) {
    edgy[5 + 11 * i] = edges[i];
  }
  const std::vector<float> silence(300, 0.0f);
  struct TBlock {
    const char* mName;
    const float* mLeft;
    const float* mRight;
  };
  const TBlock blocks[] = {{"noise", left.data(), right.data()},
                           {"edges", edgy.data(), right.data()},
                           {"silence", silence.data(), silence.data()}};
  for (const TBlock& block : blocks) {
    for (const float start : {0.0f, 20.0f, 40000.0f}) {
      for (int count = 0; count <= 300; count += count < 40 ? 1 : 37) {
        SCOPED_TRACE(testing::Message() << block.mName << ", levels " << start << ", count " << count);
        float rms[2] = {start, start * 0.5f};
        float fast[2] = {start * 0.25f, start};
        float slow[2] = {start, start * 2.0f};
        float expectedRms[2] = {rms[0], rms[1]};
        float expectedFast[2] = {fast[0], fast[1]};
        float expectedSlow[2] = {slow[0], slow[1]};
        // Twice, so that the second block starts from what the first left.
        for (int pass = 0; pass < 2; ++pass) {
          TrackStereoLevels(block.mLeft, block.mRight, count, kLevelFollowerTestRate, rms, fast, slow);
          TrackStereoRmsLevels(block.mLeft, block.mRight, count, kLevelFollowerTestRate, &expectedRms[0],
                               &expectedRms[1]);
          TrackStereoPeakLevels(block.mLeft, block.mRight, count, kLevelFollowerTestRate, &expectedFast[0],
                                &expectedFast[1], &expectedSlow[0], &expectedSlow[1]);
          EXPECT_EQ(std::memcmp(rms, expectedRms, sizeof(rms)), 0) << rms[0] << " " << expectedRms[0];
          EXPECT_EQ(std::memcmp(fast, expectedFast, sizeof(fast)), 0) << fast[0] << " " << expectedFast[0];
          EXPECT_EQ(std::memcmp(slow, expectedSlow, sizeof(slow)), 0) << slow[0] << " " << expectedSlow[0];
        }
      }
    }
  }
}

}  // namespace
