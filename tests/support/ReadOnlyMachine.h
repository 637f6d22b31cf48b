#pragma once

// Runs the current test again in a child process that sees the machine's files read-only, the
// temporary folders aside: a user and a mount namespace of its own in which every mount but
// /proc, /sys, /dev and the temporary folders is remounted read-only, and the checkout and the
// build tree stay read-only even where they lie inside a temporary folder (a clone below /tmp). For tests that let random
// input loose on the program, whose disk browser moves to the Trash, renames and moves whatever
// folder it is told to: run as root, as CI runs, such a test once moved /var and the checkout
// itself into its temporary home's Trash.
//
//   TEST_F(SomeTest, RandomInput) {
//     if (const TReadOnlyMachineRun run = RunOnReadOnlyMachine(); !run.mInChild) {
//       if (!run.mAvailable) GTEST_SKIP() << run.mFailure;
//       ASSERT_TRUE(run.mFailure.empty()) << run.mFailure;
//       return;
//     }
//     ... the test, in the child ...
//   }
//
// The child runs only this test (no sharding, its own XML report, which the parent reads to
// know it ran and passed); what it prints goes to the parent's output.

#include <string>

struct TReadOnlyMachineRun {
  // True in the child: the caller runs the test's body.
  bool mInChild = false;
  // False when the system offers no user namespace (the parent then skips with mFailure).
  bool mAvailable = true;
  // In the parent: empty when the child ran the test and it passed, else what went wrong.
  std::string mFailure;
};

// Called from a test's body, on the main thread of the test program.
TReadOnlyMachineRun RunOnReadOnlyMachine();
