#include "base/core/LogEntry.h"

#include "base/log/Log.h"
#include "base/text/String.h"

#include <atomic>

namespace {

std::atomic<TLogEntryObserver> gObserver{nullptr};

}  // namespace

void SetLogEntryObserver(TLogEntryObserver observer) { gObserver.store(observer, std::memory_order_release); }

void WriteLogEntry(const TString& category, const TString& text) {
  if (const TLogEntryObserver observer = gObserver.load(std::memory_order_acquire)) {
    try {
      observer(category, text);
    } catch (...) {
    }
  }
  try {
    if (const TPtr<TLog> log = TLog::Instance()) {
      log->PrintString(category.ToStdString(TString::kEncodingSystem).c_str(), text);
    }
  } catch (...) {
  }
}
