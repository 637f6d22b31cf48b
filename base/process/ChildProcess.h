#pragma once

// Child processes: programs started with an argument vector (never through a shell) that end
// with the library, and children whose standard input and output the program holds.
//
// Every child started here is tied to the process cleanup job: it is killed when the job
// closes at library unload (CloseProcessCleanupJob) and when this process ends, however it
// ends, but not when the host thread that started it ends (base/platform/ChildSpawn.h says
// how). Children get no descriptor of ours beyond their standard streams; streams that are not
// redirected read and write /dev/null.
//
// Arguments reach the child exactly as given: the command line built here is only the text
// of the log line. Messages go to the log under "Process". Nothing here throws.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// ---- the process cleanup job

// Makes the job on first need (then again after it was closed): true when children are tied.
// A job that cannot be made logs "Failed to create process job: %d" or "Failed to setup
// process job: %d" with the system error, is not tried again, and children then outlive the
// program.
bool EnsureProcessCleanupJob();
// Closes the job at library unload: every child still tied to it is killed, the children
// handed to it are reaped. Nothing when there is none.
void CloseProcessCleanupJob();

// ---- command lines (the text of the log lines)

// Every '\' becomes '/', every '"' becomes the three characters '\"' preceded by an
// apostrophe ("'\""), and a text that then holds a space is enclosed in double quotes.
TString QuoteCommandLineArgument(const TString& argument);
// The quoted executable path, then a space and the quoted text of each argument.
TString BuildCommandLine(const TString& executablePath, const TStringDeque& arguments);

// The program file for a name: a name holding '/' is taken as it is when it names an
// executable file; otherwise the first executable file of that name in the folders of $PATH
// (default "/usr/local/bin:/usr/bin:/bin"; empty and relative entries are skipped, so that a
// program is never taken from the current folder). Empty when none is found.
TString FindExecutableInSearchPath(const TString& name);

// Writes a log entry from a template whose first "%s" takes the text and whose first "%d"
// then takes the number (templates without them take nothing). The process, pipe and shell
// services log their system errors with it.
void WriteLogEntryWithError(const char* category, const char16_t* messageTemplate, const TString& text,
                            int number);

// ---- launching

// Starts the program with the arguments, tied to the cleanup job, and leaves it running: its
// process id, or 0 when no file exists at the path (nothing is logged then) or the start
// failed ("CreateProcess failed (Error: %d)"). "Launching child process: %s" is logged with
// the command line before the start. The child is reaped when it ends.
uint32_t LaunchChildProcess(const TString& executablePath, const TStringDeque& arguments);

// Starts a desktop program that the user keeps (the file manager, the browser): not tied to
// the job, in a session of its own, reaped when it ends. Its process id, or 0 when the start
// failed (not logged: the shell services only report their results).
uint32_t LaunchDesktopProgram(const TString& executablePath, const TStringDeque& arguments);

// Runs the program, tied to the job, until it ends and collects what it writes to its
// standard output (its input reads /dev/null). The exit status in the form of waitpid (so
// WEXITSTATUS and WIFSIGNALED apply), -1 when it could not be started. Nothing is logged.
int RunChildProcess(const TString& executablePath, const TStringDeque& arguments, std::string& output);

// ---- redirected children

class TProcess {
public:
  class TRedirected;
};

// A child whose standard input and output are pipes held by the program. Reads come from one
// thread at a time and writes from one thread at a time (the two may be different threads);
// Terminate may come from any thread and then ends a read or write that is waiting there.
//
// Every wait is bounded by the caller: a time-out of kWaitWithoutBound waits as long as the
// child lives. The child's output is read in blocks into a buffer of kReadBlockSize bytes and
// lines are taken from there, each of at most the length the caller gives, so that a child that
// writes endless bytes without a line feed costs no more memory than that.
class TProcess::TRedirected : public TReferenceCountable {
public:
  static constexpr int kWaitWithoutBound = -1;

  virtual uint32_t ProcessId() const = 0;
  virtual bool IsRunning() = 0;
  // Waits up to the time-out for the child to end, kills it when it still runs, and closes
  // the pipes; a read or write waiting on them returns.
  virtual void Terminate(int timeoutMilliseconds) = 0;
  // Waits up to the time-out until output is there to read: false when the child ended first
  // (or was terminated), or when the time ran out.
  virtual bool WaitForOutput(int timeoutMilliseconds) = 0;
  // The next line with its line feed, bytes as they came, of at most maximumLength bytes: of a
  // longer line the first maximumLength bytes, without a line feed (the rest comes next). When
  // the time runs out, what arrived, without a line feed. Empty when not running, and when the
  // child ended before the line did.
  virtual std::string ReadLine(int maximumLength, int timeoutMilliseconds) = 0;
  // Up to count bytes: fewer when the child ended, the pipe failed or the time ran out.
  virtual std::string Read(int count, int timeoutMilliseconds) = 0;
  // The number of bytes written: all, or fewer when the pipe closed or failed, or when the child
  // took no byte for the stall time-out.
  virtual int Write(const void* bytes, int32_t length, int stallTimeoutMilliseconds) = 0;
};

class TRedirectedProcessImpl : public TProcess::TRedirected {
public:
  // Starts the child (logged as "Launching redirected child process: %s"); IsRunning tells
  // whether it started. Failures log "Failed to create input pipe", "Failed to create output
  // pipe" or "Failed to create process".
  TRedirectedProcessImpl(const TString& executablePath, const TStringDeque& arguments);
  // A child that still runs is terminated with a time-out of 2000 ms; one that ended is reaped.
  ~TRedirectedProcessImpl() override;
  TRedirectedProcessImpl(const TRedirectedProcessImpl&) = delete;
  TRedirectedProcessImpl& operator=(const TRedirectedProcessImpl&) = delete;

  uint32_t ProcessId() const override { return mProcessId; }
  bool IsRunning() override;
  void Terminate(int timeoutMilliseconds) override;
  bool WaitForOutput(int timeoutMilliseconds) override;
  std::string ReadLine(int maximumLength, int timeoutMilliseconds) override;
  std::string Read(int count, int timeoutMilliseconds) override;
  int Write(const void* bytes, int32_t length, int stallTimeoutMilliseconds) override;

  static constexpr int kReadBlockSize = 65536;
  static constexpr int kPipeBufferSize = 1048576;
  static constexpr int kDestructionTimeoutMilliseconds = 2000;

private:
  class TCall;
  class TDeadline;
  enum class ERead { kBytes, kEnded, kTimedOut };

  ERead Receive(char* buffer, int count, int& got, const TDeadline& deadline);
  // Reads what the pipe holds into the empty buffer.
  ERead FillBuffer(const TDeadline& deadline);
  // Moves up to count buffered bytes to the end of the text; the number moved.
  int TakeBuffered(std::string& text, int count, bool toLineFeed);
  bool WaitForEndOrCancel(const TDeadline& deadline);
  void ChildExited();
  void CloseDescriptors();

  // The program's ends: it writes the child's input and reads its output (non-blocking; every
  // wait polls them together with the cancel event and the child's end).
  int mInputWrite = -1;
  int mOutputRead = -1;
  // The child's process descriptor, readable once it ended.
  int mProcessFd = -1;
  uint32_t mProcessId = 0;
  std::atomic<bool> mRunning{false};

  // What was read from the pipe and not yet taken: bytes [mBufferedBegin, mBufferedEnd). The
  // reading thread's alone.
  std::unique_ptr<char[]> mReadBuffer;
  int mBufferedBegin = 0;
  int mBufferedEnd = 0;

  // Terminate raises the flag and signals the event, then waits until no call is inside
  // before it closes a descriptor, so that no call ever uses a number that was given away.
  int mCancelEvent = -1;
  std::atomic<bool> mCancelled{false};
  std::mutex mCallLock;
  std::condition_variable mCallsLeft;
  int mActiveCalls = 0;
  std::mutex mTerminateLock;
};
