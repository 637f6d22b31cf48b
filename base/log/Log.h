#pragma once

// TLog: the one diagnostic log of the process, the text file "Log.txt" in the per-user
// settings folder, shared by every plug-in instance.
//
// Each entry is one line: the category, ": " and the text (an empty category writes the text
// alone), ended by CR LF. An entry starts a new block, preceded by an empty line, when its
// category differs from the previous entry's or when more than kBlockPauseMilliseconds passed
// since the previous entry. The file is opened on the first entry (and, while that fails, on
// every later one): a run header goes first, separated from an earlier run by four empty
// lines, and a file larger than kTrimThresholdBytes is first cut back to its last
// kTrimmedSizeBytes. Every entry is flushed at once, so the file is complete when the host
// crashes. With console echo, every entry is also printed to standard output as
// "Korvane Lumbo LOG> <category>: <text>", even while the file cannot be opened.
//
// Threads: entries from several threads are written one after another under one lock, never
// interleaved, and the block decision is made under that lock too; echoed lines are printed
// under it as well. An entry that a thread makes while it is already inside the log (an
// exception raised while writing, which logs itself) is dropped, and so is an entry of a
// thread whose role (or, for threads without a role, any other thread without a role) is
// inside the log at that moment: such overlapping entries are skipped rather than waited for. While holding its lock the log calls nothing
// that takes another lock of the program (the folder is made, and the closed file announced,
// outside it), so a folder-change listener or any other code may log while holding its own
// lock.
//
// An entry never fails into its caller (callers are often destructors and host callbacks): a
// line that cannot be written (a full disk, a file-size limit, a file that cannot be opened
// or trimmed) is dropped whole, and the first drop is told once on standard error with the
// file stream's text. Once a line reaches the file again, a note of how many were dropped
// goes before it, and a later failure is told again.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/Directory.h"
#include "base/system/Clock.h"
#include "base/text/String.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class TDate;
class TDayTime;

class TLog : public TReferenceCountable {
public:
  static constexpr float kBlockPauseMilliseconds = 2000.0f;
  static constexpr uint64_t kTrimThresholdBytes = 4194304;
  static constexpr uint64_t kTrimmedSizeBytes = 1048576;
  // Print formats into a buffer of this size: the entry holds at most one byte less.
  static constexpr std::size_t kFormatBufferSize = 4096;

  // The settings a log keeps for its whole life.
  struct TOptions {
    // Opening truncates the file instead of appending (no trim, no separator between runs).
    bool mOverwrite = false;
    bool mConsoleEcho = true;
    bool mWriteHeader = true;
  };

  // The process-wide log; on first use one is made for "Log.txt" in UserSettingsDirectory.
  // Null when it cannot be made (memory), while the calling thread is making it (entries that
  // the making itself causes are dropped), and after the library began to unload.
  static TPtr<TLog> Instance();
  // Replaces the process-wide log (null: none, so the next Instance makes a new one). The old
  // log is released outside every lock: it closes when nobody else holds it.
  static void SetInstance(TLog* log);
  // The library's unload: releases the process-wide log and makes no new one afterwards.
  static void CloseForUnload();

  // Nothing is opened yet.
  TLog(const TDirectory& folder, const TString& fileName);
  TLog(const TDirectory& folder, const TString& fileName, const TOptions& options);
  // Writes "Closing log file..." (empty category) when the file is open, and closes it.
  ~TLog() override;
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // Categories are 8-bit text in the system code page; empty is allowed.
  // Formats with the C library's bounded printf; output beyond 4095 bytes is cut.
  void Print(const char* category, const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));
  void PrintText(const char* category, const char* text) noexcept;
  void PrintString(const char* category, const TString& text) noexcept;

  const TDirectory& Folder() const { return mFolder; }
  const TString& FileName() const { return mFileName; }
  TString FilePath() const;

  // The date and time that a run header shows. Tests fix them; null restores the system
  // clock. Process-wide.
  using THeaderClock = void (*)(TDate& date, TDayTime& time);
  static void SetHeaderClock(THeaderClock clock);

private:
  class TGuard;

  template <class TMakeText>
  void EnterOrDrop(const char* category, TMakeText makeText) noexcept;
  void Enter(const char* category, const std::string& text);
  // The six lines of a run header.
  static std::vector<std::string> HeaderLines();
  // Opening (under mWriteLock): the trim, the file, the separator and the run header.
  void Open(const std::vector<std::string>& header);
  void TrimFile();
  // Writing (under mWriteLock).
  void Write(const char* category, const std::string& text);
  // False when the bytes did not reach the file (the line is dropped then).
  bool WriteBytes(const char* bytes, std::size_t count);
  // Tells on standard error that lines are dropped, once until a line is written again.
  void TellDropsOnce(const TString& reason);
  std::string DroppedLinesNote() const;
  void CloseFile();

  const TDirectory mFolder;
  const TString mFileName;
  const TOptions mOptions;
  std::string mNativePath;

  // Guarded by mWriteLock.
  std::mutex mWriteLock;
  std::string mLastCategory;
  TStopwatch mStopwatch;
  // A stream of its own rather than a TFile: closing a TFile announces its folder, and the
  // log must not call out to folder-change listeners while it holds mWriteLock.
  std::FILE* mFile = nullptr;
  std::atomic<bool> mIsOpen{false};
  int64_t mDroppedLines = 0;
  bool mDropReported = false;

  // One flag per thread role: index 0 for threads without a role, r + 1 for role r.
  std::atomic<uint8_t> mReentrancyFlags[8] = {};
};
