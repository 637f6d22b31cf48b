#include "base/threads/ProcessorCounts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A machine made up by the test: its topology folders, its CPUID answers per processor and
// the processors the thread may be pinned to.
struct TFakeMachine {
  std::string mVendor = "AuthenticAMD";
  uint32_t mMaximumLeaf = 0xB;
  bool mHyperThreading = true;
  uint32_t mLogicalPerPackage = 1;
  uint32_t mCoresPerPackage = 1;
  std::vector<uint8_t> mApicIds;  // per processor
  std::vector<int> mRefusedPins;
  uint64_t mAffinityMask = 1;
  int mProcessorCount = 1;
  int mPinned = -1;
  int mRestores = 0;
};
TFakeMachine gMachine;

void FakeCpuid(uint32_t leaf, uint32_t registers[4]) {
  registers[0] = registers[1] = registers[2] = registers[3] = 0;
  if (leaf == 0) {
    registers[0] = gMachine.mMaximumLeaf;
    const std::string& v = gMachine.mVendor;
    std::memcpy(&registers[1], v.data(), 4);
    std::memcpy(&registers[3], v.data() + 4, 4);
    std::memcpy(&registers[2], v.data() + 8, 4);
  } else if (leaf == 1) {
    const uint8_t apic = gMachine.mPinned >= 0 && gMachine.mPinned < static_cast<int>(gMachine.mApicIds.size())
                             ? gMachine.mApicIds[static_cast<std::size_t>(gMachine.mPinned)]
                             : 0;
    registers[1] = (uint32_t{apic} << 24) | (gMachine.mLogicalPerPackage << 16);
    registers[3] = gMachine.mHyperThreading ? 1u << 28 : 0;
  } else if (leaf == 4) {
    registers[0] = (gMachine.mCoresPerPackage - 1) << 26;
  }
}
bool FakePin(int processor) {
  for (int refused : gMachine.mRefusedPins) {
    if (refused == processor) {
      return false;
    }
  }
  gMachine.mPinned = processor;
  return true;
}
void FakeRestore() { ++gMachine.mRestores; }
uint64_t FakeMask() { return gMachine.mAffinityMask; }
void FakeYield() {}
int FakeCount() { return gMachine.mProcessorCount; }

TProcessorQueries FakeQueries(const std::string& cpuFolder = "") {
  return {cpuFolder, &FakeCpuid, &FakePin, &FakeRestore, &FakeMask, &FakeYield, &FakeCount};
}

class ProcessorCountsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = ProcessorCounts();
    gMachine = {};
    const char* base = std::getenv("TMPDIR");
    mFolder = std::filesystem::path(base && base[0] == '/' ? base : "/tmp") /
              ("lumbo-cpu-" + std::to_string(::getpid()));
    std::filesystem::remove_all(mFolder);
  }
  void TearDown() override {
    std::filesystem::remove_all(mFolder);
    SetProcessorCounts(mSaved);
  }

  // cpuN/topology with the (package, core) of each processor, and "online" when given.
  std::string MakeTopology(const std::vector<std::pair<int, int>>& processors, const std::string& online) {
    for (std::size_t i = 0; i < processors.size(); ++i) {
      const auto folder = mFolder / ("cpu" + std::to_string(i)) / "topology";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / "physical_package_id") << processors[i].first << "\n";
      std::ofstream(folder / "core_id") << processors[i].second << "\n";
    }
    std::filesystem::create_directories(mFolder);
    if (!online.empty()) {
      std::ofstream(mFolder / "online") << online << "\n";
    }
    return mFolder.string() + "/";
  }

  TProcessorCounts mSaved;
  std::filesystem::path mFolder;
};

TEST_F(ProcessorCountsTest, TheTopologyFoldersGiveProcessorsCoresAndPackages) {
  struct TCase {
    const char* mName;
    std::vector<std::pair<int, int>> mProcessors;
    std::string mOnline;
    TProcessorCounts mExpected;
  };
  const std::vector<TCase> cases = {
      {"two threads per core", {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, "0-3", {4, 2, 1}},
      {"two packages with equal core ids", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "0-3", {4, 4, 2}},
      {"an offline processor", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, "0-1,3", {3, 3, 1}},
      {"no online list", {{0, 0}, {0, 1}}, "", {2, 2, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    std::filesystem::remove_all(mFolder);
    TProcessorCounts counts;
    ASSERT_TRUE(CountProcessorsFromTopology(MakeTopology(c.mProcessors, c.mOnline), counts));
    EXPECT_EQ(counts, c.mExpected);
  }
  TProcessorCounts untouched;
  EXPECT_FALSE(CountProcessorsFromTopology((mFolder / "missing/").string(), untouched));
  EXPECT_EQ(untouched, TProcessorCounts());
}

TEST_F(ProcessorCountsTest, WithoutTopologyOrIntelAndOneProcessorEveryCountIsOne) {
  SetProcessorCounts({8, 4, 2});
  DetectProcessorCounts(FakeQueries());
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{1, 1, 1}));
  gMachine.mProcessorCount = 6;
  DetectProcessorCounts(FakeQueries());
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{6, 6, 6}));
}

TEST_F(ProcessorCountsTest, TheTopologyComesBeforeTheApicIds) {
  gMachine.mVendor = "GenuineIntel";
  gMachine.mApicIds = {0};
  DetectProcessorCounts(FakeQueries(MakeTopology({{0, 0}, {0, 0}}, "0-1")));
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{2, 1, 1}));
}

TEST_F(ProcessorCountsTest, IntelProcessorsAreCountedByTheirApicIds) {
  struct TCase {
    const char* mName;
    uint32_t mLogicalPerPackage;
    uint32_t mCoresPerPackage;
    bool mHyperThreading;
    std::vector<uint8_t> mApicIds;
    uint64_t mMask;
    std::vector<int> mRefused;
    TProcessorCounts mExpected;
  };
  const std::vector<TCase> cases = {
      // Four threads per package, two cores: bit 0 the thread, bit 1 the core, bits 2+ the package.
      {"one package", 4, 2, true, {0, 1, 2, 3}, 0xF, {}, {4, 2, 1}},
      {"two packages", 4, 2, true, {0, 1, 2, 3, 4, 5, 6, 7}, 0xFF, {}, {8, 4, 2}},
      {"a refused pin", 4, 2, true, {0, 1, 2, 3}, 0xF, {3}, {3, 2, 1}},
      // Without hyper-threading every processor counts as its own package.
      {"no hyper-threading", 4, 2, false, {0, 1}, 0x3, {}, {2, 2, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    gMachine = {};
    gMachine.mVendor = "GenuineIntel";
    gMachine.mLogicalPerPackage = c.mLogicalPerPackage;
    gMachine.mCoresPerPackage = c.mCoresPerPackage;
    gMachine.mHyperThreading = c.mHyperThreading;
    gMachine.mApicIds = c.mApicIds;
    gMachine.mAffinityMask = c.mMask;
    gMachine.mRefusedPins = c.mRefused;
    EXPECT_TRUE(IsIntelProcessor(FakeQueries()));
    DetectProcessorCounts(FakeQueries());
    EXPECT_EQ(ProcessorCounts(), c.mExpected);
    EXPECT_EQ(gMachine.mRestores, 1);
  }
}

TEST_F(ProcessorCountsTest, TheMachineItselfIsMeasuredConsistently) {
  DetectProcessorCounts();
  const TProcessorCounts counts = ProcessorCounts();
  EXPECT_EQ(counts.mLogicalProcessors, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(counts.mLogicalProcessors, counts.mCores);
  EXPECT_GE(counts.mCores, counts.mPackages);
  EXPECT_GE(counts.mPackages, 1);
}

}  // namespace
