/*
 * Starts child processes through the spawn layer, logs what happens and hands the children over
 * for reaping, or keeps one with pipes to its input and output. Launches first try to have the
 * keeper running, so that tied children end with it. For a redirected child, reads go through a
 * buffer that WaitForOutput and ReadLine fill and Read empties first, while writes go straight to
 * the pipe. Both wait in poll beside a cancel event. Terminate ends the child, fires that event,
 * waits until the calls under way have left, and only then reaps the child and closes the
 * descriptors.
 */
#include "base/process/ChildProcess.h"

#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/platform/ChildSpawn.h"
#include "base/platform/NativePath.h"
#include "base/system/NarrowText.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const kProcessCategory = "Process";

void LogProcess(const char16_t* text) { WriteLogEntry(TString(kProcessCategory), TString(text)); }

void LogProcess(const char16_t* messageTemplate, const TString& text) {
  WriteLogEntryWithError(kProcessCategory, messageTemplate, text, 0);
}

void LogProcessError(const char16_t* messageTemplate, int error) {
  WriteLogEntryWithError(kProcessCategory, messageTemplate, TString(), error);
}

// Once made, the job stays until it is closed; once it failed, it is not tried again.
std::atomic<bool> gJobFailed{false};

std::vector<std::string> NativeArguments(const TStringDeque& arguments) {
  std::vector<std::string> natives;
  natives.reserve(arguments.size());
  for (const TString& argument : arguments) {
    natives.push_back(argument.ToStdString(TString::kEncodingUtf8));
  }
  return natives;
}

// The test for a regular file is needed because folders usually carry the execute bit too. stat
// follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) {
    ::close(descriptor);
    // The -1 marks it closed, so a second call does nothing and cannot close a number that was
    // given out again.
    descriptor = -1;
  }
}

// Writing to a pipe whose reader is gone raises SIGPIPE, which would end the host. For the
// scope the signal is blocked on this thread; one raised by our own write is taken back
// before the old mask returns.
class TScopedBrokenPipeSignal {
public:
  TScopedBrokenPipeSignal() {
    sigemptyset(&mPipeSignal);
    sigaddset(&mPipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the scope is not ours, and the destructor leaves it
    // pending.
    mWasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &mPipeSignal, &mPreviousMask);
  }
  ~TScopedBrokenPipeSignal() {
    if (mBroken && !mWasPending) {
      const timespec noWait{};
      // Takes the pending signal without waiting. This has to come before the old mask returns,
      // since unblocking would deliver the signal.
      while (sigtimedwait(&mPipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &mPreviousMask, nullptr);
  }
  TScopedBrokenPipeSignal(const TScopedBrokenPipeSignal&) = delete;
  TScopedBrokenPipeSignal& operator=(const TScopedBrokenPipeSignal&) = delete;

  void SetBroken() { mBroken = true; }

private:
  sigset_t mPipeSignal;
  sigset_t mPreviousMask;
  bool mWasPending = false;
  bool mBroken = false;
};

}  // namespace

void WriteLogEntryWithError(const char* category, const char16_t* messageTemplate, const TString& text,
                            int number) {
  TString entry(messageTemplate);
  FillFirstMarker(entry, text);
  entry.ReplaceFirst(TString(u"%d"), IntToString(number));
  WriteLogEntry(TString(category), entry);
}

// ---- the job

bool EnsureProcessCleanupJob() {
  // Asked before the failure flag, so a running keeper answers true whatever the flag holds.
  if (IsChildProcessKeeperRunning()) {
    return true;
  }
  if (gJobFailed.load()) {
    return false;
  }
  int failedStep = 0;
  const int error = StartChildProcessKeeper(failedStep);
  if (error == 0) {
    return true;
  }
  gJobFailed.store(true);
  LogProcessError(failedStep == 0 ? u"Failed to create process job: %d" : u"Failed to setup process job: %d", error);
  return false;
}

void CloseProcessCleanupJob() { CloseChildProcessKeeper(); }

// ---- command lines

TString QuoteCommandLineArgument(const TString& argument) {
  TString quoted = argument;
  // Backslashes are turned before quotes are replaced, because that replacement adds backslashes
  // which must survive. For example, C:\a b becomes "C:/a b" with the quotes around it, and a
  // quote inside the argument becomes '\" in the text.
  quoted.ReplaceChar(u'\\', u'/');
  quoted.ReplaceAll(TString(u"\""), TString(u"'\\\""));
  if (quoted.FindChar(u' ') >= 0) {
    quoted = TString(u"\"") + quoted + u"\"";
  }
  return quoted;
}

// Here the joined text goes to the log only; the child receives its arguments as separate strings,
// so the quoting has no effect on what it sees.
TString BuildCommandLine(const TString& executablePath, const TStringDeque& arguments) {
  TString commandLine = QuoteCommandLineArgument(executablePath);
  for (const TString& argument : arguments) {
    commandLine += u" ";
    commandLine += QuoteCommandLineArgument(argument);
  }
  return commandLine;
}

TString FindExecutableInSearchPath(const TString& name) {
  if (name.IsEmpty()) {
    return TString();
  }
  // A name with a slash is a path already: it is tested as it stands and the search path is not
  // consulted.
  if (name.FindChar(u'/') >= 0) {
    return IsExecutableFile(NativePath(name)) ? name : TString();
  }
  const char* variable = std::getenv("PATH");
  const std::string nativeName = NativePath(name);
  for (const std::string& folder : SplitNarrowText(variable ? variable : "/usr/local/bin:/usr/bin:/bin", ':')) {
    // Empty and relative entries of PATH would depend on the working directory, so they are passed
    // over.
    if (!folder.empty() && folder[0] == '/') {
      // The folder /usr/bin and the name ls give /usr/bin/ls; a folder that ends in a slash gets
      // no second one. The first match wins.
      const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + nativeName;
      if (IsExecutableFile(candidate)) {
        return NameFromNative(candidate.c_str());
      }
    }
  }
  return TString();
}

// ---- launching

uint32_t LaunchChildProcess(const TString& executablePath, const TStringDeque& arguments) {
  if (!FileExists(executablePath)) {
    return 0;
  }
  LogProcess(u"Launching child process: %s", BuildCommandLine(executablePath, arguments));
  // The answer is not needed: without a keeper, SpawnChild starts the child untied.
  EnsureProcessCleanupJob();
  TSpawnPlan plan;
  plan.mExecutable = NativePath(executablePath);
  plan.mArguments = NativeArguments(arguments);
  TSpawnedChild child;
  const int error = SpawnChild(plan, child);
  if (error != 0) {
    LogProcessError(u"CreateProcess failed (Error: %d)", error);
    return 0;
  }
  if (child.mTieError != 0) {
    LogProcessError(u"Failed to add child process to process cleanup job (error: %d)", child.mTieError);
  }
  // Copied before the hand-over, which takes the child by reference and may change it.
  const uint32_t processId = static_cast<uint32_t>(child.mProcessId);
  ReapChildWhenEnded(child);
  return processId;
}

uint32_t LaunchDesktopProgram(const TString& executablePath, const TStringDeque& arguments) {
  // The job reaps the program when it ends.
  EnsureProcessCleanupJob();
  TSpawnPlan plan;
  plan.mExecutable = NativePath(executablePath);
  plan.mArguments = NativeArguments(arguments);
  // Untied, so the program outlives the keeper and this process.
  plan.mTied = false;
  TSpawnedChild child;
  if (SpawnChild(plan, child) != 0) {
    return 0;
  }
  const uint32_t processId = static_cast<uint32_t>(child.mProcessId);
  ReapChildWhenEnded(child);
  return processId;
}

// Runs the program to its end and collects its standard output; input and error stay on /dev/null.
// It blocks without a time limit. The result is -1 when the pipe or the start failed, else what
// ReapChild gives, in waitpid's form: an exit code of 3 comes back as 768 (3 << 8).
int RunChildProcess(const TString& executablePath, const TStringDeque& arguments, std::string& output) {
  output.clear();
  int outputPipe[2];
  // Close-on-exec keeps both ends out of programs that other threads start meanwhile; a stray copy
  // of the writing end would hold back the end of the output.
  if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
    return -1;
  }
  EnsureProcessCleanupJob();
  TSpawnPlan plan;
  plan.mExecutable = NativePath(executablePath);
  plan.mArguments = NativeArguments(arguments);
  plan.mStandardStreams[1] = outputPipe[1];
  TSpawnedChild child;
  const int error = SpawnChild(plan, child);
  ::close(outputPipe[1]);
  // Our writing end is closed before the loop starts. While it stayed open, the read would never
  // report the end.
  if (error == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(outputPipe[0], buffer, sizeof(buffer));
      if (got > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
  }
  ::close(outputPipe[0]);
  return error == 0 ? ReapChild(child) : -1;
}

// ---- redirected children

// A call that uses the descriptors: entered only while they are open, and counted, so that
// Terminate closes them only after every call left.
class TRedirectedProcessImpl::TCall {
public:
  explicit TCall(TRedirectedProcessImpl& process) : mProcess(process) {
    std::lock_guard<std::mutex> lock(process.mCallLock);
    // Terminate sets mCancelled under this same lock, so a call is either counted before that and
    // waited for, or turned away. A failed start leaves mOutputRead at -1, which turns calls away
    // too.
    mEntered = !process.mCancelled.load() && process.mOutputRead >= 0;
    if (mEntered) {
      ++process.mActiveCalls;
    }
  }
  ~TCall() {
    if (mEntered) {
      std::lock_guard<std::mutex> lock(mProcess.mCallLock);
      if (--mProcess.mActiveCalls == 0) {
        mProcess.mCallsLeft.notify_all();
      }
    }
  }
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;

  explicit operator bool() const { return mEntered; }

private:
  TRedirectedProcessImpl& mProcess;
  bool mEntered = false;
};

TRedirectedProcessImpl::TRedirectedProcessImpl(const TString& executablePath, const TStringDeque& arguments) {
  LogProcess(u"Launching redirected child process: %s", BuildCommandLine(executablePath, arguments));
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    LogProcess(u"Failed to create input pipe");
    return;
  }
  if (::pipe2(output, O_CLOEXEC) != 0) {
    LogProcess(u"Failed to create output pipe");
    ::close(input[0]);
    ::close(input[1]);
    return;
  }
  // A suggestion: the system may grant less (its limit for users is often 1 MiB).
  ::fcntl(input[1], F_SETPIPE_SZ, kPipeBufferSize);
  ::fcntl(output[1], F_SETPIPE_SZ, kPipeBufferSize);
  ::fcntl(input[1], F_SETFL, O_NONBLOCK);
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);
  // Only our ends of the pipes are non-blocking, so that reads and writes can wait in poll
  // together with this event. The child's ends keep blocking, as programs expect.
  mCancelEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  EnsureProcessCleanupJob();
  TSpawnPlan plan;
  plan.mExecutable = NativePath(executablePath);
  plan.mArguments = NativeArguments(arguments);
  plan.mStandardStreams[0] = input[0];
  // The third stream stays -1, so what the child writes to standard error goes to /dev/null.
  plan.mStandardStreams[1] = output[1];
  TSpawnedChild child;
  const int error = mCancelEvent < 0 ? errno : SpawnChild(plan, child);
  // The child's ends live on in the child only: the output pipe reports its end once the
  // child (and whatever inherited its output) is gone.
  ::close(input[0]);
  ::close(output[1]);
  // Stored before the error is looked at, so that CloseDescriptors releases them after a failed
  // start as well.
  mInputWrite = input[1];
  mOutputRead = output[0];
  if (error != 0) {
    LogProcess(u"Failed to create process");
    CloseDescriptors();
    return;
  }
  if (child.mTieError != 0) {
    LogProcessError(u"Failed to add child process to process cleanup job (error: %d)", child.mTieError);
  }
  mProcessId = static_cast<uint32_t>(child.mProcessId);
  mProcessFd = child.mProcessFd;
  mRunning = true;
}

TRedirectedProcessImpl::~TRedirectedProcessImpl() {
  if (mRunning.load()) {
    Terminate(kDestructionTimeoutMilliseconds);
  } else if (mProcessFd >= 0 || mOutputRead >= 0) {
    // Ended (or seen to end by a read): reaped without waiting.
    Terminate(0);
  }
}

// mRunning alone is not enough: it drops only when a read meets the end or Terminate begins, so
// the process descriptor is asked as well. Nothing is reaped here.
bool TRedirectedProcessImpl::IsRunning() {
  TCall call(*this);
  return call && mRunning.load() && mProcessFd >= 0 && !HasChildEnded(mProcessFd);
}

// Lets the child end by itself for the given time, then kills it. Callers take turns on
// mTerminateLock; a second one finds the descriptors at -1 and has nothing left to close.
void TRedirectedProcessImpl::Terminate(int timeoutMilliseconds) {
  std::lock_guard<std::mutex> terminateLock(mTerminateLock);
  mRunning = false;
  bool ended = true;
  if (mProcessFd >= 0 && !WaitForChildEnd(mProcessFd, timeoutMilliseconds)) {
    ended = KillChild(mProcessFd) == 0;
    if (!ended) {
      LogProcess(u"Failed to teminate process");
    }
  }
  // Cancels what waits on the pipes and lets every call leave before anything is closed.
  {
    std::unique_lock<std::mutex> lock(mCallLock);
    // From here on TCall admits nobody, so the count of active calls can only fall.
    mCancelled = true;
    if (mCancelEvent >= 0) {
      const uint64_t one = 1;
      // The event is not read back anywhere here, so it stays readable and wakes every poll that
      // watches it, also one that starts later.
      [[maybe_unused]] const ssize_t written = ::write(mCancelEvent, &one, sizeof(one));
    }
    // The wait gives up mCallLock while it sleeps, which lets leaving calls count themselves out.
    mCallsLeft.wait(lock, [this] { return mActiveCalls == 0; });
  }
  if (mProcessFd >= 0) {
    TSpawnedChild child;
    child.mProcessId = static_cast<pid_t>(mProcessId);
    child.mProcessFd = mProcessFd;
    child.mTied = true;
    // After a kill that was accepted, the blocking reap is short. If the kill was refused, it
    // might wait without end, so the keeper takes the child instead.
    if (ended) {
      ReapChild(child);
    } else {
      ReapChildWhenEnded(child);
    }
    mProcessFd = -1;
  }
  CloseDescriptors();
}

void TRedirectedProcessImpl::CloseDescriptors() {
  CloseDescriptor(mInputWrite);
  CloseDescriptor(mOutputRead);
  CloseDescriptor(mCancelEvent);
}

// A point in time a wait must not pass; none for kWaitWithoutBound.
class TRedirectedProcessImpl::TDeadline {
public:
  explicit TDeadline(int timeoutMilliseconds)
      : mBounded(timeoutMilliseconds >= 0),
        mEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0))) {}

  // For poll: -1 without a bound, else the milliseconds left, rounded up.
  int RemainingMilliseconds() const {
    if (!mBounded) {
      return -1;
    }
    // Rounding up matters: with 0.4 ms left, rounding down would give 0 and end the wait early.
    // Once the deadline has passed the answer is 0, and poll looks once without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(mEnd - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<int64_t>(left, INT32_MAX)) : 0;
  }

private:
  bool mBounded;
  std::chrono::steady_clock::time_point mEnd;
};

// Notes the end only; the process descriptor stays open until Terminate reaps the child.
void TRedirectedProcessImpl::ChildExited() {
  LogProcess(u"Child process exited...");
  mRunning = false;
}

// False only when the time is up. The child's end, a cancel and a failing poll all give true, so
// the caller does not wait again.
bool TRedirectedProcessImpl::WaitForEndOrCancel(const TDeadline& deadline) {
  pollfd descriptors[2] = {{mCancelEvent, POLLIN, 0}, {mProcessFd, POLLIN, 0}};
  for (;;) {
    if (mCancelled.load()) {
      return true;
    }
    // The process descriptor stands last, so a count of 1 leaves it out when there is none.
    const int result = ::poll(descriptors, mProcessFd >= 0 ? 2 : 1, deadline.RemainingMilliseconds());
    if (result > 0) {
      return true;
    }
    if (result == 0) {
      return false;
    }
    if (errno != EINTR) {
      return true;
    }
  }
}

// Reads first and polls only when the pipe is empty, so waiting bytes are delivered even with a
// time-out of 0. The count must be above 0, since an empty read would look like the end of the
// output. got is 0 unless the outcome is kBytes.
TRedirectedProcessImpl::ERead TRedirectedProcessImpl::Receive(char* buffer, int count, int& got,
                                                              const TDeadline& deadline) {
  got = 0;
  for (;;) {
    if (mCancelled.load()) {
      return ERead::kEnded;
    }
    const ssize_t result = ::read(mOutputRead, buffer, static_cast<std::size_t>(count));
    if (result > 0) {
      got = static_cast<int>(result);
      return ERead::kBytes;
    }
    if (result == 0) {
      // Nothing more can come. A child that closed its output but still runs is waited for,
      // so that IsRunning tells the truth afterwards and the caller's next round does not spin.
      return WaitForEndOrCancel(deadline) ? ERead::kEnded : ERead::kTimedOut;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EAGAIN) {
      return ERead::kEnded;
    }
    pollfd descriptors[3] = {{mOutputRead, POLLIN, 0}, {mCancelEvent, POLLIN, 0}, {mProcessFd, POLLIN, 0}};
    const int ready = ::poll(descriptors, mProcessFd >= 0 ? 3 : 2, deadline.RemainingMilliseconds());
    if (ready == 0) {
      return ERead::kTimedOut;
    }
    if (ready < 0) {
      continue;
    }
    // The child's end counts only when the pipe has nothing to report. If both are ready, the loop
    // reads again, so the last bytes a child wrote before it ended are not lost.
    if (descriptors[0].revents == 0 && descriptors[2].revents != 0) {
      // Ended, and whatever still holds its output wrote nothing.
      return ERead::kEnded;
    }
  }
}

// Overwrites the buffer from its start, so it may be called only when everything buffered has been
// taken. The buffer has no lock of its own (mCallLock covers the count of calls), so only one
// thread may read at a time.
TRedirectedProcessImpl::ERead TRedirectedProcessImpl::FillBuffer(const TDeadline& deadline) {
  if (!mReadBuffer) {
    mReadBuffer = std::make_unique<char[]>(kReadBlockSize);
  }
  mBufferedBegin = 0;
  mBufferedEnd = 0;
  int got = 0;
  const ERead outcome = Receive(mReadBuffer.get(), kReadBlockSize, got, deadline);
  mBufferedEnd = got;
  return outcome;
}

// Appends at most count buffered bytes and returns how many. With toLineFeed it stops after the
// first line feed, which is included: of "ab\ncd" a count of 10 takes three bytes and leaves "cd",
// while a count of 2 takes "ab".
int TRedirectedProcessImpl::TakeBuffered(std::string& text, int count, bool toLineFeed) {
  const char* start = mReadBuffer ? mReadBuffer.get() + mBufferedBegin : nullptr;
  int take = std::min(count, mBufferedEnd - mBufferedBegin);
  if (take <= 0) {
    return 0;
  }
  if (toLineFeed) {
    if (const void* lineFeed = std::memchr(start, '\n', static_cast<std::size_t>(take))) {
      take = static_cast<int>(static_cast<const char*>(lineFeed) - start) + 1;
    }
  }
  text.append(start, static_cast<std::size_t>(take));
  mBufferedBegin += take;
  return take;
}

// True means that at least one byte is in the buffer for the next ReadLine or Read. The end of the
// output clears mRunning, so later calls return false at once.
bool TRedirectedProcessImpl::WaitForOutput(int timeoutMilliseconds) {
  TCall call(*this);
  if (!call || !mRunning.load()) {
    return false;
  }
  if (mBufferedBegin < mBufferedEnd) {
    return true;
  }
  switch (FillBuffer(TDeadline(timeoutMilliseconds))) {
    case ERead::kBytes:
      return true;
    case ERead::kEnded:
      ChildExited();
      return false;
    case ERead::kTimedOut:
      break;
  }
  return false;
}

// Returns a line with its line feed, a piece of maximumLength bytes without one, or, when the time
// is up, what came so far. With a maximum of 4, "hello\n" arrives as "hell" and then "o\n".
std::string TRedirectedProcessImpl::ReadLine(int maximumLength, int timeoutMilliseconds) {
  TCall call(*this);
  if (!call || !mRunning.load() || maximumLength <= 0) {
    return std::string();
  }
  // One deadline for the whole line, however many blocks it takes.
  const TDeadline deadline(timeoutMilliseconds);
  std::string line;
  for (;;) {
    TakeBuffered(line, maximumLength - static_cast<int>(line.size()), true);
    if ((!line.empty() && line.back() == '\n') || static_cast<int>(line.size()) == maximumLength) {
      return line;
    }
    switch (FillBuffer(deadline)) {
      case ERead::kBytes:
        break;
      case ERead::kEnded:
        // A line that the child's end cut off is no line.
        ChildExited();
        return std::string();
      case ERead::kTimedOut:
        // These bytes have left the buffer, so the caller must keep them and join the rest of the
        // line to them.
        return line;
    }
  }
}

// Collects count bytes and returns fewer when the time is up or the output ends; unlike ReadLine,
// it keeps what came before the end. It does not ask mRunning, so it can still be called after the
// end was noted.
std::string TRedirectedProcessImpl::Read(int count, int timeoutMilliseconds) {
  TCall call(*this);
  if (!call || count <= 0) {
    return std::string();
  }
  const TDeadline deadline(timeoutMilliseconds);
  std::string result;
  result.reserve(static_cast<std::size_t>(count));
  TakeBuffered(result, count, false);
  int total = static_cast<int>(result.size());
  // The rest goes straight from the pipe into the result.
  result.resize(static_cast<std::size_t>(count));
  while (total < count) {
    int got = 0;
    const ERead outcome = Receive(result.data() + total, count - total, got, deadline);
    if (outcome == ERead::kEnded) {
      ChildExited();
      break;
    }
    if (outcome == ERead::kTimedOut) {
      break;
    }
    total += got;
  }
  // Cuts off the zero bytes that the resize put in for what never came.
  result.resize(static_cast<std::size_t>(total));
  return result;
}

// Returns how many bytes the pipe took, which is less than length after a stall, a cancel or a
// broken pipe: if 6 of 10 bytes go in and the child then stops reading, the answer is 6. Bytes
// taken by the pipe may still be unread by the child.
int TRedirectedProcessImpl::Write(const void* bytes, int32_t length, int stallTimeoutMilliseconds) {
  TCall call(*this);
  if (!call || length <= 0) {
    return 0;
  }
  const char* data = static_cast<const char*>(bytes);
  int written = 0;
  TScopedBrokenPipeSignal brokenPipe;
  while (written < length) {
    const ssize_t result = ::write(mInputWrite, data + written, static_cast<std::size_t>(length - written));
    if (result > 0) {
      written += static_cast<int>(result);
      continue;
    }
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result < 0 && errno == EAGAIN && !mCancelled.load()) {
      // The stall time-out counts from the last byte the child took.
      pollfd descriptors[2] = {{mInputWrite, POLLOUT, 0}, {mCancelEvent, POLLIN, 0}};
      const int ready = ::poll(descriptors, 2, TDeadline(stallTimeoutMilliseconds).RemainingMilliseconds());
      if (ready == 0) {
        break;
      }
      // The next write decides. With a vanished reader it fails with EPIPE; after a cancel, a pipe
      // that is still full fails the test of mCancelled above and the loop ends.
      continue;
    }
    if (result < 0 && errno == EPIPE) {
      // Only this error comes with a SIGPIPE, so only now does the destructor have one to take
      // back.
      brokenPipe.SetBroken();
    }
    break;
  }
  return written;
}
