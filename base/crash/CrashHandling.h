#pragma once

// Crash handling on guarded paths.
//
// The program guards a few paths against hardware faults (segmentation faults, bus errors,
// illegal instructions, arithmetic faults): the instance creation of the VST 2 entry point,
// the GUI routines of the editor, the player engine's block processing, the engine mixer's
// slave threads and the file handler's thread each run inside RunCrashGuarded. A fault on such
// a path reaches CrashExceptionFilter on the faulting thread, on an alternate signal stack
// (so that a stack overflow is caught too), which writes the signal number and the symbolised
// stack to the log under "CrashLog" and decides what happens next:
//   - while crash handling is on (the process-wide flag, raised at load), the guarded path's
//     own handler runs: execution leaves the faulting code, returns into RunCrashGuarded and
//     hands the crash to the fatal-exception handler that the application registered (without
//     one the process ends through EmergencyExit);
//   - once the application's fatal-error handling switched crash handling off, the fault
//     passes on to the handler that was installed before ours (the host's, or the system's
//     default action).
// Faults outside guarded paths always pass on untouched.
//
// The filter writes with write(2) through a descriptor of the log file opened in advance
// (OpenCrashLog, by the process-wide start-up), echoes the entry to standard output like
// every log entry, and otherwise calls only what StackTrace.h promises for signal handlers.

#include <type_traits>

// The process-wide flag.
void SetCrashHandlingEnabled(bool enabled);
bool IsCrashHandlingEnabled();

// The application's handling of a crash on a guarded path, given the name of the crashing
// thread's role ("???" without one). Null: none.
using TFatalExceptionHandler = void (*)(const char* threadRoleName);
void SetFatalExceptionHandler(TFatalExceptionHandler handler);
TFatalExceptionHandler FatalExceptionHandler();

// What the signal handler was given: the signal, its siginfo_t and its ucontext_t.
struct TCrashInformation {
  int mSignal = 0;
  const void* mSignalInfo = nullptr;
  const void* mContext = nullptr;
};

// Logs "Handling Exception! Code : <signal in hexadecimal>" and the trace lines under
// "CrashLog". 1 (run the guarded path's handler) while crash handling is on, else 0. Never
// throws.
int CrashExceptionFilter(const TCrashInformation& information);

// Runs function(context) as a guarded path of the calling thread (guards nest). True when the
// function returned, false when a crash ended it and the fatal-exception handler returned.
// The handler is given threadName, or without one the name of the thread's role. C++
// exceptions pass through unchanged.
using TGuardedFunction = void (*)(void* context);
bool RunCrashGuarded(TGuardedFunction function, void* context, const char* threadName = nullptr);

// The same guard for calls into outside code that the caller survives (hosted plug-ins): a
// crash is logged like any other, but instead of the fatal-exception handler the caller gets
// false and goes on. What the crashed code held (locks, memory) stays as it was.
bool RunCrashCaught(TGuardedFunction function, void* context);

template <class TFunction>
bool RunCrashCaught(TFunction&& function) {
  using TCallable = std::remove_reference_t<TFunction>;
  return RunCrashCaught([](void* context) { (*static_cast<TCallable*>(context))(); },
                        const_cast<void*>(static_cast<const void*>(&function)));
}

template <class TFunction>
bool RunCrashGuarded(TFunction&& function) {
  using TCallable = std::remove_reference_t<TFunction>;
  return RunCrashGuarded([](void* context) { (*static_cast<TCallable*>(context))(); },
                         const_cast<void*>(static_cast<const void*>(&function)));
}

// The same with the name the fatal-exception handler is given for a crash on this path.
template <class TFunction>
bool RunCrashGuardedAs(const char* threadName, TFunction&& function) {
  using TCallable = std::remove_reference_t<TFunction>;
  return RunCrashGuarded([](void* context) { (*static_cast<TCallable*>(context))(); },
                         const_cast<void*>(static_cast<const void*>(&function)), threadName);
}

// The load initialisers install the signal handlers (keeping the ones found before, to pass
// faults on to) and raise the flag; the unload initialisers put the earlier handlers back.
void InstallCrashHandlers();
void RemoveCrashHandlers();

// The descriptor the filter writes to: OpenCrashLog opens the process-wide log's file for
// appending; CloseCrashLog closes it. Without one the filter writes to standard error.
void OpenCrashLog();
void CloseCrashLog();
// Replaces the descriptor (tests); answers the one it replaced. -1: none. The caller keeps
// ownership of what it passes in.
int SetCrashLogDescriptor(int descriptor);

// Ends the process at once: the exit callbacks of the current instance's system globals run
// first, in registration order; then standard output and error are flushed and the process
// exits with status 1 (EXIT_FAILURE) without running static destructors.
[[noreturn]] void EmergencyExit();
