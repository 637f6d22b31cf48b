#pragma once

// Shared by the log tests: a stopwatch clock that the test moves by hand, a fixed date and
// time for run headers, and the log file read back with the texts that differ between builds
// and machines (the build date, the operating system) replaced by markers, so that golden
// files hold on every machine.

#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/system/OperatingSystem.h"
#include "base/text/Placeholders.h"
#include "base/values/Date.h"
#include "tests/base/GoldenFiles.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace LogTestSupport {

// Milliseconds of the hand-moved clock.
inline std::atomic<int64_t> gNow{0};

inline bool QueryFrequency(int64_t* frequency) {
  *frequency = 1000;
  return true;
}
inline int64_t ReadCounter() { return gNow.load(); }
inline uint32_t ReadTickCount() { return static_cast<uint32_t>(gNow.load()); }
inline constexpr TStopwatchClock kHandMovedClock{QueryFrequency, ReadCounter, ReadTickCount};

inline void FixedHeaderClock(TDate& date, TDayTime& time) {
  date = TDate(2025, 11, 19);
  time = TDayTime(7, 5, 9);
}

// Installs both clocks for the scope's lifetime.
class TScopedLogClocks {
public:
  TScopedLogClocks() {
    gNow = 0;
    SetStopwatchClock(&kHandMovedClock);
    TLog::SetHeaderClock(&FixedHeaderClock);
  }
  ~TScopedLogClocks() {
    TLog::SetHeaderClock(nullptr);
    SetStopwatchClock(nullptr);
  }
  TScopedLogClocks(const TScopedLogClocks&) = delete;
  TScopedLogClocks& operator=(const TScopedLogClocks&) = delete;

  void Advance(int64_t milliseconds) { gNow += milliseconds; }
};

inline void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty()) {
    return;
  }
  for (std::size_t at = text.find(search); at != std::string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

// The file's bytes with "{BUILD_DATE}" and "{OS}" in place of this build's and machine's texts.
inline std::string NormalisedLogText(const std::string& bytes) {
  std::string text = bytes;
  ReplaceAll(text, "OS      : " + OperatingSystemName().ToStdString(TString::kEncodingUtf8),
             "OS      : {OS}");
  ReplaceAll(text, std::string(" (") + ProductBuildDate() + ")", " ({BUILD_DATE})");
  return text;
}

}  // namespace LogTestSupport
