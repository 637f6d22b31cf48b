#include "base/log/Log.h"

#include "base/core/ScopedFlag.h"
#include "base/files/File.h"
#include "base/files/FolderChanges.h"
#include "base/folders/UserSettings.h"
#include "base/globals/GlobalStorage.h"
#include "base/platform/NativePath.h"
#include "base/system/OperatingSystem.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Date.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>
#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kLineEndLength = 2;

// The process-wide log. A plain pointer holding one reference, so that nothing is left for
// the static destructors after the library's unload.
std::mutex gHolderLock;
TLog* gInstance = nullptr;
bool gCreationAllowed = true;

std::atomic<TLog::THeaderClock> gHeaderClock{nullptr};

// Set while the thread is inside an entry or makes the process-wide log.
__attribute__((tls_model("initial-exec"))) thread_local bool tInsideLog = false;
__attribute__((tls_model("initial-exec"))) thread_local bool tMakingLog = false;

void SystemHeaderClock(TDate& date, TDayTime& time) {
  const std::time_t now = std::time(nullptr);
  date = TDate(now);
  time = TDayTime(now);
}

// The calling thread's role as the re-entrancy flags count it: 0 without a role.
int ReentrancyIndex() {
  const EThreadRole role = HasGlobalStorage() ? CurrentThreadRole() : kThreadRoleNone;
  return IsThreadRole(role) ? role + 1 : 0;
}

TString FileIoErrorText() { return TString(u"File I/O Error"); }

[[noreturn]] void ThrowFileIoError() { throw TReadableException(FileIoErrorText()); }

}  // namespace

// Holds the role's re-entrancy flag and the thread's flag for one entry and clears both on
// every exit path. Not entered when either was set already.
class TLog::TGuard {
public:
  explicit TGuard(std::atomic<uint8_t>& roleFlag) : mRoleFlag(roleFlag) {
    if (tInsideLog) {
      return;
    }
    if (mRoleFlag.exchange(1, std::memory_order_acquire) != 0) {
      return;
    }
    tInsideLog = true;
    mEntered = true;
  }
  ~TGuard() {
    if (mEntered) {
      tInsideLog = false;
      mRoleFlag.store(0, std::memory_order_release);
    }
  }
  TGuard(const TGuard&) = delete;
  TGuard& operator=(const TGuard&) = delete;

  bool Entered() const { return mEntered; }

private:
  std::atomic<uint8_t>& mRoleFlag;
  bool mEntered = false;
};

// ---- the process-wide log

TPtr<TLog> TLog::Instance() {
  {
    std::lock_guard<std::mutex> lock(gHolderLock);
    if (gInstance || !gCreationAllowed) {
      return TPtr<TLog>(gInstance);
    }
  }
  if (tMakingLog) {
    return nullptr;
  }
  TPtr<TLog> made;
  {
    // Finding the folder may log (the settings migration copies files): those entries are
    // dropped. It runs outside the holder's lock, which stays a leaf.
    TScopedFlag making(tMakingLog);
    try {
      made = new TLog(UserSettingsDirectory(), TString(u"Log.txt"));
    } catch (...) {
      return nullptr;
    }
  }
  // A log that another thread made meanwhile wins; ours goes after the lock is left.
  std::lock_guard<std::mutex> lock(gHolderLock);
  if (!gCreationAllowed) {
    return nullptr;
  }
  if (!gInstance) {
    gInstance = made.Get();
    gInstance->AddReference();
  }
  return TPtr<TLog>(gInstance);
}

void TLog::SetInstance(TLog* log) {
  TLog* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(gHolderLock);
    if (log) {
      log->AddReference();
    }
    old = gInstance;
    gInstance = log;
  }
  if (old) {
    old->Release();
  }
}

void TLog::CloseForUnload() {
  {
    std::lock_guard<std::mutex> lock(gHolderLock);
    gCreationAllowed = false;
  }
  SetInstance(nullptr);
}

void TLog::SetHeaderClock(THeaderClock clock) { gHeaderClock.store(clock, std::memory_order_release); }

// ---- one log

TLog::TLog(const TDirectory& folder, const TString& fileName) : TLog(folder, fileName, TOptions()) {}

TLog::TLog(const TDirectory& folder, const TString& fileName, const TOptions& options)
    : mFolder(folder), mFileName(fileName), mOptions(options), mNativePath(NativePath(FilePath())) {}

TLog::~TLog() {
  {
    std::lock_guard<std::mutex> lock(mWriteLock);
    if (!mFile) {
      return;
    }
    try {
      Write("", std::string("Closing log file..."));
    } catch (...) {
    }
    CloseFile();
  }
  try {
    NotifyFolderChanged(mFolder);
  } catch (...) {
  }
}

TString TLog::FilePath() const { return mFolder.Path() + mFileName; }

void TLog::Print(const char* category, const char* format, ...) noexcept {
  char buffer[kFormatBufferSize];
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  if (written < 0) {
    buffer[0] = 0;
  }
  PrintText(category, buffer);
}

void TLog::PrintText(const char* category, const char* text) noexcept {
  TGuard guard(mReentrancyFlags[ReentrancyIndex()]);
  if (guard.Entered()) {
    EnterOrDrop(category, [text] { return std::string(text ? text : ""); });
  }
}

void TLog::PrintString(const char* category, const TString& text) noexcept {
  TGuard guard(mReentrancyFlags[ReentrancyIndex()]);
  if (guard.Entered()) {
    EnterOrDrop(category, [&text] { return text.ToStdString(TString::kEncodingSystem); });
  }
}

template <class TMakeText>
void TLog::EnterOrDrop(const char* category, TMakeText makeText) noexcept {
  try {
    Enter(category ? category : "", makeText());
  } catch (...) {
    // Memory, or a text that cannot be converted: the entry is lost, and the caller (often a
    // destructor or a host callback) goes on.
    try {
      const std::lock_guard<std::mutex> lock(mWriteLock);
      TellDropsOnce(TString(u"the entry could not be made"));
    } catch (...) {
    }
  }
}

void TLog::Enter(const char* category, const std::string& text) {
  // What Opening needs from elsewhere is gathered before the lock is taken: making the folder
  // announces it to the folder-change listeners, and the header's texts are read once.
  std::vector<std::string> header;
  if (!mIsOpen.load(std::memory_order_acquire)) {
    if (!mFolder.IsEmpty() && !mFolder.Exists()) {
      try {
        mFolder.Create(true);
      } catch (const TReadableException&) {
        // Opening the file fails then and tells it.
      }
    }
    if (mOptions.mWriteHeader) {
      header = HeaderLines();
    }
  }
  std::lock_guard<std::mutex> lock(mWriteLock);
  if (!mFile) {
    if (header.empty() && mOptions.mWriteHeader) {
      // Another thread's file was closed meanwhile (only the destructor closes it).
      header = HeaderLines();
    }
    try {
      Open(header);
    } catch (const TReadableException& exception) {
      // Without a file the line is only echoed; the next entry tries to open it again.
      CloseFile();
      TellDropsOnce(exception.Message());
    }
  }
  Write(category, text);
}

std::vector<std::string> TLog::HeaderLines() {
  TDate date = TDate::Unset();
  TDayTime time;
  const THeaderClock clock = gHeaderClock.load(std::memory_order_acquire);
  (clock ? clock : &SystemHeaderClock)(date, time);
  const std::string rule(60, '=');
  return {
      rule,
      std::string("Version : ") + kProductName + " " +
          ProductVersionText().ToStdString(TString::kEncodingSystem) + ProductPreReleaseTag() + " (" +
          ProductBuildDate() + ")",
      "Date    : " + date.ToString().ToStdString(TString::kEncodingSystem),
      "Time    : " + time.ToString().ToStdString(TString::kEncodingSystem),
      "OS      : " + OperatingSystemName().ToStdString(TString::kEncodingSystem),
      rule,
  };
}

void TLog::Open(const std::vector<std::string>& header) {
  const bool existed = FileExists(FilePath());
  if (existed && !mOptions.mOverwrite) {
    TrimFile();
  }
  const int descriptor = ::open(
      mNativePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (mOptions.mOverwrite ? O_TRUNC : O_APPEND), 0666);
  if (descriptor >= 0) {
    mFile = ::fdopen(descriptor, mOptions.mOverwrite ? "wb" : "ab");
    if (!mFile) {
      ::close(descriptor);
    }
  }
  mIsOpen.store(mFile != nullptr, std::memory_order_release);
  if (!mFile) {
    TellDropsOnce(FileIoErrorText());
  }
  mStopwatch.Restart();
  if (!mOptions.mWriteHeader) {
    return;
  }
  if (mFile && !mOptions.mOverwrite && existed) {
    WriteBytes("\r\n\r\n\r\n\r\n", 4 * kLineEndLength);
  }
  for (const std::string& line : header) {
    Write("", line);
  }
}

void TLog::TrimFile() {
  std::FILE* file = std::fopen(mNativePath.c_str(), "rbe");
  if (!file) {
    ThrowFileIoError();
  }
  std::vector<char> tail;
  bool complete = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size >= 0 && static_cast<uint64_t>(size) <= kTrimThresholdBytes) {
      std::fclose(file);
      return;
    }
    if (size > 0 && std::fseek(file, size - static_cast<long>(kTrimmedSizeBytes), SEEK_SET) == 0) {
      tail.resize(kTrimmedSizeBytes);
      complete = std::fread(tail.data(), 1, tail.size(), file) == tail.size();
    }
  }
  std::fclose(file);
  if (!complete) {
    throw TReadableException(UnexpectedEndOfFileText());
  }
  file = std::fopen(mNativePath.c_str(), "wbe");
  if (!file) {
    ThrowFileIoError();
  }
  const bool written = std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
  if (std::fclose(file) != 0 || !written) {
    throw TReadableException(FileWriteFailedText());
  }
}

void TLog::Write(const char* category, const std::string& text) {
  std::string prefix;
  if (category[0] != 0) {
    prefix = category;
    prefix += ": ";
  }
  if (mFile) {
    const bool newBlock =
        mLastCategory != category || mStopwatch.ElapsedMilliseconds() > kBlockPauseMilliseconds;
    std::string line;
    line.reserve((newBlock ? kLineEndLength : 0) + prefix.size() + text.size() + kLineEndLength);
    if (newBlock) {
      line += kLineEnd;
    }
    line += prefix;
    line += text;
    line += kLineEnd;
    bool written = true;
    if (mDroppedLines > 0) {
      const std::string note = DroppedLinesNote();
      written = WriteBytes(note.data(), note.size());
      if (written) {
        mDroppedLines = 0;
        mDropReported = false;
      }
    }
    if (written && WriteBytes(line.data(), line.size())) {
      mLastCategory = category;
      mStopwatch.Restart();
    } else {
      ++mDroppedLines;
    }
  }
  if (mOptions.mConsoleEcho) {
    TString((std::string(kProductName) + " LOG> " + prefix + text).c_str(), TString::kEncodingSystem)
        .PrintToConsole();
  }
}

std::string TLog::DroppedLinesNote() const {
  return std::string(kLineEnd) + "(" + std::to_string(mDroppedLines) +
         " log lines could not be written and were dropped)" + kLineEnd;
}

bool TLog::WriteBytes(const char* bytes, std::size_t count) {
  if (!mFile) {
    return false;
  }
  const bool written = std::fwrite(bytes, 1, count, mFile) == count;
  if (written && std::fflush(mFile) == 0) {
    return true;
  }
  // What the stream still holds of the line would reach the file with the next one: the
  // line goes whole (as far as it did not reach the file already).
  __fpurge(mFile);
  std::clearerr(mFile);
  TellDropsOnce(written ? FileFlushFailedText() : FileWriteFailedText());
  return false;
}

void TLog::TellDropsOnce(const TString& reason) {
  if (mDropReported) {
    return;
  }
  mDropReported = true;
  // The log is where failures are told, and it is the one failing: standard error is left.
  std::fprintf(stderr, "%s LOG> Lines that cannot be written to '%s' are dropped (%s)\n", kProductName,
               mNativePath.c_str(), reason.ToStdString(TString::kEncodingSystem).c_str());
  std::fflush(stderr);
}

void TLog::CloseFile() {
  if (mFile) {
    std::fclose(mFile);
    mFile = nullptr;
    mIsOpen.store(false, std::memory_order_release);
  }
}
