#include "base/process/ProcessPipe.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/platform/DirectoryReader.h"
#include "base/platform/Futex.h"
#include "base/platform/NativePath.h"
#include "base/process/ChildProcess.h"
#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <mutex>

// The shared object's layout: the flag, then kMagic (the rest of kSharedSize is zero).
struct TProcessEvent::TSharedState {
  // 1 while signalled.
  std::atomic<uint32_t> mSignalled;
  uint32_t mMagic;
};

namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr std::size_t kZeroFillChunk = 1024;
constexpr int kEventNameAttempts = 1000;

// The three name counters of the process.
std::atomic<int32_t> gNextBlockNumber{0};
std::atomic<int32_t> gNextTriggerNumber{0};
std::atomic<int32_t> gNextWaitNumber{0};

std::once_flag gStaleEventsRemoved;

void LogPipe(const char16_t* messageTemplate, const TString& text) {
  WriteLogEntryWithError("ProcessPipe", messageTemplate, text, 0);
}

void LogMappingError(const char16_t* messageTemplate, int error) {
  WriteLogEntryWithError("System", messageTemplate, TString(), error);
}

void LogEventError(const char16_t* messageTemplate, const TString& name, int error) {
  WriteLogEntryWithError("ProcessEvent", messageTemplate, name, error);
}

std::string SharedObjectName(const TString& name) { return "/" + name.ToStdString(TString::kEncodingUtf8); }

// A name is taken when an object of that name opens, and also when one exists that is not
// ours to open: only "not found" leaves it free.
bool EventNameIsTaken(const TString& name) {
  const int descriptor = ::shm_open(SharedObjectName(name).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (descriptor >= 0) {
    ::close(descriptor);
    return true;
  }
  return errno != ENOENT;
}

TString NumberedName(const char16_t* prefix, int32_t number) { return TString(prefix) + IntToString(number); }

TString EventName(const char16_t* prefix, std::atomic<int32_t>& counter) {
  const TString base = TString(prefix) + IntToString(static_cast<int32_t>(::getpid())) + u"-";
  TString name;
  // A folder that answers every name with an error must not hold the search forever: the
  // last name is then taken, and creating the event fails.
  for (int attempt = 0; attempt < kEventNameAttempts; ++attempt) {
    name = base + IntToString(counter.fetch_add(1));
    if (!EventNameIsTaken(name)) {
      break;
    }
  }
  return name;
}

bool WriteZeros(int descriptor, int64_t size) {
  static const char zeros[kZeroFillChunk] = {};
  int64_t left = size;
  while (left > 0) {
    // Whole chunks, then the rest.
    const std::size_t piece = left >= static_cast<int64_t>(kZeroFillChunk) ? kZeroFillChunk : static_cast<std::size_t>(left);
    std::size_t done = 0;
    while (done < piece) {
      const ssize_t written = ::write(descriptor, zeros + done, piece - done);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        if (written == 0) {
          errno = ENOSPC;
        }
        return false;
      }
      done += static_cast<std::size_t>(written);
    }
    left -= static_cast<int64_t>(piece);
  }
  return true;
}

int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool IsRunningProcess(int processId) { return ::kill(processId, 0) == 0 || errno == EPERM; }

// "<prefix><pid>-<number>" with both numbers plain decimals: the pid.
bool ParseEventName(const std::string& name, const std::string& prefix, int& processId) {
  if (name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  const std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash + 1 == name.size() || dash - prefix.size() > 9) {
    return false;
  }
  processId = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (i == dash) {
      continue;
    }
    if (name[i] < '0' || name[i] > '9') {
      return false;
    }
    if (i < dash) {
      processId = processId * 10 + (name[i] - '0');
    }
  }
  return processId > 0;
}

}  // namespace

// ---- events

TProcessEvent::~TProcessEvent() { Close(); }

bool TProcessEvent::Create(const TString& name) {
  Close();
  mName = name;
  const std::string objectName = SharedObjectName(name);
  const int descriptor = ::shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (descriptor < 0) {
    return false;
  }
  void* mapped = MAP_FAILED;
  if (::fchmod(descriptor, kPrivateFileMode) == 0 && ::ftruncate(descriptor, kSharedSize) == 0) {
    mapped = ::mmap(nullptr, kSharedSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  }
  ::close(descriptor);
  if (mapped == MAP_FAILED) {
    ::shm_unlink(objectName.c_str());
    return false;
  }
  static_assert(sizeof(TSharedState) <= kSharedSize);
  mState = static_cast<TSharedState*>(mapped);
  mState->mSignalled.store(0);
  mState->mMagic = kMagic;
  mCreated = true;
  return true;
}

bool TProcessEvent::Open(const TString& name) {
  Close();
  mName = name;
  const int descriptor = ::shm_open(SharedObjectName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (descriptor < 0) {
    if (errno != ENOENT) {
      LogEventError(u"OpenEvent of process event '%s' failed with error: %d", name, errno);
    }
    return false;
  }
  struct stat status;
  int error = 0;
  void* mapped = MAP_FAILED;
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (status.st_uid != ::geteuid()) {
    error = EPERM;
  } else if (!S_ISREG(status.st_mode) || status.st_size != kSharedSize) {
    error = EINVAL;
  } else {
    mapped = ::mmap(nullptr, kSharedSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
      error = errno;
    } else if (static_cast<TSharedState*>(mapped)->mMagic != kMagic) {
      ::munmap(mapped, kSharedSize);
      mapped = MAP_FAILED;
      error = EINVAL;
    }
  }
  ::close(descriptor);
  if (mapped == MAP_FAILED) {
    LogEventError(u"OpenEvent of process event '%s' failed with error: %d", name, error);
    return false;
  }
  mState = static_cast<TSharedState*>(mapped);
  mCreated = false;
  return true;
}

void TProcessEvent::Close() {
  if (!mState) {
    return;
  }
  if (::munmap(mState, kSharedSize) != 0) {
    LogEventError(u"CloseHandle of process event '%s' failed with error: %d", mName, errno);
  }
  mState = nullptr;
  if (mCreated) {
    ::shm_unlink(SharedObjectName(mName).c_str());
    mCreated = false;
  }
}

void TProcessEvent::Signal() {
  if (!mState) {
    LogEventError(u"Signaling of process event '%s' failed with error: %d", mName, EBADF);
    return;
  }
  mState->mSignalled.store(1, std::memory_order_release);
  const int woken = FutexWake(mState->mSignalled, 1);
  if (woken < 0) {
    LogEventError(u"Signaling of process event '%s' failed with error: %d", mName, -woken);
  }
}

bool TProcessEvent::Wait(int timeoutMilliseconds) {
  if (!mState) {
    return false;
  }
  const int64_t start = timeoutMilliseconds > 0 ? MonotonicMilliseconds() : 0;
  for (;;) {
    uint32_t signalled = 1;
    if (mState->mSignalled.compare_exchange_strong(signalled, 0, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
      return true;
    }
    int remaining = -1;
    if (timeoutMilliseconds >= 0) {
      remaining = timeoutMilliseconds - static_cast<int>(MonotonicMilliseconds() - start);
      if (timeoutMilliseconds == 0 || remaining <= 0) {
        return false;
      }
    }
    FutexWait(mState->mSignalled, 0, remaining);
  }
}

// ---- the block

TProcessPipe::~TProcessPipe() { Unmap(); }

void TProcessPipe::Unmap() {
  if (mView) {
    ::munmap(mView, static_cast<std::size_t>(mSize));
    mView = nullptr;
  }
}

bool MapSharedFile(TProcessPipe& pipe, int64_t size) {
  const std::string path = NativePath(LongPathForm(pipe.mPath));
  struct stat status;
  bool exists = false;
  if (::stat(path.c_str(), &status) == 0) {
    exists = true;
    if (size != -1 && size != static_cast<int64_t>(status.st_size)) {
      WriteLogEntryWithError("System", u"Mem mapped file has an unexpected length. Wrong file?", TString(), 0);
      return false;
    }
    size = static_cast<int64_t>(status.st_size);
  } else if (errno == ENOENT) {
    if (size == -1) {
      return false;
    }
  } else {
    LogMappingError(u"GetFileAttributes error for mem mapped file (error=%d)", errno);
    return false;
  }

  const int descriptor = exists ? ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)
                                : ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         kPrivateFileMode);
  if (descriptor < 0) {
    LogMappingError(u"Failed to open a mem mapped file (error=%d)", errno);
    return false;
  }
  // From here on a failure closes the file and removes it when it was made here.
  auto fail = [&](const char16_t* messageTemplate, int error) {
    ::close(descriptor);
    if (!exists) {
      ::unlink(path.c_str());
    }
    LogMappingError(messageTemplate, error);
    return false;
  };
  if (exists) {
    // The file opened must be the one looked at, a plain file of this user: the other end
    // names it, and nobody else may slip a file of theirs in.
    if (::fstat(descriptor, &status) != 0) {
      return fail(u"Failed to open a mem mapped file (error=%d)", errno);
    }
    if (status.st_uid != ::geteuid()) {
      return fail(u"Failed to open a mem mapped file (error=%d)", EPERM);
    }
    if (!S_ISREG(status.st_mode) || static_cast<int64_t>(status.st_size) != size) {
      return fail(u"Failed to open a mem mapped file (error=%d)", EINVAL);
    }
  } else if (!WriteZeros(descriptor, size)) {
    return fail(u"Failed to write to a mem mapped file (error=%d)", errno);
  }
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) {
    return fail(u"CreateFileMapping failed for a mem mapped file (error=%d)", EINVAL);
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (view == MAP_FAILED) {
    return fail(u"MapViewOfFile failed (error=%d)", errno);
  }
  // The mapping keeps the file's pages; the descriptor is not needed any more.
  ::close(descriptor);
  pipe.mView = view;
  pipe.mSize = size;
  return true;
}

bool TProcessPipe::Create(int64_t size) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Close();
  std::call_once(gStaleEventsRemoved, [] { RemoveStaleProcessEvents(ProcessEventDirectory()); });
  const TDirectory folder = TemporaryDirectory();
  do {
    mPath = folder.Path() + NumberedName(u"PipeMemory-", gNextBlockNumber.fetch_add(1));
  } while (FileExists(mPath) || TDirectory(mPath).Exists());
  const TString triggerName = EventName(u"KVN_PipeTrigger-", gNextTriggerNumber);
  const TString waitName = EventName(u"KVN_PipeWait-", gNextWaitNumber);

  if (!MapSharedFile(*this, size)) {
    LogPipe(u"Failed to create mem mapped file: '%s'", mPath);
    return false;
  }
  if (!mTriggerEvent.Create(triggerName)) {
    return Abandon(u"Failed to create trigger event: '%s'", triggerName);
  }
  if (!mWaitEvent.Create(waitName)) {
    return Abandon(u"Failed to create wait event : '%s'", waitName);
  }
  return true;
}

bool TProcessPipe::Open(const TString& path, const TString& creatorTriggerEventName,
                        const TString& creatorWaitEventName) {
  Close();
  mPath = path;
  if (!FileExists(mPath) || !MapSharedFile(*this, -1)) {
    LogPipe(u"Failed to open mem mapped file: '%s'", mPath);
    return false;
  }
  if (!mTriggerEvent.Open(creatorWaitEventName)) {
    return Abandon(u"Failed to open trigger event: '%s'", creatorWaitEventName);
  }
  if (!mWaitEvent.Open(creatorTriggerEventName)) {
    return Abandon(u"Failed to open wait event: '%s'", creatorTriggerEventName);
  }
  return true;
}

bool TProcessPipe::Abandon(const char16_t* messageTemplate, const TString& eventName) {
  Close();
  DeleteFile();
  LogPipe(messageTemplate, eventName);
  return false;
}

TProcessPipe::TNames TProcessPipe::Names() const {
  return TNames{mPath, mTriggerEvent.Name(), mWaitEvent.Name()};
}

void TProcessPipe::Close() {
  Unmap();
  mSize = 0;
  mTriggerEvent.Close();
  mWaitEvent.Close();
}

bool TProcessPipe::DeleteFile() { return !mPath.IsEmpty() && TFile(mPath).Delete(); }

// ---- events left behind

TDirectory ProcessEventDirectory() { return TDirectory(TString(u"/dev/shm/")); }

void RemoveStaleProcessEvents(const TDirectory& folder) {
  TDirectoryReader reader(NativePath(folder.Path()));
  if (!reader.IsOpen()) {
    return;
  }
  const uid_t user = ::geteuid();
  while (const char* entry = reader.Next()) {
    const std::string name = entry;
    int processId = 0;
    if (!ParseEventName(name, "KVN_PipeTrigger-", processId) && !ParseEventName(name, "KVN_PipeWait-", processId)) {
      continue;
    }
    struct stat status;
    if (!reader.EntryStatus(entry, false, status) || !S_ISREG(status.st_mode) || status.st_uid != user ||
        IsRunningProcess(processId)) {
      continue;
    }
    ::unlinkat(reader.Descriptor(), entry, 0);
  }
}
