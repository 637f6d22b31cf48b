#include "base/desktop/StatusMessages.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

// Guards the handler pair of every instance against a status message that arrives from another
// thread while the GUI thread installs a handler. Held only to copy or set the pair.
std::mutex gHandlerLock;

// Once the thread manager exists, every thread but the GUI thread (threads without a role
// included) only logs and prints; before, every thread may show boxes.
bool IsOffTheGuiThread() { return TThreadManager::Instance() && CurrentThreadRole() != kThreadRoleGui; }

void PrintLine(const TString& text) { text.PrintToConsole(); }

// Handler calls of threads other than the GUI thread, counted in two slots by the parity of
// the generation in which they copied the pair (the generation changes under gHandlerLock).
// A waiter moves the generation on and waits for the old slot only, so later calls cannot
// keep it waiting. Waiters take turns under gHandlerWaitLock.
int64_t gHandlerCallGeneration = 0;
std::atomic<int32_t> gHandlerCallsInFlight[2] = {0, 0};
std::mutex gHandlerWaitLock;

// Lowers the call's slot on every way out of the handler.
class TStatusHandlerCallCount {
public:
  explicit TStatusHandlerCallCount(int slot) : mSlot(slot) {}
  ~TStatusHandlerCallCount() {
    if (mSlot >= 0) {
      gHandlerCallsInFlight[mSlot].fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  TStatusHandlerCallCount(const TStatusHandlerCallCount&) = delete;
  TStatusHandlerCallCount& operator=(const TStatusHandlerCallCount&) = delete;

private:
  const int mSlot;
};

}  // namespace

void SetStatusHandler(TStatusHandler handler, void* context) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return;
  }
  std::lock_guard<std::mutex> lock(gHandlerLock);
  globals->mStatusHandler = handler ? handler : &DefaultStatusHandler;
  globals->mStatusHandlerContext = handler ? context : nullptr;
}

bool ResetStatusHandlerIfCurrent(TStatusHandler handler, void* context) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    return false;
  }
  std::lock_guard<std::mutex> lock(gHandlerLock);
  if (globals->mStatusHandler != handler || globals->mStatusHandlerContext != context) {
    return false;
  }
  globals->mStatusHandler = &DefaultStatusHandler;
  globals->mStatusHandlerContext = nullptr;
  return true;
}

void WaitForStatusHandlerCallsOfOtherThreads() {
  std::lock_guard<std::mutex> turn(gHandlerWaitLock);
  int slot = 0;
  {
    std::lock_guard<std::mutex> lock(gHandlerLock);
    slot = int(gHandlerCallGeneration & 1);
    ++gHandlerCallGeneration;
  }
  // The calls waited for only post or log: they end in microseconds.
  while (gHandlerCallsInFlight[slot].load(std::memory_order_acquire) > 0) {
    std::this_thread::yield();
  }
}

void ShowStatusMessage(const TString& text, int severity) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  if (!globals) {
    DefaultStatusHandler(nullptr, text, severity);
    return;
  }
  if (globals->mBoxSuppressionCount.load() > 0 && severity != 0) {
    LogMessageLines(TString(severity == 2 ? u"Error Message" : u"Warning Message"), text);
    severity = 0;
  }
  if (globals->mInfoSuppressionCount.load() > 0 && severity == 0) {
    return;
  }
  TStatusHandler handler = nullptr;
  void* context = nullptr;
  const bool counted = IsOffTheGuiThread();
  int slot = -1;
  {
    std::lock_guard<std::mutex> lock(gHandlerLock);
    handler = globals->mStatusHandler;
    context = globals->mStatusHandlerContext;
    if (counted) {
      slot = int(gHandlerCallGeneration & 1);
      gHandlerCallsInFlight[slot].fetch_add(1, std::memory_order_acq_rel);
    }
  }
  const TStatusHandlerCallCount call(slot);
  (handler ? handler : &DefaultStatusHandler)(context, text, severity);
}

void DefaultStatusHandler(void*, const TString& text, int severity) {
  if (IsOffTheGuiThread()) {
    if (severity == 1 || severity == 2) {
      WriteLogEntry(TString(u"System"),
                    FormatWithString(TString(severity == 1 ? u"Warning: %s" : u"Error: %s"), text));
    }
    PrintLine(text);
    return;
  }
  if (severity == 1) {
    ShowWarningMessage(text, TString(u"Warning"));
  } else if (severity == 2) {
    ShowErrorMessage(text, TString(u"Error"));
  } else {
    PrintLine(text);
  }
}
