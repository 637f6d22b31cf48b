#include "base/startup/FloatingPointState.h"
#include "base/startup/LoadInitialisers.h"
#include "base/startup/MotivixEntries.h"
#include "base/startup/MtsEspClient.h"
#include "base/system/CrashHandling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The test program's main ran the load initialisers before the first test.

TEST(LoadInitialisersTest, CrashHandlingIsOnFromTheLoad) { EXPECT_TRUE(IsCrashHandlingEnabled()); }

TEST(LoadInitialisersTest, TheMotivixEntriesAreRegisteredInTheirOrder) {
  EXPECT_EQ(MotivixResolverCount(), kMotivixEntryCount);
  std::vector<std::string> names;
  for (int entry = 0; entry < kMotivixEntryCount; ++entry) {
    names.emplace_back(MotivixEntryName(entry));
    EXPECT_EQ(MotivixFunction(entry), nullptr);
  }
  const std::vector<std::string> expected = {
      "initialize",          "finalize",
      "drop_error_string",   "drop_parameter_set",
      "new_pattern_from_file", "new_pattern_from_string",
      "new_pattern_instance", "drop_pattern",
      "pattern_parameters",  "set_pattern_parameter_value",
      "pattern_samples_per_step", "pattern_step_count",
      "set_pattern_time_base", "set_pattern_trigger_event",
      "run_pattern",         "run_pattern_until_time",
      "advance_pattern_until_time"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(MotivixEntryName(kMotivixEntryCount), nullptr);
}

TEST(LoadInitialisersTest, TheLoadingThreadsFloatingPointStateIsKept) {
  // The control bits; the exception flags above them are sticky and set by any rounding.
  constexpr uint32_t kControlBits = 0xFFC0;
  const uint32_t atLoad = LoadFloatingPointState();
  EXPECT_EQ(atLoad & kControlBits, CurrentFloatingPointState() & kControlBits);
  // Flush to zero on, captured, and off again.
  constexpr uint32_t kFlushToZero = 0x8000;
  const uint32_t saved = CurrentFloatingPointState();
  __builtin_ia32_ldmxcsr(saved | kFlushToZero);
  CaptureLoadFloatingPointState();
  __builtin_ia32_ldmxcsr(saved);
  EXPECT_EQ(LoadFloatingPointState() & kControlBits, (saved | kFlushToZero) & kControlBits);
  __builtin_ia32_ldmxcsr(atLoad);
  CaptureLoadFloatingPointState();
}

TEST(MtsEspClientTest, TheOwnTableHoldsTheEqualTemperedPeriods) {
  const double* periods = MtsEspEqualTemperamentPeriods();
  EXPECT_DOUBLE_EQ(periods[69], 1.0 / 440.0);
  EXPECT_DOUBLE_EQ(periods[81], 1.0 / 880.0);
  EXPECT_DOUBLE_EQ(periods[57], 1.0 / 220.0);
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
  SetUpMtsEspClient({"/nonexistent/libMTS.so", LUMBO_MTS_STAND_IN});
  ASSERT_NE(MtsEspLibrary(), nullptr);
  ASSERT_NE(MtsEspLibraryTuningTable(), nullptr);
  EXPECT_EQ(MtsEspLibraryTuningTable()[0], 123.0);
  ReleaseMtsEspClient();
  EXPECT_EQ(MtsEspLibrary(), nullptr);
  EXPECT_EQ(MtsEspLibraryTuningTable(), nullptr);
}

}  // namespace
