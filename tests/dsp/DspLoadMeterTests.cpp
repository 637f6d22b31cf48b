#include "base/system/Clock.h"
#include "dsp/audio/DspLoadMeter.h"
#include "dsp/audio/MeanOfFloats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A microsecond counter the test moves by hand.
int64_t gLoadMeterMicroseconds = 0;
bool LoadMeterFrequency(int64_t* frequency) {
  *frequency = 1000000;
  return true;
}
int64_t LoadMeterCounter() { return gLoadMeterMicroseconds; }
uint32_t LoadMeterTicks() { return static_cast<uint32_t>(gLoadMeterMicroseconds / 1000); }
constexpr TStopwatchClock kLoadMeterClock{LoadMeterFrequency, LoadMeterCounter, LoadMeterTicks};

class DspLoadMeterTest : public ::testing::Test {
protected:
  void SetUp() override {
    gLoadMeterMicroseconds = 0;
    SetStopwatchClock(&kLoadMeterClock);
  }
  void TearDown() override { SetStopwatchClock(nullptr); }

  // One measured block that took `microseconds` on the test clock.
  static void MeasureBlock(TDspLoadMeter& meter, int frames, int64_t microseconds, float extra = 0.0f) {
    meter.Start();
    gLoadMeterMicroseconds += microseconds;
    meter.Stop(frames, 44100, extra);
  }
};

TEST_F(DspLoadMeterTest, StopStoresTheElapsedShareOfTheBlock) {
  struct TLoadCase {
    int64_t mMicroseconds;
    float mExtraMilliseconds;
    float mStored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TLoadCase cases[] = {
      {5000, 0.0f, 0.5f},   // 441 frames last 10 ms
      {50000, 0.0f, 4.0f},  // 5.0 is kept as 4.0
      {10000, 0.0f, 1.0f}, {2000, 3.0f, 0.5f},  // time measured elsewhere counts too
      {0, nan, 4.0f},
  };
  TDspLoadMeter meter;
  int position = 0;
  for (const TLoadCase& c : cases) {
    MeasureBlock(meter, 441, c.mMicroseconds, c.mExtraMilliseconds);
    EXPECT_EQ(meter.StoredLoad(position), c.mStored) << c.mMicroseconds << " us";
    ++position;
    EXPECT_EQ(meter.WritePosition(), position);
  }
  // No frames change nothing, not even the position.
  for (int frames : {0, -256}) {
    MeasureBlock(meter, frames, 7000);
    EXPECT_EQ(meter.WritePosition(), position);
    EXPECT_EQ(meter.StoredLoad(position), 0.0f);
  }
}

TEST_F(DspLoadMeterTest, ThePercentIsTheMeanCutToTheQuantum) {
  struct TPercentCase {
    const char* mName;
    int mBlocks;
    // Microseconds per 441-frame block: 10000 is a load of 1.0.
    int64_t mMicroseconds;
    float mExtraMilliseconds;
    bool mResetFirst;
    float mPercent;
  };
  const TPercentCase cases[] = {
      {"256 blocks at half load", 256, 5000, 0.0f, false, 50.0f},
      {"one block of 0.4567 among zeros", 1, 0, 4.567f, false, 0.1f},
      {"full load", 256, 10000, 0.0f, false, 99.9f},
      {"overload", 256, 40000, 0.0f, false, 99.9f},
      {"ten full blocks after a reset", 10, 10000, 0.0f, true, 3.9f},
  };
  for (const TPercentCase& c : cases) {
    TDspLoadMeter meter;
    if (c.mResetFirst) {
      for (int i = 0; i < 300; ++i) {
        MeasureBlock(meter, 441, 7000);
      }
      const int position = meter.WritePosition();
      meter.Reset();
      EXPECT_EQ(meter.WritePosition(), position);
      EXPECT_EQ(meter.GetLoadPercent(0.1f), 0.0f);
    }
    for (int i = 0; i < c.mBlocks; ++i) {
      MeasureBlock(meter, 441, c.mMicroseconds, c.mExtraMilliseconds);
    }
    EXPECT_EQ(meter.GetLoadPercent(0.1f), c.mPercent) << c.mName;
  }
  // Without a quantum nothing is cut: one block of 0.4567 reads 0.4567 × 100 / 256.
  TDspLoadMeter meter;
  MeasureBlock(meter, 441, 0, 4.567f);
  EXPECT_NEAR(meter.GetLoadPercent(0.0f), 0.178398, 1e-5);
}

// The typical load leaves out the blocks above four times the mean (a pre-empted thread), so that
// one block kept as 4.0 does not count as the work of dozens; blocks that merely vary stay in.
TEST_F(DspLoadMeterTest, TheTypicalLoadLeavesOutPreemptedBlocks) {
  struct TTypicalCase {
    const char* mName;
    // Microseconds per 441-frame block (10000 is a load of 1.0), repeated over the ring.
    std::vector<int64_t> mPattern;
    float mTypical;
  };
  const TTypicalCase cases[] = {
      {"steady", {200}, 0.02f},
      {"one pre-empted block in 256", {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
                                       200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200},
       0.02f},
      {"notes in every other block", {0, 300}, 0.015f},
      {"nothing measured", {}, 0.0f},
  };
  for (const TTypicalCase& c : cases) {
    TDspLoadMeter meter;
    for (int block = 0; block < TDspLoadMeter::kHistorySize && !c.mPattern.empty(); ++block) {
      MeasureBlock(meter, 441, c.mPattern[static_cast<std::size_t>(block) % c.mPattern.size()]);
    }
    if (c.mPattern.size() == 32) {
      // One block pre-empted for 50 ms: kept as 4.0, which alone would add 0.0156 to the mean.
      MeasureBlock(meter, 441, 50000);
      EXPECT_GT(meter.GetLoadPercent(0.0f) * 0.01f, c.mTypical + 0.015f) << c.mName;
    }
    EXPECT_NEAR(meter.TypicalLoad(), c.mTypical, 1e-6f) << c.mName;
  }
}

// Means are summed in single precision in order: small values after a large one are lost, in
// the load meter's history as in any other.
TEST_F(DspLoadMeterTest, MeansSumInSinglePrecision) {
  const float values[] = {16777216.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(MeanOfFloats(values, 4), 4194304.0f);
  const float reordered[] = {1.0f, 1.0f, 1.0f, 16777216.0f};
  EXPECT_EQ(MeanOfFloats(reordered, 4), 4194305.0f);
  const float third[] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(MeanOfFloats(third, 3), static_cast<float>(1.0 / 3.0));

  TDspLoadMeter meter;
  MeasureBlock(meter, 441, 40000);
  for (int i = 1; i < TDspLoadMeter::kHistorySize; ++i) {
    MeasureBlock(meter, 441, 0, 2e-7f);
  }
  ASSERT_GT(meter.StoredLoad(1), 0.0f);
  EXPECT_EQ(meter.GetLoadPercent(0.0f), 4.0f / 256.0f * 100.0f);
}

TEST_F(DspLoadMeterTest, TheRingWrapsAfter256Blocks) {
  TDspLoadMeter meter;
  for (int i = 0; i < 256; ++i) {
    MeasureBlock(meter, 441, 10000);
  }
  EXPECT_EQ(meter.WritePosition(), 0);
  MeasureBlock(meter, 441, 5000);
  EXPECT_EQ(meter.WritePosition(), 1);
  EXPECT_EQ(meter.StoredLoad(0), 0.5f);
  EXPECT_EQ(meter.StoredLoad(1), 1.0f);
}

}  // namespace
