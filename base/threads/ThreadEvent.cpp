#include "base/threads/ThreadEvent.h"

#include "base/core/LogEntry.h"
#include "base/system/Clock.h"
#include "base/text/String.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void LogWithErrorCode(const char* category, const char* format, int code) {
  char text[128];
  std::snprintf(text, sizeof(text), format, code);
  WriteLogEntry(TString(category), TString(text));
}

}  // namespace

TThreadEvent::TThreadEvent() {
  mHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (mHandle < 0) {
    WriteLogEntry(TString("System"), TString("FATAL error while creating a thread event. Terminating...."));
    TerminateAfterFatalError();
  }
}

std::unique_ptr<TThreadEvent> TThreadEvent::TryCreate() {
  const int handle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (handle < 0) {
    return nullptr;
  }
  return std::unique_ptr<TThreadEvent>(new TThreadEvent(handle));
}

TThreadEvent::~TThreadEvent() {
  if (mHandle < 0) {
    return;
  }
  if (close(mHandle) != 0) {
    LogWithErrorCode("ProcessEvent", "Close of thread event failed with error: %d", errno);
  }
  mHandle = -1;
}

void TThreadEvent::Signal() {
  const uint64_t one = 1;
  // A counter that is already set stays set: the event is a flag, not a semaphore.
  if (write(mHandle, &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one)) && errno != EAGAIN) {
    LogWithErrorCode("ProcessEvent", "Signaling of thread event failed with error: %d", errno);
  }
}

bool TThreadEvent::Wait(int timeoutMilliseconds) {
  TStopwatch stopwatch;
  for (;;) {
    uint64_t value = 0;
    // Reading resets the counter; of several waiters only one reads it.
    if (read(mHandle, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) {
      return true;
    }
    if (errno != EAGAIN && errno != EINTR) {
      return false;
    }
    int remaining = -1;
    if (timeoutMilliseconds >= 0) {
      remaining = timeoutMilliseconds - static_cast<int>(stopwatch.ElapsedMilliseconds());
      if (remaining <= 0) {
        return false;
      }
    }
    // Readable, interrupted or timed out: try again. Another waiter may have taken the
    // signal first; then this one waits for the rest of its time.
    pollfd descriptor{mHandle, POLLIN, 0};
    if (poll(&descriptor, 1, remaining) < 0 && errno != EINTR) {
      return false;
    }
  }
}
