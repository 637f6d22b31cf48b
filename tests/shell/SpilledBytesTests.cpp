// The rarely read copy of the instance's last state: in a file without a name, which shows in
// no folder listing, read back whole; in memory when the disk takes nothing.

#include "shell/instance/SpilledBytes.h"

#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

std::vector<uint8_t> PatternBytes(std::size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

int FolderEntryCount(const std::string& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++count;
  }
  return count;
}

}  // namespace

using SpilledBytesTest = PluginInstanceTest;

TEST_F(SpilledBytesTest, KeptBytesLiveInAFileWithoutANameAndReadBackWhole) {
  const int entries = FolderEntryCount(TemporaryFolder());
  TSpilledBytes kept;
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_TRUE(kept.Read().empty());
  const std::vector<uint8_t> first = PatternBytes(3u << 20, 1);
  kept.Keep(first);
  EXPECT_TRUE(kept.IsInFile());
  EXPECT_EQ(kept.Size(), first.size());
  EXPECT_EQ(kept.Read(), first);
  EXPECT_EQ(FolderEntryCount(TemporaryFolder()), entries);
  // Another copy replaces the first.
  const std::vector<uint8_t> second = PatternBytes(1000, 2);
  kept.Keep(second);
  EXPECT_EQ(kept.Read(), second);
  kept.Clear();
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_FALSE(kept.IsInFile());
  EXPECT_TRUE(kept.Read().empty());
}

TEST_F(SpilledBytesTest, ADiskThatTakesNothingOrTooLittleKeepsThemInMemory) {
  const std::vector<uint8_t> bytes = PatternBytes(1u << 20, 3);
  for (const rlim_t limit : {rlim_t(0), rlim_t(4096)}) {
    SCOPED_TRACE(limit);
    TSpilledBytes kept;
    {
      const TFileSizeLimit full(limit);
      kept.Keep(bytes);
    }
    EXPECT_FALSE(kept.IsInFile());
    EXPECT_EQ(kept.Read(), bytes);
  }
}
