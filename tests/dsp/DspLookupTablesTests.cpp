/*
 * Checks that the shared tables are rebuilt only when the requested sample rate differs from the
 * current one, that the sine table is indexed in whole degrees, and that the gain and pitch
 * constants equal exact logarithms.
 */
#include "dsp/DspConstants.h"
#include "dsp/DspSineTable.h"
#include "dsp/startup/DspLookupTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DspLookupTablesTest, TablesAreBuiltForARateOnceAndAgainOnlyForAnotherRate) {
  BuildDspLookupTables();
  EXPECT_EQ(DspLookupTablesSampleRate(), 44100.0);
  // Later counts are compared with this one, not with fixed numbers, because earlier builds in the
  // same process are counted too.
  const int64_t builds = DspLookupTableBuildCount();
  BuildDspLookupTables();
  EXPECT_EQ(DspLookupTableBuildCount(), builds);
  BuildDspLookupTablesForSampleRate(48000.0);
  EXPECT_EQ(DspLookupTablesSampleRate(), 48000.0);
  EXPECT_EQ(DspLookupTableBuildCount(), builds + 1);
  BuildDspLookupTables();
  EXPECT_EQ(DspLookupTablesSampleRate(), 44100.0);
  EXPECT_EQ(DspLookupTableBuildCount(), builds + 2);
}

TEST(DspLookupTablesTest, TheSineTableHoldsTheSineOfEachDegree) {
  BuildDspLookupTables();
  const float* sine = DspSineTable();
  EXPECT_EQ(sine[0], 0.0f);
  // The sines are computed in double precision at 0.0174532 per degree, then stored as floats.
  EXPECT_EQ(sine[30], static_cast<float>(std::sin(30 * 0.0174532)));
  // The rounded step puts index 30 at about 0.4999976, far enough below 0.5 to differ as a float.
  EXPECT_NE(sine[30], 0.5f);
  EXPECT_EQ(sine[90], static_cast<float>(std::sin(90 * 0.0174532)));
  EXPECT_EQ(sine[511], static_cast<float>(std::sin(511 * 0.0174532)));
  EXPECT_LT(sine[270], -0.99f);
}

TEST(DspConstantsTest, TheGainAndPitchConstantsAreTheirLogarithms) {
  EXPECT_DOUBLE_EQ(kDecibelsToNaturalLog, std::log(10.0) / 20.0);
  EXPECT_DOUBLE_EQ(kNaturalLogOfTwo, std::log(2.0));
  EXPECT_NEAR(std::exp(6.0 * kDecibelsToNaturalLog), 1.9952623149688795, 1e-15);
}

}  // namespace
