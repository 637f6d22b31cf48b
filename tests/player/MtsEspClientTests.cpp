/*
 * Checks the tuning client's built-in period table, the order in which library paths are tried,
 * and the switch between having a library's table and having none. The client is shared by the
 * whole process, so the tests that set it up release it first.
 */
#include "player/MtsEspClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(MtsEspClientTest, TheOwnTableHoldsTheEqualTemperedPeriods) {
  const double* periods = MtsEspEqualTemperamentPeriods();
  EXPECT_DOUBLE_EQ(periods[69], 1.0 / 440.0);
  EXPECT_DOUBLE_EQ(periods[81], 1.0 / 880.0);
  EXPECT_DOUBLE_EQ(periods[57], 1.0 / 220.0);
  // Note n sounds at 440 * 2^((n - 69) / 12) Hz, and the table holds the inverse: about 8.18 Hz
  // for note 0 and 12543.85 Hz for note 127.
  EXPECT_DOUBLE_EQ(periods[0], 1.0 / (440.0 * std::pow(2.0, -69.0 / 12.0)));
  EXPECT_DOUBLE_EQ(periods[127], 1.0 / (440.0 * std::pow(2.0, 58.0 / 12.0)));
}

TEST(MtsEspClientTest, TheCandidatesAreBesideTheLibraryTheInstallFoldersAndTheSearch) {
  const std::vector<std::string> candidates = MtsEspLibraryCandidates();
  ASSERT_EQ(candidates.size(), 4u);
  EXPECT_EQ(candidates[0].substr(candidates[0].rfind('/')), "/libMTS.so");
  EXPECT_EQ(candidates[1], "/usr/local/lib/libMTS.so");
  EXPECT_EQ(candidates[2], "/usr/lib/libMTS.so");
  EXPECT_EQ(candidates[3], "libMTS.so");
}

TEST(MtsEspClientTest, AMissingLibraryLeavesTheClientOnItsOwnTable) {
  ReleaseMtsEspClient();
  SetUpMtsEspClient({"/nonexistent/libMTS.so"});
  EXPECT_EQ(MtsEspLibrary(), nullptr);
  EXPECT_EQ(MtsEspLibraryTuningTable(), nullptr);
  EXPECT_DOUBLE_EQ(MtsEspEqualTemperamentPeriods()[69], 1.0 / 440.0);
}

TEST(MtsEspClientTest, APresentLibraryGivesItsTuningTableUntilItIsReleased) {
  ReleaseMtsEspClient();
  // The first path fails, so this also covers going on to the next candidate.
  SetUpMtsEspClient({"/nonexistent/libMTS.so", LUMBO_MTS_STAND_IN});
  ASSERT_NE(MtsEspLibrary(), nullptr);
  ASSERT_NE(MtsEspLibraryTuningTable(), nullptr);
  EXPECT_EQ(MtsEspLibraryTuningTable()[0], 123.0);
  ReleaseMtsEspClient();
  EXPECT_EQ(MtsEspLibrary(), nullptr);
  EXPECT_EQ(MtsEspLibraryTuningTable(), nullptr);
}

}  // namespace
