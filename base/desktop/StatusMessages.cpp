#include "base/desktop/StatusMessages.h"

#include "base/desktop/MessageBoxes.h"
#include "base/log/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"

#include <mutex>

namespace {

// Guards the handler pair of every instance against a status message that arrives from another
// thread while the GUI thread installs a handler. Held only to copy or set the pair.
std::mutex gHandlerLock;

// Once the thread manager exists, every thread but the GUI thread (threads without a role
// included) only logs and prints; before, every thread may show boxes.
bool IsOffTheGuiThread() { return TThreadManager::Instance() && CurrentThreadRole() != kThreadRoleGui; }

void PrintLine(const TString& text) { text.PrintToConsole(); }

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
  {
    std::lock_guard<std::mutex> lock(gHandlerLock);
    handler = globals->mStatusHandler;
    context = globals->mStatusHandlerContext;
  }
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
