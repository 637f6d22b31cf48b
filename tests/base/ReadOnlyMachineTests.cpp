// The read-only machine that the random-input tests run on: the child may write into the
// temporary folders and nowhere else, whatever rights its user has, and the parent learns the
// child's outcome.

#include "tests/support/ReadOnlyMachine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(ReadOnlyMachineTest, TheChildWritesIntoTheTemporaryFoldersAndNowhereElse) {
  if (const TReadOnlyMachineRun run = RunOnReadOnlyMachine(); !run.mInChild) {
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    ASSERT_TRUE(run.mFailure.empty()) << run.mFailure;
    return;
  }
  // Asked without writing anything: where the child is not kept from writing, the test must not
  // write either. The machine's own folders, the checkout and the build tree (which may lie in a
  // temporary folder, as a CI clone below /tmp does) answer as a read-only disk does.
  for (const char* folder : {"/", "/etc", LUMBO_SOURCE_DIR, TestEnvironment::InBuildTree("")}) {
    errno = 0;
    EXPECT_NE(::access(folder, W_OK), 0) << folder;
    EXPECT_EQ(errno, EROFS) << folder;
  }
  // The temporary folder takes files.
  const std::string scratch = ::testing::TempDir() + "read-only-machine-scratch";
  std::ofstream(scratch) << "written";
  EXPECT_TRUE(std::filesystem::exists(scratch));
  std::filesystem::remove(scratch);
  EXPECT_EQ(::access(::testing::TempDir().c_str(), W_OK), 0);
}

// A failure in the child is the parent's failure: the child's report says so.
TEST(ReadOnlyMachineTest, AFailureInTheChildReachesTheParent) {
  const TReadOnlyMachineRun run = RunOnReadOnlyMachine();
  if (!run.mInChild) {
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    EXPECT_FALSE(run.mFailure.empty());
    return;
  }
  ADD_FAILURE() << "the child's failure, as meant";
}

}  // namespace
