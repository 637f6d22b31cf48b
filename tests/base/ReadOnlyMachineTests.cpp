// The read-only machine that the random-input tests run on: the child may write into the
// temporary folders and nowhere else, whatever rights its user has, and the parent learns the
// child's outcome.

#include "tests/support/ReadOnlyMachine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(ReadOnlyMachineTest, TheChildWritesIntoTheTemporaryFoldersAndNowhereElse) {
  const std::string checkout = LUMBO_SOURCE_DIR;
  if (const TReadOnlyMachineRun run = RunOnReadOnlyMachine(); !run.mInChild) {
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    ASSERT_TRUE(run.mFailure.empty()) << run.mFailure;
    // Nothing the child tried reached the checkout.
    EXPECT_FALSE(std::filesystem::exists(checkout + "/read-only-machine-probe"));
    EXPECT_TRUE(std::filesystem::exists(checkout + "/README.md"));
    return;
  }
  // A new file, a rename and a removal in the checkout: refused as on a read-only disk.
  errno = 0;
  EXPECT_LT(::open((checkout + "/read-only-machine-probe").c_str(), O_CREAT | O_WRONLY, 0600), 0);
  EXPECT_EQ(errno, EROFS);
  errno = 0;
  EXPECT_NE(std::rename((checkout + "/README.md").c_str(), (checkout + "/README.moved").c_str()), 0);
  EXPECT_EQ(errno, EROFS);
  // The temporary folder takes files, and a move out of the checkout into it fails.
  const std::string scratch = ::testing::TempDir() + "read-only-machine-scratch";
  std::ofstream(scratch) << "written";
  EXPECT_TRUE(std::filesystem::exists(scratch));
  std::filesystem::remove(scratch);
  errno = 0;
  EXPECT_NE(std::rename((checkout + "/README.md").c_str(), scratch.c_str()), 0);
  EXPECT_TRUE(errno == EROFS || errno == EXDEV) << errno;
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
