#include "player/MotivixEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test program's main ran the load initialisers with the player layer's hooks before the
// first test, as the plug-in library's constructor function does.

TEST(PlayerLoadHooksTest, TheMotivixEntriesAreRegisteredInTheirOrder) {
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

}  // namespace
