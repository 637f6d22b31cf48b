#pragma once

// Shared by the child-process, pipe, shell and dialog tests: the helper program, children
// followed through process descriptors, the wait until a thread sleeps in a system call, and
// links to the helper that stand in for the desktop's programs.

#include "base/process/ChildProcess.h"
#include "base/text/String.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ProcessTestSupport {

// Generous: only a broken build ever waits this long.
inline constexpr int kPatienceMilliseconds = 20000;
// What the redirected children's reads and writes are given where a test sets no bound.
inline constexpr int kNoBound = TProcess::TRedirected::kWaitWithoutBound;
inline constexpr int kLine = 1 << 20;

inline std::string HelperNativePath() { return LUMBO_PROCESS_HELPER; }
inline TString HelperPath() { return TString(LUMBO_PROCESS_HELPER, TString::kEncodingUtf8); }

inline TStringDeque Arguments(std::initializer_list<const char*> texts) {
  TStringDeque arguments;
  for (const char* text : texts) {
    arguments.push_back(TString(text, TString::kEncodingUtf8));
  }
  return arguments;
}

// The strings as UTF-8, for comparisons with readable failure messages.
inline std::vector<std::string> Texts(const TStringDeque& strings) {
  std::vector<std::string> texts;
  for (const TString& text : strings) {
    texts.push_back(Utf8(text));
  }
  return texts;
}

// True when the recorder saw the entry.
inline bool WasLogged(const TLogRecorder& log, const char16_t* category, const std::u16string& text) {
  const TLogRecorder::TEntries entries = log.Recorded();
  return std::find(entries.begin(), entries.end(), std::make_pair(std::u16string(category), text)) !=
         entries.end();
}

// A process followed by its process descriptor, opened while it certainly exists.
class TWatchedProcess {
public:
  explicit TWatchedProcess(pid_t processId)
      : mProcessFd(static_cast<int>(::syscall(SYS_pidfd_open, processId, 0))) {}
  ~TWatchedProcess() {
    if (mProcessFd >= 0) {
      ::close(mProcessFd);
    }
  }
  TWatchedProcess(const TWatchedProcess&) = delete;
  TWatchedProcess& operator=(const TWatchedProcess&) = delete;

  bool IsValid() const { return mProcessFd >= 0; }
  int Descriptor() const { return mProcessFd; }
  // True once the process ended (within the patience).
  bool Ends() const {
    pollfd descriptor{mProcessFd, POLLIN, 0};
    return ::poll(&descriptor, 1, kPatienceMilliseconds) == 1;
  }
  bool HasEnded() const {
    pollfd descriptor{mProcessFd, POLLIN, 0};
    return ::poll(&descriptor, 1, 0) == 1;
  }

private:
  int mProcessFd;
};

// Waits (yielding, without sleeping) until the thread is blocked in poll or ppoll: its
// system call number, which the kernel shows first in /proc/self/task/<tid>/syscall.
inline bool WaitUntilThreadPolls(pid_t threadId) {
  const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
  for (long attempts = 0; attempts < 100000000L; ++attempts) {
    std::ifstream in(path);
    long number = -1;
    if (in >> number && (number == SYS_poll || number == SYS_ppoll)) {
      return true;
    }
    std::this_thread::yield();
  }
  return false;
}

// One run of a stand-in program: its arguments.
using TRecordedRun = std::vector<std::string>;

// A folder of links to the helper named after the desktop's programs, first on the search
// path while it lives, and the record of their runs.
class TFakeDesktopPrograms {
public:
  explicit TFakeDesktopPrograms(const TSandbox& sandbox, bool keepSystemPath = false)
      : mFolder(sandbox.Native("bin")), mRecord(sandbox.Native("runs.txt")) {
    std::filesystem::create_directories(mFolder);
    const char* path = std::getenv("PATH");
    mPath = std::make_unique<TScopedVariable>(
        "PATH", mFolder.string() + (keepSystemPath && path ? std::string(":") + path : std::string()));
    mRecordVariable = std::make_unique<TScopedVariable>("LUMBO_FAKE_RECORD", mRecord.string());
    mOutput = std::make_unique<TScopedVariable>("LUMBO_FAKE_OUTPUT", nullptr);
    mStatus = std::make_unique<TScopedVariable>("LUMBO_FAKE_STATUS", nullptr);
  }

  void Install(const char* name) const {
    std::filesystem::create_symlink(HelperNativePath(), mFolder / name);
  }
  std::string ProgramPath(const char* name) const { return (mFolder / name).string(); }

  // The answers of the runs to come, in order.
  void Answer(const std::vector<std::string>& outputs, const std::string& statuses = "") {
    std::string joined;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      joined += (i ? "\x1e" : "") + outputs[i];
    }
    mOutput->Set(joined);
    mStatus->Set(statuses);
  }

  std::vector<TRecordedRun> Runs() const {
    std::vector<TRecordedRun> runs;
    std::ifstream in(mRecord, std::ios::binary);
    std::string countLine;
    while (std::getline(in, countLine)) {
      TRecordedRun run;
      for (int left = std::atoi(countLine.c_str()); left > 0; --left) {
        std::string length;
        std::getline(in, length, ':');
        std::string argument(std::strtoul(length.c_str(), nullptr, 10), '\0');
        in.read(argument.data(), static_cast<std::streamsize>(argument.size()));
        in.ignore(1);
        run.push_back(argument);
      }
      runs.push_back(run);
    }
    return runs;
  }

private:
  std::filesystem::path mFolder;
  std::filesystem::path mRecord;
  std::unique_ptr<TScopedVariable> mPath;
  std::unique_ptr<TScopedVariable> mRecordVariable;
  std::unique_ptr<TScopedVariable> mOutput;
  std::unique_ptr<TScopedVariable> mStatus;
};

}  // namespace ProcessTestSupport
