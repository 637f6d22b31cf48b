#pragma once

// TThreadEvent: an auto-reset event between the threads of this process. Signal wakes one
// waiter (or lets the next Wait pass at once when nobody waits); a passing Wait resets it.
// It stands on an eventfd, so a loop that waits for other file descriptors too (the GUI
// loop, the MIDI server) can poll its NativeHandle and then call Wait(0).
//
// Creating an event cannot be refused in a working process: when the system gives no
// descriptor, the failure is logged and the process ends (as after a crash) instead of
// running on with a thread that would never wake.

#include <memory>

class TThreadEvent {
public:
  TThreadEvent();
  ~TThreadEvent();
  // For owners that can run on without the event (a helper thread whose work then runs on
  // the caller): null, without a log or exit, when the system gives no descriptor.
  static std::unique_ptr<TThreadEvent> TryCreate();
  TThreadEvent(const TThreadEvent&) = delete;
  TThreadEvent& operator=(const TThreadEvent&) = delete;

  void Signal();

  // Waits until the event is signalled, then resets it. A negative time-out waits forever;
  // 0 only tests. True when the event was signalled, false on a time-out.
  bool Wait(int timeoutMilliseconds);

  // The descriptor that becomes readable while the event is signalled.
  int NativeHandle() const { return mHandle; }

private:
  explicit TThreadEvent(int handle) : mHandle(handle) {}

  int mHandle = -1;
};

// Ends the process at once through EmergencyExit (CrashHandling.h): the instance's exit
// callbacks run first. Defined beside EmergencyExit in base/crash/CrashHandling.cpp, which sits
// above the threads it serves.
[[noreturn]] void TerminateAfterFatalError();
