#include "base/system/LogEntry.h"

#include "base/text/String.h"

#include <atomic>

namespace {

std::atomic<TLogEntryObserver> gObserver{nullptr};

}  // namespace

void SetLogEntryObserver(TLogEntryObserver observer) { gObserver.store(observer, std::memory_order_release); }

// The log file arrives with the log itself; until then entries have nowhere to go but the
// observer.
void WriteLogEntry(const TString& category, const TString& text) {
  if (const TLogEntryObserver observer = gObserver.load(std::memory_order_acquire)) {
    try {
      observer(category, text);
    } catch (...) {
    }
  }
}
