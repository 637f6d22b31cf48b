#pragma once

// Starting child processes from an argument vector (never through a shell), and the keeper
// that ties them to this library so that they end with it.
//
// The tie is the kernel's parent-death signal: a child that asked for it is killed when the
// thread that created it ends, which also happens when the whole process ends, however it
// ends. Because the kernel binds the signal to the creating *thread*, children are created by
// one thread of our own, the keeper, which lives until the library unloads
// (CloseChildProcessKeeper): a child started from a host thread that ends soon after must not
// die with that thread. Ending the keeper thread kills every tied child at once.
//
// posix_spawn cannot ask for the signal, so the keeper starts tied children the way the C
// library's posix_spawn does internally: clone with a shared address space, the parent
// suspended until the child has called execve (CLONE_VM | CLONE_VFORK). Everything the child
// needs (paths, argument and environment arrays, descriptors) is prepared before the clone;
// the child runs on a stack of its own and makes raw system calls only, which are
// async-signal-safe and allocate nothing. Every signal stays blocked from before the clone
// until the child has set all handlers back to their defaults, so no handler of the host
// runs in the child's copy of our memory. The child then asks for the parent-death signal
// (SIGKILL), checks that its parent still lives (the parent may have died before the request
// was made), puts its standard streams in place, closes every other descriptor, clears its
// signal mask and executes the program. An execve failure travels back in the shared memory.
//
// Untied children (programs the user keeps: the file manager, the browser) are started with
// posix_spawn in a session of their own; they are only reaped here. Either kind starts with
// default signal handling, an empty signal mask and no descriptor of ours beyond the three
// standard streams (missing ones read and write /dev/null).
//
// Children are followed through process descriptors (pidfd), so that a process id is never
// mistaken for another process that took it over. Needs Linux 5.4 or later.

#include <sys/types.h>
#include <string>
#include <vector>

struct TSpawnPlan {
  // The program file in native form; it is also the child's argv[0].
  std::string mExecutable;
  // The arguments after argv[0], each passed as it is.
  std::vector<std::string> mArguments;
  // The descriptors that become the child's standard input, output and error; -1 gives
  // /dev/null. The caller keeps (and closes) them.
  int mStandardStreams[3] = {-1, -1, -1};
  // Killed when the keeper closes or this process ends. Without a running keeper a tied child
  // is started untied.
  bool mTied = true;
};

struct TSpawnedChild {
  pid_t mProcessId = 0;
  // Readable once the child has ended; the owner reaps the child and closes it.
  int mProcessFd = -1;
  // True when the child ends with the keeper.
  bool mTied = false;
  // The system error of a tie that was asked for and could not be made (the child then runs
  // untied); 0 otherwise.
  int mTieError = 0;
};

// Starts the child. 0 on success, else the system error (of the execve, for instance ENOENT or
// EACCES, or of what failed before it); no child is left behind on failure.
int SpawnChild(const TSpawnPlan& plan, TSpawnedChild& child);

// Hands a started child to the keeper, which reaps it when it ends; a tied one is killed when
// the keeper closes. Without a keeper the child is left to the process.
void ReapChildWhenEnded(TSpawnedChild& child);

// Makes the keeper when it is not running. 0 when it runs; else the system error, and
// failedStep tells what failed: 0 its wake-up descriptor or stack, 1 its thread.
int StartChildProcessKeeper(int& failedStep);
bool IsChildProcessKeeperRunning();
// Ends the keeper: every tied child still alive is killed (those handed over with
// ReapChildWhenEnded are reaped too), and the keeper thread ends, which kills the tied
// children that others own. A later StartChildProcessKeeper makes a new keeper.
void CloseChildProcessKeeper();

// True once the child has ended (zero-time test of its process descriptor).
bool HasChildEnded(int processFd);
// Waits until the child ends, at most timeoutMilliseconds (negative: no limit). True when it
// ended.
bool WaitForChildEnd(int processFd, int timeoutMilliseconds);
// Sends SIGKILL; the system error, or 0.
int KillChild(int processFd);
// Waits for the child's end, reaps it and closes its descriptor. The exit status in the form
// of waitpid (127 << 8 for a child whose execve failed), -1 when it cannot be had.
int ReapChild(TSpawnedChild& child);
