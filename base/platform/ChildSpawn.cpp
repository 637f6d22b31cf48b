#include "base/platform/ChildSpawn.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif
#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace {

constexpr std::size_t kChildStackSize = 64 * 1024;
// The kernel's signal set: 64 signals in 8 bytes (the C library's sigset_t is larger).
constexpr int kKernelSignalSetSize = 8;
constexpr int kHighestSignal = 64;
constexpr int kExecFailedStatus = 127;

// A signal action as the kernel takes it on x86-64.
struct TKernelSignalAction {
  void (*mHandler)(int);
  unsigned long mFlags;
  void (*mRestorer)();
  uint64_t mMask;
};

// Everything the cloned child reads, prepared by the parent; the two error fields are the
// child's answer (written before it exits, read after the clone returned).
struct TCloneArguments {
  const char* mPath = nullptr;
  char* const* mArguments = nullptr;
  char* const* mEnvironment = nullptr;
  // Each at 3 or above, so that putting one in place never overwrites another.
  int mStreams[3] = {-1, -1, -1};
  pid_t mParentProcessId = 0;
  int mDescriptorLimit = 1024;
  int mExecError = 0;
  int mTieError = 0;
};

// The cloned child, between clone and execve. It shares the parent's memory (the parent is
// suspended meanwhile) and may make raw system calls only: no allocation, no lock, no
// instrumented code of the sanitizers, no signal handler of the host.
__attribute__((noinline, no_sanitize("address", "thread", "undefined"))) int RunClonedChild(void* raw) {
  TCloneArguments& arguments = *static_cast<TCloneArguments*>(raw);
  const TKernelSignalAction defaultAction{SIG_DFL, 0, nullptr, 0};
  for (int signal = 1; signal <= kHighestSignal; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) {
      syscall(SYS_rt_sigaction, signal, &defaultAction, nullptr, kKernelSignalSetSize);
    }
  }
  if (syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) {
    arguments.mTieError = errno;
  } else if (syscall(SYS_getppid) != arguments.mParentProcessId) {
    // The parent died before the request was made: nobody is left to tie us to.
    syscall(SYS_exit_group, kExecFailedStatus);
  }
  for (int stream = 0; stream < 3; ++stream) {
    if (syscall(SYS_dup2, arguments.mStreams[stream], stream) < 0) {
      arguments.mExecError = errno;
      syscall(SYS_exit_group, kExecFailedStatus);
    }
  }
  if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
    for (int descriptor = 3; descriptor < arguments.mDescriptorLimit; ++descriptor) {
      syscall(SYS_close, descriptor);
    }
  }
  const uint64_t noSignals = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, kKernelSignalSetSize);
  syscall(SYS_execve, arguments.mPath, arguments.mArguments, arguments.mEnvironment);
  arguments.mExecError = errno;
  syscall(SYS_exit_group, kExecFailedStatus);
  return kExecFailedStatus;
}

using TCloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

// The C library's clone. ThreadSanitizer wraps clone and treats the child as a forked copy:
// it records that in its own state, which CLONE_VM shares with this process, and then refuses
// every thread started here later. The child runs no instrumented code, so under that
// sanitizer the wrapper is passed by and the C library's clone taken straight from it.
TCloneFunction SystemClone() {
#if defined(LUMBO_THREAD_SANITIZER)
  static const TCloneFunction function = [] {
    void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void* symbol = library ? dlsym(library, "clone") : nullptr;
    return symbol ? reinterpret_cast<TCloneFunction>(symbol) : &clone;
  }();
  return function;
#else
  return &clone;
#endif
}

int WaitForExit(int processFd, siginfo_t& info, int options) {
  for (;;) {
    info = siginfo_t{};
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(processFd), &info, options) == 0) {
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

// On the keeper thread: clones the child. The keeper's signals are all blocked already; the
// C library's internal ones are blocked too, through the raw call.
int CloneTiedChild(TCloneArguments& arguments, void* stackTop, TSpawnedChild& child) {
  const TCloneFunction cloneFunction = SystemClone();
  const uint64_t allSignals = ~uint64_t{0};
  uint64_t previousMask = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &allSignals, &previousMask, kKernelSignalSetSize);
  int processFd = -1;
  const pid_t processId =
      cloneFunction(&RunClonedChild, stackTop, CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &arguments, &processFd);
  const int cloneError = errno;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previousMask, nullptr, kKernelSignalSetSize);
  if (processId < 0) {
    return cloneError;
  }
  if (arguments.mExecError != 0) {
    siginfo_t info;
    WaitForExit(processFd, info, WEXITED);
    close(processFd);
    return arguments.mExecError;
  }
  child.mProcessId = processId;
  child.mProcessFd = processFd;
  child.mTieError = arguments.mTieError;
  child.mTied = arguments.mTieError == 0;
  return 0;
}

struct TWatchedChild {
  pid_t mProcessId;
  int mProcessFd;
  bool mTied;
};

// The thread that creates tied children (so that they die with it) and reaps the children
// handed to it.
class TChildKeeper {
public:
  int Start(int& failedStep) {
    mOwnerProcessId = getpid();
    mWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    void* stack = mmap(nullptr, kChildStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                       -1, 0);
    if (mWakeFd < 0 || stack == MAP_FAILED) {
      const int error = errno;
      failedStep = 0;
      if (stack != MAP_FAILED) {
        munmap(stack, kChildStackSize);
      }
      if (mWakeFd >= 0) {
        close(mWakeFd);
      }
      return error;
    }
    mStack = stack;
    try {
      mThread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
      failedStep = 1;
      munmap(mStack, kChildStackSize);
      close(mWakeFd);
      return error.code().value();
    }
    return 0;
  }

  // Not after a fork: the thread lives in the process that made it only.
  bool BelongsToThisProcess() const { return mOwnerProcessId == getpid(); }

  int Spawn(TCloneArguments& arguments, TSpawnedChild& child) {
    TRequest request{&arguments, &child};
    std::unique_lock<std::mutex> lock(mLock);
    mRequests.push_back(&request);
    Wake();
    mAnswered.wait(lock, [&request] { return request.mDone; });
    return request.mResult;
  }

  void Watch(const TSpawnedChild& child, bool tied) {
    std::lock_guard<std::mutex> lock(mLock);
    mWatched.push_back(TWatchedChild{child.mProcessId, child.mProcessFd, tied});
    Wake();
  }

  void Close() {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mStopping = true;
      Wake();
    }
    mThread.join();
    close(mWakeFd);
    munmap(mStack, kChildStackSize);
  }

private:
  struct TRequest {
    TCloneArguments* mArguments;
    TSpawnedChild* mChild;
    int mResult = 0;
    bool mDone = false;
  };

  void Wake() {
    const uint64_t one = 1;
    // A full counter is still a wake-up.
    [[maybe_unused]] const ssize_t written = write(mWakeFd, &one, sizeof(one));
  }

  void Run() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);
    pthread_setname_np(pthread_self(), "Child Processes");
    std::vector<pollfd> descriptors;
    for (;;) {
      descriptors.assign(1, pollfd{mWakeFd, POLLIN, 0});
      {
        std::lock_guard<std::mutex> lock(mLock);
        for (const TWatchedChild& watched : mWatched) {
          descriptors.push_back(pollfd{watched.mProcessFd, POLLIN, 0});
        }
      }
      if (poll(descriptors.data(), descriptors.size(), -1) < 0) {
        continue;
      }
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t taken = read(mWakeFd, &count, sizeof(count));
      std::lock_guard<std::mutex> lock(mLock);
      while (!mRequests.empty()) {
        TRequest* request = mRequests.front();
        mRequests.pop_front();
        request->mResult =
            CloneTiedChild(*request->mArguments, static_cast<char*>(mStack) + kChildStackSize, *request->mChild);
        request->mDone = true;
      }
      mAnswered.notify_all();
      for (std::size_t i = 1; i < descriptors.size(); ++i) {
        if (descriptors[i].revents != 0) {
          ReapIfEnded(descriptors[i].fd);
        }
      }
      if (mStopping) {
        break;
      }
    }
    // Closing: what is tied ends now; untied children that still run are left to the system.
    std::lock_guard<std::mutex> lock(mLock);
    for (const TWatchedChild& watched : mWatched) {
      siginfo_t info;
      if (watched.mTied) {
        KillChild(watched.mProcessFd);
        WaitForExit(watched.mProcessFd, info, WEXITED);
      } else {
        WaitForExit(watched.mProcessFd, info, WEXITED | WNOHANG);
      }
      close(watched.mProcessFd);
    }
    mWatched.clear();
  }

  // Under the lock.
  void ReapIfEnded(int processFd) {
    for (auto it = mWatched.begin(); it != mWatched.end(); ++it) {
      if (it->mProcessFd != processFd) {
        continue;
      }
      siginfo_t info;
      const int error = WaitForExit(processFd, info, WEXITED | WNOHANG);
      // ECHILD: the host reaped it (a SIGCHLD handler of its own); it is gone all the same.
      if ((error == 0 && info.si_pid != 0) || error == ECHILD) {
        close(processFd);
        mWatched.erase(it);
      }
      return;
    }
  }

  pid_t mOwnerProcessId = 0;
  int mWakeFd = -1;
  void* mStack = nullptr;
  std::thread mThread;
  std::mutex mLock;
  std::condition_variable mAnswered;
  std::deque<TRequest*> mRequests;
  std::vector<TWatchedChild> mWatched;
  bool mStopping = false;
};

// Guards the keeper's life and serialises the spawns through it. The keeper is never
// destroyed at the program's end: its thread may still run then.
std::mutex gKeeperLock;
TChildKeeper* gKeeper = nullptr;

// Under gKeeperLock. A keeper inherited through a fork has no thread here: it is abandoned.
TChildKeeper* RunningKeeper() {
  if (gKeeper && !gKeeper->BelongsToThisProcess()) {
    gKeeper = nullptr;
  }
  return gKeeper;
}

// A copy at 3 or above of a descriptor below 3 (the host may have closed its standard
// streams, so that ours took their numbers); -1 when none was needed.
int RaisedCopy(int& descriptor) {
  if (descriptor >= 3) {
    return -1;
  }
  const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) {
    descriptor = copy;
  }
  return copy;
}

int SpawnWithPosixSpawn(const TSpawnPlan& plan, char* const* arguments, const int streams[3], TSpawnedChild& child) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int stream = 0; stream < 3; ++stream) {
    posix_spawn_file_actions_adddup2(&actions, streams[stream], stream);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (!plan.mTied) {
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t processId = 0;
  const int error = posix_spawn(&processId, plan.mExecutable.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    return error;
  }
  const int processFd = static_cast<int>(syscall(SYS_pidfd_open, processId, 0));
  if (processFd < 0) {
    // A child that cannot be followed is not kept.
    const int pidfdError = errno;
    kill(processId, SIGKILL);
    int status = 0;
    waitpid(processId, &status, 0);
    return pidfdError;
  }
  child.mProcessId = processId;
  child.mProcessFd = processFd;
  return 0;
}

int DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536) {
    return static_cast<int>(limit.rlim_cur);
  }
  return 65536;
}

}  // namespace

int SpawnChild(const TSpawnPlan& plan, TSpawnedChild& child) {
  child = TSpawnedChild{};
  std::vector<char*> arguments;
  arguments.reserve(plan.mArguments.size() + 2);
  arguments.push_back(const_cast<char*>(plan.mExecutable.c_str()));
  for (const std::string& argument : plan.mArguments) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);

  int nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullDevice < 0) {
    return errno;
  }
  int raisedNullDevice = RaisedCopy(nullDevice);
  int streams[3];
  int raisedCopies[3];
  for (int stream = 0; stream < 3; ++stream) {
    streams[stream] = plan.mStandardStreams[stream] >= 0 ? plan.mStandardStreams[stream] : nullDevice;
    raisedCopies[stream] = RaisedCopy(streams[stream]);
  }

  int result = EBADF;
  if (streams[0] >= 3 && streams[1] >= 3 && streams[2] >= 3) {
    std::lock_guard<std::mutex> lock(gKeeperLock);
    TChildKeeper* keeper = RunningKeeper();
    if (plan.mTied && keeper) {
      TCloneArguments cloneArguments;
      cloneArguments.mPath = plan.mExecutable.c_str();
      cloneArguments.mArguments = arguments.data();
      cloneArguments.mEnvironment = environ;
      for (int stream = 0; stream < 3; ++stream) {
        cloneArguments.mStreams[stream] = streams[stream];
      }
      cloneArguments.mParentProcessId = getpid();
      cloneArguments.mDescriptorLimit = DescriptorLimit();
      result = keeper->Spawn(cloneArguments, child);
    } else {
      result = SpawnWithPosixSpawn(plan, arguments.data(), streams, child);
    }
  }

  for (int copy : raisedCopies) {
    if (copy >= 0) {
      close(copy);
    }
  }
  if (raisedNullDevice >= 0) {
    close(raisedNullDevice);
  } else {
    close(nullDevice);
  }
  return result;
}

void ReapChildWhenEnded(TSpawnedChild& child) {
  if (child.mProcessFd < 0) {
    return;
  }
  std::lock_guard<std::mutex> lock(gKeeperLock);
  if (TChildKeeper* keeper = RunningKeeper()) {
    keeper->Watch(child, child.mTied);
  } else {
    close(child.mProcessFd);
  }
  child.mProcessFd = -1;
}

int StartChildProcessKeeper(int& failedStep) {
  failedStep = 0;
  std::lock_guard<std::mutex> lock(gKeeperLock);
  if (RunningKeeper()) {
    return 0;
  }
  auto* keeper = new TChildKeeper;
  const int error = keeper->Start(failedStep);
  if (error != 0) {
    delete keeper;
    return error;
  }
  gKeeper = keeper;
  return 0;
}

bool IsChildProcessKeeperRunning() {
  std::lock_guard<std::mutex> lock(gKeeperLock);
  return RunningKeeper() != nullptr;
}

void CloseChildProcessKeeper() {
  std::lock_guard<std::mutex> lock(gKeeperLock);
  TChildKeeper* keeper = RunningKeeper();
  if (!keeper) {
    return;
  }
  keeper->Close();
  delete keeper;
  gKeeper = nullptr;
}

bool HasChildEnded(int processFd) { return WaitForChildEnd(processFd, 0); }

bool WaitForChildEnd(int processFd, int timeoutMilliseconds) {
  if (processFd < 0) {
    return true;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int remaining = timeoutMilliseconds;
  for (;;) {
    pollfd descriptor{processFd, POLLIN, 0};
    const int ready = poll(&descriptor, 1, remaining);
    if (ready > 0) {
      return true;
    }
    if (ready == 0 || errno != EINTR) {
      return false;
    }
    if (timeoutMilliseconds >= 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const int64_t elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      remaining = static_cast<int>(timeoutMilliseconds - elapsed);
      if (remaining < 0) {
        remaining = 0;
      }
    }
  }
}

int KillChild(int processFd) {
  if (syscall(SYS_pidfd_send_signal, processFd, SIGKILL, nullptr, 0) == 0 || errno == ESRCH) {
    return 0;
  }
  return errno;
}

int ReapChild(TSpawnedChild& child) {
  if (child.mProcessFd < 0) {
    return -1;
  }
  siginfo_t info;
  int status = -1;
  if (WaitForExit(child.mProcessFd, info, WEXITED) == 0) {
    if (info.si_code == CLD_EXITED) {
      status = (info.si_status & 0xff) << 8;
    } else {
      status = (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
    }
  }
  close(child.mProcessFd);
  child.mProcessFd = -1;
  return status;
}
