/*
 * Checks the processor counting against a machine made of plain data, and then against the real
 * one. The fake queries read and change the one global gMachine: a test fills its fields, calls
 * DetectProcessorCounts and compares what ProcessorCounts then returns. Topology tests write real
 * folders below mFolder instead. Detection overwrites counts that outlive a test, so the fixture
 * saves them first and puts them back last. The test that narrows the affinity mask does so in a
 * forked child, which keeps the test process itself unchanged.
 */
#include "base/threads/ProcessorCounts.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  // FakePin answers false for these.
  std::vector<int> mRefusedPins;
  std::vector<int> mAllowed;
  int mProcessorCount = 1;
  // While negative, no pin has succeeded yet and CPUID leaf 1 answers with APIC id 0.
  int mPinned = -1;
  // Successful pins only, in the order they were made.
  std::vector<int> mPins;
  int mRestores = 0;
};
// The fake functions take no context argument, so they reach the machine through this global. Pins
// and restores pile up in it, which is why SetUp, and the Intel test for each of its cases, start
// from a fresh one.
TFakeMachine gMachine;

// The four registers are EAX, EBX, ECX and EDX in that order; a leaf not handled here answers
// zeros.
void FakeCpuid(uint32_t leaf, uint32_t registers[4]) {
  registers[0] = registers[1] = registers[2] = registers[3] = 0;
  if (leaf == 0) {
    registers[0] = gMachine.mMaximumLeaf;
    const std::string& v = gMachine.mVendor;
    // CPUID spreads the vendor's twelve letters over EBX, EDX and ECX, so index 3 is filled before
    // index 2: "GenuineIntel" becomes "Genu", "ineI", "ntel". mVendor must hold at least twelve
    // characters.
    std::memcpy(&registers[1], v.data(), 4);
    std::memcpy(&registers[3], v.data() + 4, 4);
    std::memcpy(&registers[2], v.data() + 8, 4);
  } else if (leaf == 1) {
    // The answer depends on the last successful pin, as on a real machine, where CPUID describes
    // the processor it runs on. A pin beyond the list reads as id 0.
    const uint8_t apic = gMachine.mPinned >= 0 && gMachine.mPinned < static_cast<int>(gMachine.mApicIds.size())
                             ? gMachine.mApicIds[static_cast<std::size_t>(gMachine.mPinned)]
                             : 0;
    // EBX has the APIC id in bits 24 to 31 and the logical processors per package in bits 16 to
    // 23: id 6 with four threads gives 0x06040000. A count above 255 would spill into the id.
    registers[1] = (uint32_t{apic} << 24) | (gMachine.mLogicalPerPackage << 16);
    registers[3] = gMachine.mHyperThreading ? 1u << 28 : 0;
  } else if (leaf == 4) {
    // The field holds the number of cores minus one from bit 26 up, so two cores give 0x04000000.
    // Zero cores would wrap around and read as 64.
    registers[0] = (gMachine.mCoresPerPackage - 1) << 26;
  }
}
// A refused pin changes nothing: the previous processor stays pinned and mPins gets no entry.
bool FakePin(int processor) {
  for (int refused : gMachine.mRefusedPins) {
    if (refused == processor) {
      return false;
    }
  }
  gMachine.mPinned = processor;
  gMachine.mPins.push_back(processor);
  return true;
}
// Only counts the calls; mPinned keeps its last value.
void FakeRestore() { ++gMachine.mRestores; }
std::vector<int> FakeAllowed() { return gMachine.mAllowed; }
void FakeYield() {}
int FakeCount() { return gMachine.mProcessorCount; }

TProcessorQueries FakeQueries(const std::string& cpuFolder = "") {
  return {cpuFolder, &FakeCpuid, &FakePin, &FakeRestore, &FakeAllowed, &FakeYield, &FakeCount};
}

class ProcessorCountsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = ProcessorCounts();
    gMachine = {};
    // A relative or unset TMPDIR falls back to /tmp. The process id keeps test processes running
    // side by side out of each other's folders.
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
    // The loop makes no folder when the list is empty, yet the online file and the caller need
    // one.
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
    std::vector<int> mAllowed;
    TProcessorCounts mExpected;
  };
  // Expected counts are logical processors, cores, packages; an empty allowed list sets no limit.
  // Core ids repeat between packages, so a core is known only by its package and id together:
  // (0,0), (0,1), (1,0), (1,1) are four cores, not two. With processors 1 and 2 allowed but only
  // 0, 1 and 3 online, just processor 1 counts.
  const std::vector<TCase> cases = {
      {"two threads per core", {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, "0-3", {}, {4, 2, 1}},
      {"two packages with equal core ids", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "0-3", {}, {4, 4, 2}},
      {"an offline processor", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, "0-1,3", {}, {3, 3, 1}},
      {"no online list", {{0, 0}, {0, 1}}, "", {}, {2, 2, 1}},
      // A process limited to some processors (taskset, a cpuset) counts only those.
      {"one thread of each core allowed", {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, "0-3", {0, 2}, {2, 2, 1}},
      {"one package allowed", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, "0-3", {2, 3}, {2, 2, 1}},
      {"an allowed processor offline", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, "0-1,3", {1, 2}, {1, 1, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Without this, the case that has no online list would still find the file written by the case
    // before it.
    std::filesystem::remove_all(mFolder);
    TProcessorCounts counts;
    ASSERT_TRUE(CountProcessorsFromTopology(MakeTopology(c.mProcessors, c.mOnline), c.mAllowed, counts));
    EXPECT_EQ(counts, c.mExpected);
  }
  // A missing folder must be reported as false, with the output argument left as it was.
  TProcessorCounts untouched;
  EXPECT_FALSE(CountProcessorsFromTopology((mFolder / "missing/").string(), {}, untouched));
  EXPECT_EQ(untouched, TProcessorCounts());
}

TEST_F(ProcessorCountsTest, WithoutTopologyOrIntelTheAllowedProcessorsAreCounted) {
  // Values unlike the expected ones, so that 1, 1, 1 can only come from the detection.
  SetProcessorCounts({8, 4, 2});
  DetectProcessorCounts(FakeQueries());
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{1, 1, 1}));
  // No mask known: the online processors.
  gMachine.mProcessorCount = 6;
  DetectProcessorCounts(FakeQueries());
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{6, 6, 6}));
  // Three of the six allowed.
  gMachine.mAllowed = {1, 3, 4};
  DetectProcessorCounts(FakeQueries());
  EXPECT_EQ(ProcessorCounts(), (TProcessorCounts{3, 3, 3}));
}

TEST_F(ProcessorCountsTest, TheTopologyComesBeforeTheApicIds) {
  gMachine.mVendor = "GenuineIntel";
  // The vendor allows counting by APIC ids, but the folders describe two threads of one core. The
  // result 2, 1, 1 shows that they were used.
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
    std::vector<int> mAllowed;
    std::vector<int> mRefused;
    TProcessorCounts mExpected;
  };
  // With processor 3 refused, ids 0, 1 and 2 remain: cores 0, 0 and 1 of one package, hence 3, 2,
  // 1. Ids 4 and 6 are binary 100 and 110: both package 1, but cores 0 and 1, hence 2, 2, 1.
  const std::vector<TCase> cases = {
      // Four threads per package, two cores: bit 0 the thread, bit 1 the core, bits 2+ the package.
      {"one package", 4, 2, true, {0, 1, 2, 3}, {0, 1, 2, 3}, {}, {4, 2, 1}},
      {"two packages", 4, 2, true, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {8, 4, 2}},
      {"a refused pin", 4, 2, true, {0, 1, 2, 3}, {0, 1, 2, 3}, {3}, {3, 2, 1}},
      // Without hyper-threading every processor counts as its own package.
      {"no hyper-threading", 4, 2, false, {0, 1}, {0, 1}, {}, {2, 2, 2}},
      // Only the allowed processors are visited: one thread of each core of the second package.
      {"a limited process", 4, 2, true, {0, 1, 2, 3, 4, 5, 6, 7}, {4, 6}, {}, {2, 2, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    gMachine = {};
    gMachine.mVendor = "GenuineIntel";
    gMachine.mLogicalPerPackage = c.mLogicalPerPackage;
    gMachine.mCoresPerPackage = c.mCoresPerPackage;
    gMachine.mHyperThreading = c.mHyperThreading;
    gMachine.mApicIds = c.mApicIds;
    gMachine.mAllowed = c.mAllowed;
    gMachine.mRefusedPins = c.mRefused;
    EXPECT_TRUE(IsIntelProcessor(FakeQueries()));
    DetectProcessorCounts(FakeQueries());
    EXPECT_EQ(ProcessorCounts(), c.mExpected);
    // Detection moves the thread from processor to processor, so it must give the affinity back
    // once, even when a pin was refused.
    EXPECT_EQ(gMachine.mRestores, 1);
    std::vector<int> pinned = c.mAllowed;
    std::erase_if(pinned, [&](int p) { return std::find(c.mRefused.begin(), c.mRefused.end(), p) != c.mRefused.end(); });
    EXPECT_EQ(gMachine.mPins, pinned);
  }
}

// The real layout is unknown here, so only the affinity mask gives an exact number; cores and
// packages are checked by their order alone.
TEST_F(ProcessorCountsTest, TheMachineItselfIsMeasuredConsistently) {
  DetectProcessorCounts();
  const TProcessorCounts counts = ProcessorCounts();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  EXPECT_EQ(counts.mLogicalProcessors, CPU_COUNT(&allowed));
  EXPECT_GE(counts.mLogicalProcessors, counts.mCores);
  EXPECT_GE(counts.mCores, counts.mPackages);
  EXPECT_GE(counts.mPackages, 1);
}

// A process started on fewer processors than the machine has (as by taskset) counts those.
TEST_F(ProcessorCountsTest, AProcessLimitedByItsAffinityMaskCountsOnlyItsProcessors) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  int first = 0;
  // Processor 0 may be outside the mask. The loop ends because a running thread has at least one
  // allowed processor.
  while (!CPU_ISSET(first, &allowed)) {
    ++first;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit: returning would run the remaining tests a second time in
  // the copy.
  if (child == 0) {
    // The child measures itself and answers through its exit code.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0) {
      ::_exit(100);
    }
    DetectProcessorCounts();
    // Exit code 0 means that all three counts are one. Otherwise it is 10 plus the logical count,
    // so 14 tells of four processors; 100 above means the mask could not be set.
    const TProcessorCounts counts = ProcessorCounts();
    ::_exit(counts.mLogicalProcessors == 1 && counts.mCores == 1 && counts.mPackages == 1 ? 0 : 10 + counts.mLogicalProcessors);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this has to hold before WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
