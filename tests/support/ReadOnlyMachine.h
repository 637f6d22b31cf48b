#pragma once

// Runs the current test again in a child process that may write into a temporary folder of its
// own and nowhere else: a user and a mount namespace of its own in which a fresh folder of the
// parent's temporary folder is bound over /tmp and another over /dev/shm, every other mount but
// /proc is remounted read-only, and the checkout, the build tree and the test program stay
// readable where they lie inside /tmp (a clone below /tmp), read-only. Other programs' files in
// /tmp and /dev/shm are out of the child's sight; the child's TMPDIR and TEST_TMPDIR name its
// own /tmp, and its user folders (tests/support/TestUserFolders.h) are made there afresh. An X
// server the child starts puts its socket into that /tmp and listens on the abstract socket of
// its display number too, which the -displayfd search keeps apart from every other server's.
// For tests that let random input loose on the program, whose disk browser moves to the Trash,
// renames and moves whatever folder it is told to: run as root, as CI runs, such a test once
// moved /var and the checkout itself into its temporary home's Trash, and with /tmp writable it
// could still move other programs' files from there.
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
// The child runs only this test (no sharding, its own XML report in its own /tmp, which the
// parent reads to know it ran and passed); what it prints goes to the parent's output. The
// folder goes when the child has ended.
//
// Where the child's folders cannot be made so (no user namespace: a kernel or a container's
// seccomp profile that forbids them), a run as root fails with the reason: its random input
// would reach every file of the machine, and a test that passes without running hides that it
// never ran. A run as another user skips with the reason instead: it cannot harm the system's
// folders, but its input could still move the user's own files, the checkout among them, so it
// does not run unguarded either.

#include <string>

struct TReadOnlyMachineRun {
  // True in the child: the caller runs the test's body.
  bool mInChild = false;
  // False where the test does not run and may skip (mFailure says why): the child's folders
  // cannot be made for a user other than root, or the test skipped itself in the child.
  bool mAvailable = true;
  // In the parent: empty when the child ran the test and it passed, else what went wrong.
  std::string mFailure;
};

// Called from a test's body, on the main thread of the test program.
TReadOnlyMachineRun RunOnReadOnlyMachine();
