/*
 * Runs the audio engine's start-up and checks its visible results: one log line, the filled curve
 * tables and the comb filter delay line pool. The fixture destroys the pool after the test,
 * because it is reached through a global instance that would otherwise stay for later tests. The
 * curve tables are checked on their own as well, without a start-up, against the formula and its
 * inverse.
 */
#include "dsp/startup/AudioEngineStartUp.h"

#include "base/vector/VectorDispatch.h"
#include "dsp/CurveTables.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

namespace {

class AudioEngineStartUpTest : public ObservationTest {
protected:
  // The pool goes first, while what the base fixture set up still stands.
  void TearDown() override {
    TVACombFilterDelayLineAllocator::DestroyInstance();
    ObservationTest::TearDown();
  }
};

TEST_F(AudioEngineStartUpTest, LogsTheProcessorFillsTheCurvesAndCreatesThePool) {
  // The recorder has to exist before the start-up, or the line would be logged unseen.
  const TLogRecorder log;
  InitializeAudioEngine();

  std::string logged;
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"IPP") {
      logged.assign(text.begin(), text.end());
    }
  }
  char expected[64];
  // The expected text comes from the same mask as the logged one, so the pattern below checks the
  // form separately: lower-case hex digits without leading zeros.
  std::snprintf(expected, sizeof(expected), "Detected CPU type: 0x%x", static_cast<unsigned>(ProcessorFeatureMask()));
  EXPECT_EQ(logged, expected);
  EXPECT_TRUE(std::regex_match(logged, std::regex("Detected CPU type: 0x(0|[1-9a-f][0-9a-f]*)"))) << logged;
  EXPECT_NE(ProcessorFeatureMask() & kProcessorFeatureSse2, 0u);

  EXPECT_EQ(ExponentialCurveTable[kCurveTableLastPosition + 1], 1.0);
  TVACombFilterDelayLineAllocator* pool = TVACombFilterDelayLineAllocator::Instance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->NumLines(), TVACombFilterDelayLineAllocator::kInitialLineCount);

  // A second start-up in the same context replaces the pool instead of leaking it.
  InitializeAudioEngine();
  EXPECT_NE(TVACombFilterDelayLineAllocator::Instance(), nullptr);
}

// No test of this program fills the tables: they hold their curves before any start-up.
TEST(CurveTablesTest, TheExponentialCurveAndItsInverse) {
  // Position i stands for x = i / 4409, so position 4409 is x = 1 and entry 4410 is one more that
  // repeats the end value.
  const double step = 1.0 / 4409.0;
  struct TCurveEntryCase {
    int mIndex;
    double mExpected;
    double mTolerance;
  };
  // The curve is (10^(2x) - 1) / 99. At 2204, 2x is 4408 / 4409 = 0.99977, the power is 9.9948 and
  // the entry is 8.9948 / 99 = 0.09086, which lies within 1e-4 of 0.0909.
  const TCurveEntryCase cases[] = {
      {0, 0.0, 0.0},
      {2204, (std::pow(10.0, 2.0 * 2204 * step) - 1.0) / 99.0, 1e-15},
      {2204, 0.0909, 1e-4},
      {4409, 1.0, 1e-12},
      {4410, 1.0, 0.0},
  };
  for (const TCurveEntryCase& c : cases) {
    SCOPED_TRACE(c.mIndex);
    EXPECT_NEAR(ExponentialCurveTable[c.mIndex], c.mExpected, c.mTolerance);
  }
  EXPECT_EQ(LogarithmicCurveTable[0], 0.0);
  EXPECT_EQ(LogarithmicCurveTable[4410], 1.0);
  for (int i = 0; i <= kCurveTableLastPosition; ++i) {
    const double x = i * step;
    // Solving y = (10^(2x) - 1) / 99 for x gives 0.5 * log10(99y + 1), so this takes the stored
    // entry back to its position.
    ASSERT_NEAR(0.5 * std::log10(99.0 * ExponentialCurveTable[i] + 1.0), x, 1e-12) << i;
    ASSERT_NEAR(LogarithmicCurveTable[i], 0.5 * std::log10(99.0 * x + 1.0), 1e-15) << i;
  }
}

}  // namespace
