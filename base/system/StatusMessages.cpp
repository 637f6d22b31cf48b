/*
 * Routes a status text by severity, suppression counters and calling thread to a handler, a
 * message box, the log or a standard stream. ShowStatusMessage applies the suppression and passes
 * the text to the handler in the system globals; DefaultStatusHandler chooses the output.
 */
#include "base/system/StatusMessages.h"

#include "base/system/LogEntry.h"
#include "base/system/SystemGlobals.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<TStatusMessageBox> gMessageBox{nullptr};

void PrintLine(std::FILE* stream, const TString& text) {
  std::fputs(text.CString(TString::kEncodingSystem), stream);
  std::fputc('\n', stream);
}

void LogLines(const TString& category, const TString& text) {
  for (const TString& line : text.SplitLines()) {
    if (!line.IsEmpty()) {
      WriteLogEntry(category, line);
    }
  }
}

// Once the thread manager exists, every thread but the GUI thread (threads without a role
// included) only logs and prints; before, every thread may show boxes.
bool IsOffTheGuiThread() { return TThreadManager::Instance() && CurrentThreadRole() != kThreadRoleGui; }

}  // namespace

void SetStatusMessageBox(TStatusMessageBox messageBox) {
  gMessageBox.store(messageBox, std::memory_order_release);
}

void ShowStatusMessage(const TString& text, int severity) {
  TSystemGlobals* globals = TSystemGlobals::Instance();
  // Without system globals there are no counters or installed handler to consult, so the default
  // handler is called directly.
  if (!globals) {
    DefaultStatusHandler(nullptr, text, severity);
    return;
  }
  // This step must precede the information check: a suppressed error is logged, becomes severity 0
  // and is then dropped too if information is also suppressed. In the other order it would still
  // reach the handler.
  if (globals->mBoxSuppressionCount > 0 && severity != 0) {
    LogLines(TString(severity == 2 ? u"Error Message" : u"Warning Message"), text);
    severity = 0;
  }
  if (globals->mInfoSuppressionCount > 0 && severity == 0) {
    return;
  }
  globals->mStatusHandler(globals->mStatusHandlerContext, text, severity);
}

void DefaultStatusHandler(void*, const TString& text, int severity) {
  if (IsOffTheGuiThread()) {
    // No box is shown off the GUI thread, so warnings and errors are logged as well as printed to
    // standard output.
    if (severity == 1 || severity == 2) {
      WriteLogEntry(TString(u"System"),
                    FormatWithString(TString(severity == 1 ? u"Warning: %s" : u"Error: %s"), text));
    }
    PrintLine(stdout, text);
    return;
  }
  if (severity == 1 || severity == 2) {
    const TString caption(severity == 1 ? u"Warning" : u"Error");
    if (const TStatusMessageBox messageBox = gMessageBox.load(std::memory_order_acquire)) {
      messageBox(text, caption, severity);
    } else {
      PrintLine(stderr, text);
    }
    return;
  }
  PrintLine(stdout, text);
}
