// Crashes on purpose in the way its argument names, as one plug-in instance of a loaded
// library would, or ("unload") goes through the library's whole unload: the tests run it as a
// child process with a settings folder of their own and read what it printed and logged. It
// prints its load address first, so that the tests can look its code addresses up in its file.

#include "base/crash/CrashHandling.h"
#include "base/crash/StackTrace.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemCallbacks.h"
#include "base/process/ChildProcess.h"
#include "base/startup/LoadInitialisers.h"
#include "base/startup/ProcessStartUp.h"
#include "base/text/String.h"
#include "tests/support/FileAccessCounter.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A page that may not be touched: a store to it faults for real, where a store through null
// would be stopped earlier by the undefined-behaviour checks of sanitised builds.
volatile int* gNoAccess = nullptr;

void Say(const char* text) { (void)!write(STDOUT_FILENO, text, std::strlen(text)); }

__attribute__((noinline)) void WriteToNoAccessPage() { *gNoAccess = 1; }

__attribute__((noinline)) void DoGuardedWork() {
  WriteToNoAccessPage();
  // Keeps the call above from becoming a jump.
  asm volatile("" ::: "memory");
}

// Runs until the stack is exhausted: the recursion ends only by the fault.
volatile bool gKeepRecursing = true;
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return gKeepRecursing ? Recurse(depth + 1) + frame[0] : 0;
}

void FirstExitCallback() { Say("exit callback 1\n"); }
void SecondExitCallback() { Say("exit callback 2\n"); }

void ExitingHandler(const char* role) {
  Say("fatal handler: ");
  Say(role);
  Say("\n");
  EmergencyExit();
}

void ReturningHandler(const char*) { Say("fatal handler returns\n"); }

// Ends the instance and unloads, as the last instance and the host's unload would.
int EndAndUnload(int32_t storage) {
  RemovePlugInInstance();
  DestroyGlobalStorage(storage);
  RunUnloadInitialisers();
  Say("unloaded\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  void* page = mmap(nullptr, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    Say("no page\n");
    return 4;
  }
  gNoAccess = static_cast<volatile int*>(page);
  RunLoadInitialisers();
  const int32_t storage = CreateGlobalStorage();
  TGlobalStorageScope scope(storage);
  AddPlugInInstance();
  AddExitCallback(&FirstExitCallback);
  AddExitCallback(&SecondExitCallback);

  Dl_info info;
  dladdr(reinterpret_cast<void*>(&main), &info);
  std::printf("module base %p\n", info.dli_fbase);
  std::fflush(stdout);

  if (mode == "guarded") {
    SetFatalExceptionHandler(&ExitingHandler);
    RunCrashGuarded([] { DoGuardedWork(); });
  } else if (mode == "no-handler") {
    SetFatalExceptionHandler(nullptr);
    RunCrashGuarded([] { DoGuardedWork(); });
  } else if (mode == "handling-off") {
    SetFatalExceptionHandler(&ExitingHandler);
    SetCrashHandlingEnabled(false);
    RunCrashGuarded([] { DoGuardedWork(); });
  } else if (mode == "unguarded") {
    SetFatalExceptionHandler(&ExitingHandler);
    DoGuardedWork();
  } else if (mode == "overflow") {
    SetFatalExceptionHandler(&ExitingHandler);
    RunCrashGuarded([] { Recurse(0); });
  } else if (mode == "returning") {
    SetFatalExceptionHandler(&ReturningHandler);
    const bool first = RunCrashGuarded([] { DoGuardedWork(); });
    const bool second = RunCrashGuarded([] {});
    std::printf("first %d second %d\n", first ? 1 : 0, second ? 1 : 0);
    std::fflush(stdout);
    return EndAndUnload(storage);
  } else if (mode == "symbols") {
    // The files that reading the crash log's symbols opens, in a process that has not read
    // them yet.
    const int64_t before = FileAccessCounter::ThreadFileOpenCount();
    LoadModuleSymbols();
    std::printf("symbol files opened %lld\n", static_cast<long long>(FileAccessCounter::ThreadFileOpenCount() - before));
    std::fflush(stdout);
    return EndAndUnload(storage);
  } else if (mode == "unload") {
    // A tied child that would sleep far longer than any test runs. Its strings go before the
    // unload takes the string layer down.
    uint32_t child = 0;
    {
      TStringDeque arguments;
      arguments.push_back(TString("1000"));
      child = LaunchChildProcess(TString("/bin/sleep"), arguments);
    }
    const int watch = child ? static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(child), 0)) : -1;
    if (watch < 0) {
      Say("no child\n");
      return 5;
    }
    const int result = EndAndUnload(storage);
    // Readable once the child has ended; waited for generously, it is killed at once.
    pollfd ended{watch, POLLIN, 0};
    Say(poll(&ended, 1, 20000) == 1 ? "child ended\n" : "child still runs\n");
    close(watch);
    return result;
  }
  Say("not reached\n");
  return 3;
}
