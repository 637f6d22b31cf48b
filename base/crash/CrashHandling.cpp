#include "base/crash/CrashHandling.h"

#include "base/crash/StackTrace.h"
#include "base/instance/SystemGlobals.h"
#include "base/log/Log.h"
#include "base/platform/NativePath.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadEvent.h"
#include "base/threads/ThreadManager.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kCrashSignalCount = sizeof(kCrashSignals) / sizeof(kCrashSignals[0]);

// The handler symbolises on the alternate stack: its own size, and the least it accepts of an
// alternate stack that someone else set up already.
constexpr std::size_t kOwnAlternateStackBytes = 256 * 1024;
constexpr std::size_t kSmallestUsableAlternateStack = 128 * 1024;

std::atomic<bool> gCrashHandlingEnabled{false};
std::atomic<TFatalExceptionHandler> gFatalExceptionHandler{nullptr};

// Written by the load initialisers before any guarded path runs, read by the handler.
struct sigaction gPreviousActions[kCrashSignalCount];
std::atomic<bool> gInstalled{false};
pthread_key_t gAlternateStackKey;
std::atomic<bool> gAlternateStackKeyMade{false};

std::atomic<int> gCrashLogDescriptor{-1};
std::atomic<int> gOwnedCrashLogDescriptor{-1};

struct TGuardFrame {
  sigjmp_buf mJump;
  TGuardFrame* mPrevious = nullptr;
};

struct TAlternateStack {
  void* mMemory = nullptr;
  std::size_t mMappedBytes = 0;
  stack_t mPrevious = {};
  bool mChecked = false;
};

// Static TLS: the guarded audio paths must not allocate a lazy TLS block.
__attribute__((tls_model("initial-exec"))) thread_local TGuardFrame* tGuardFrame = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool tInsideFilter = false;
__attribute__((tls_model("initial-exec"))) thread_local TAlternateStack tAlternateStack;

std::size_t PageBytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// ---- the alternate stack of a guarded thread

void EnsureAlternateStack() {
  TAlternateStack& own = tAlternateStack;
  if (own.mChecked) {
    return;
  }
  own.mChecked = true;
  stack_t current = {};
  if (sigaltstack(nullptr, &current) != 0) {
    return;
  }
  if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= kSmallestUsableAlternateStack) {
    return;
  }
  // One page below the stack stays inaccessible, so that an overflowing handler faults
  // instead of overwriting other memory.
  const std::size_t guard = PageBytes();
  const std::size_t mapped = kOwnAlternateStackBytes + guard;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) {
    return;
  }
  mprotect(memory, guard, PROT_NONE);
  stack_t stack = {};
  stack.ss_sp = static_cast<char*>(memory) + guard;
  stack.ss_size = kOwnAlternateStackBytes;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, mapped);
    return;
  }
  own.mMemory = memory;
  own.mMappedBytes = mapped;
  own.mPrevious = current;
  if (gAlternateStackKeyMade.load(std::memory_order_acquire)) {
    pthread_setspecific(gAlternateStackKey, &own);
  }
}

// Gives the thread its earlier alternate stack back and frees ours. A stack that someone
// replaced meanwhile is left alone: its new owner may free it.
void ReleaseOwnAlternateStack(TAlternateStack& own) {
  if (!own.mMemory) {
    own.mChecked = false;
    return;
  }
  stack_t current = {};
  const void* ours = static_cast<char*>(own.mMemory) + PageBytes();
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_sp == ours) {
    stack_t previous = own.mPrevious;
    if (previous.ss_flags & SS_DISABLE) {
      previous = {};
      previous.ss_flags = SS_DISABLE;
    }
    sigaltstack(&previous, nullptr);
    munmap(own.mMemory, own.mMappedBytes);
  }
  own = {};
}

void ReleaseAlternateStackAtThreadEnd(void* value) { ReleaseOwnAlternateStack(*static_cast<TAlternateStack*>(value)); }

// ---- writing the entry

void WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void AppendText(char* buffer, std::size_t capacity, std::size_t& length, const char* text) {
  while (*text && length + 1 < capacity) {
    buffer[length++] = *text++;
  }
  buffer[length] = 0;
}

struct TCrashEntryWriter {
  bool mFirstLine = true;
};

// One line of the entry, as the log writes it: the first one starts a new block.
void WriteCrashLogLine(void* context, const char* text) {
  TCrashEntryWriter* writer = static_cast<TCrashEntryWriter*>(context);
  constexpr std::size_t kCapacity = kTraceLineCapacity + 64;
  char line[kCapacity];
  std::size_t length = 0;
  const int descriptor = gCrashLogDescriptor.load(std::memory_order_acquire);
  if (descriptor >= 0) {
    if (writer->mFirstLine) {
      AppendText(line, kCapacity, length, "\r\n");
    }
    AppendText(line, kCapacity, length, "CrashLog: ");
    AppendText(line, kCapacity, length, text);
    AppendText(line, kCapacity, length, "\r\n");
    WriteAll(descriptor, line, length);
  }
  length = 0;
  AppendText(line, kCapacity, length, kProductName);
  AppendText(line, kCapacity, length, " LOG> CrashLog: ");
  AppendText(line, kCapacity, length, text);
  AppendText(line, kCapacity, length, "\n");
  // Without the log's file the entry still reaches a reader: standard error.
  WriteAll(descriptor >= 0 ? STDOUT_FILENO : STDERR_FILENO, line, length);
  writer->mFirstLine = false;
}

// ---- the signal handler

int CrashSignalIndex(int signal) {
  for (int i = 0; i < kCrashSignalCount; ++i) {
    if (kCrashSignals[i] == signal) {
      return i;
    }
  }
  return -1;
}

// Hands the signal to the handler that was there before ours, or lets the system's default
// action happen.
void PassOn(int signal, siginfo_t* information, void* context) {
  const int index = CrashSignalIndex(signal);
  if (index >= 0) {
    const struct sigaction& previous = gPreviousActions[index];
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
      previous.sa_sigaction(signal, information, context);
      return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
      return;
    }
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // A fault happens again when the handler returns; a signal that was sent must be sent again.
  if (!information || information->si_code <= 0) {
    raise(signal);
  }
}

void CrashSignalHandler(int signal, siginfo_t* information, void* context) {
  const int savedErrno = errno;
  TGuardFrame* frame = tGuardFrame;
  // A fault inside the filter itself passes on: the trace of the first one is what counts.
  if (frame && !tInsideFilter) {
    tInsideFilter = true;
    const int decision = CrashExceptionFilter({signal, information, context});
    tInsideFilter = false;
    if (decision == 1) {
      tGuardFrame = frame->mPrevious;
      // The jump leaves the handler without the system's return, which would unblock it.
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, signal);
      pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
      siglongjmp(frame->mJump, 1);
    }
  }
  errno = savedErrno;
  PassOn(signal, information, context);
}

void HandleGuardedCrash(const char* threadName) {
  const TFatalExceptionHandler handler = gFatalExceptionHandler.load(std::memory_order_acquire);
  if (!handler) {
    EmergencyExit();
  }
  if (threadName) {
    handler(threadName);
    return;
  }
  TThreadManager* manager = TThreadManager::Instance();
  handler(manager ? manager->CurrentRoleName() : "???");
}

}  // namespace

void SetCrashHandlingEnabled(bool enabled) { gCrashHandlingEnabled.store(enabled, std::memory_order_release); }
bool IsCrashHandlingEnabled() { return gCrashHandlingEnabled.load(std::memory_order_acquire); }

void SetFatalExceptionHandler(TFatalExceptionHandler handler) {
  gFatalExceptionHandler.store(handler, std::memory_order_release);
}
TFatalExceptionHandler FatalExceptionHandler() { return gFatalExceptionHandler.load(std::memory_order_acquire); }

int CrashExceptionFilter(const TCrashInformation& information) {
  if (!SymbolsReady()) {
    InitializeSymbols();
  }
  TCrashEntryWriter writer;
  char text[64] = "Handling Exception! Code : ";
  std::size_t length = std::strlen(text);
  const char* digits = "0123456789ABCDEF";
  unsigned code = static_cast<unsigned>(information.mSignal);
  char reversed[8];
  int count = 0;
  do {
    reversed[count++] = digits[code & 0xF];
    code >>= 4;
  } while (code != 0 && count < 8);
  while (count > 0) {
    text[length++] = reversed[--count];
  }
  text[length] = 0;
  WriteCrashLogLine(&writer, text);

  TStackTrace trace;
  if (information.mContext) {
    trace = WalkStack(information.mContext, 0);
  }
  SymbolizeStack(trace, &WriteCrashLogLine, &writer);
  return IsCrashHandlingEnabled() ? 1 : 0;
}

bool RunCrashGuarded(TGuardedFunction function, void* context, const char* threadName) {
  if (RunCrashCaught(function, context)) {
    return true;
  }
  HandleGuardedCrash(threadName);
  return false;
}

bool RunCrashCaught(TGuardedFunction function, void* context) {
  if (!gInstalled.load(std::memory_order_acquire)) {
    function(context);
    return true;
  }
  EnsureAlternateStack();
  TGuardFrame frame;
  frame.mPrevious = tGuardFrame;
  // No signal mask is saved (that would be a system call per guarded call): the handler
  // unblocks its signal itself before it jumps back here.
  if (sigsetjmp(frame.mJump, 0) == 0) {
    tGuardFrame = &frame;
    try {
      function(context);
    } catch (...) {
      tGuardFrame = frame.mPrevious;
      throw;
    }
    tGuardFrame = frame.mPrevious;
    return true;
  }
  // Back from the handler: the frame was unlinked there.
  return false;
}

void InstallCrashHandlers() {
  if (gInstalled.load(std::memory_order_acquire)) {
    return;
  }
  // The first walk loads the unwinder's library, which must not happen inside a handler.
  void* frames[2];
  backtrace(frames, 2);
  if (!gAlternateStackKeyMade.load(std::memory_order_acquire) &&
      pthread_key_create(&gAlternateStackKey, &ReleaseAlternateStackAtThreadEnd) == 0) {
    gAlternateStackKeyMade.store(true, std::memory_order_release);
  }
  for (int i = 0; i < kCrashSignalCount; ++i) {
    struct sigaction action = {};
    action.sa_sigaction = &CrashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kCrashSignals[i], &action, &gPreviousActions[i]);
  }
  gInstalled.store(true, std::memory_order_release);
  SetCrashHandlingEnabled(true);
}

void RemoveCrashHandlers() {
  if (!gInstalled.exchange(false, std::memory_order_acq_rel)) {
    return;
  }
  for (int i = 0; i < kCrashSignalCount; ++i) {
    struct sigaction current = {};
    // A handler that someone installed after ours stays.
    if (sigaction(kCrashSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
        current.sa_sigaction == &CrashSignalHandler) {
      sigaction(kCrashSignals[i], &gPreviousActions[i], nullptr);
    }
  }
  ReleaseOwnAlternateStack(tAlternateStack);
  // The stacks of other threads that are still alive stay theirs: the system may still use
  // them, and the destructor that would free them at the threads' end is unloaded with us.
  if (gAlternateStackKeyMade.exchange(false, std::memory_order_acq_rel)) {
    pthread_key_delete(gAlternateStackKey);
  }
  CloseCrashLog();
}

void OpenCrashLog() {
  const TPtr<TLog> log = TLog::Instance();
  if (!log) {
    return;
  }
  if (!log->Folder().IsEmpty() && !log->Folder().Exists()) {
    log->Folder().Create(true);
  }
  const int descriptor = open(NativePath(log->FilePath()).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return;
  }
  CloseCrashLog();
  gOwnedCrashLogDescriptor.store(descriptor, std::memory_order_release);
  gCrashLogDescriptor.store(descriptor, std::memory_order_release);
}

void CloseCrashLog() {
  const int owned = gOwnedCrashLogDescriptor.exchange(-1, std::memory_order_acq_rel);
  if (owned < 0) {
    return;
  }
  int expected = owned;
  gCrashLogDescriptor.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
  close(owned);
}

int SetCrashLogDescriptor(int descriptor) { return gCrashLogDescriptor.exchange(descriptor, std::memory_order_acq_rel); }

void EmergencyExit() {
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    // Copied: a callback may unregister itself.
    const std::vector<TExitCallback> callbacks = globals->mExitCallbacks;
    for (TExitCallback callback : callbacks) {
      if (callback) {
        callback();
      }
    }
  }
  std::fflush(nullptr);
  _exit(EXIT_FAILURE);
}

void TerminateAfterFatalError() { EmergencyExit(); }
