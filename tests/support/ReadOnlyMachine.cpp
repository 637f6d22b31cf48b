#include "tests/support/ReadOnlyMachine.h"

#include "tests/support/SourcePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kChildVariable = "LUMBO_READ_ONLY_MACHINE_TEST";

// The child's steps before it runs the program again; a failed one is written to the pipe.
enum EReadOnlyStep : int {
  kStepUserNamespace = 1,
  kStepIdMaps,
  kStepPrivateMounts,
  kStepWritableFolder,
  kStepReadOnlyMount,
  kStepRun,
};

const char* StepText(int step) {
  switch (step) {
    case kStepUserNamespace: return "no user and mount namespace can be made";
    case kStepIdMaps: return "the namespace's user and group ids cannot be mapped";
    case kStepPrivateMounts: return "the mounts cannot be made private";
    case kStepWritableFolder: return "a temporary folder cannot be kept writable";
    case kStepReadOnlyMount: return "a mount cannot be made read-only";
    case kStepRun: return "the test program cannot be run again";
  }
  return "unknown step";
}

struct TReadOnlyMount {
  std::string mPath;
  unsigned long mFlags = 0;
};

// A mount point of /proc/self/mountinfo, its octal escapes (\040 for a space) undone.
std::string UnescapedMountPoint(const std::string& field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      path += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  if (folder == "/") {
    return true;
  }
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

// The flags a read-only remount of the mount keeps: a namespace of lesser rights may not clear
// what the mount had.
unsigned long KeptFlags(const std::string& path) {
  struct statvfs status {};
  if (::statvfs(path.c_str(), &status) != 0) {
    return 0;
  }
  unsigned long flags = 0;
  if (status.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (status.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (status.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (status.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (status.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (status.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  if (!(flags & (MS_NOATIME | MS_RELATIME))) flags |= MS_STRICTATIME;
  return flags;
}

// Every writable mount outside the kernel's own folders and the writable ones.
std::vector<TReadOnlyMount> MountsToMakeReadOnly(const std::vector<std::string>& writable) {
  std::vector<TReadOnlyMount> mounts;
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options;
    fields >> id >> parent >> device >> root >> point >> options;
    const std::string path = UnescapedMountPoint(point);
    if (path.empty() || IsAtOrBelow(path, "/proc") || IsAtOrBelow(path, "/sys") || IsAtOrBelow(path, "/dev")) {
      continue;
    }
    bool kept = false;
    for (const std::string& folder : writable) {
      kept = kept || IsAtOrBelow(path, folder);
    }
    if (kept || options == "ro" || options.compare(0, 3, "ro,") == 0) {
      continue;
    }
    mounts.push_back({path, KeptFlags(path)});
  }
  return mounts;
}

// A folder as an absolute path without a trailing separator; empty when it is none.
std::string ExistingFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  struct stat status {};
  if (folder.empty() || folder[0] != '/' || ::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return {};
  }
  return folder;
}

// The checkout and the build tree, which stay read-only even inside a writable folder (a CI
// clone below /tmp).
std::vector<std::string> ProtectedFolders(const std::vector<std::string>& writable) {
  std::vector<std::string> folders;
  for (const char* candidate : {TestEnvironment::SourceFolder(), TestEnvironment::InBuildTree("")}) {
    const std::string folder = ExistingFolder(candidate);
    bool inside = false;
    for (const std::string& outer : writable) {
      inside = inside || IsAtOrBelow(folder, outer);
    }
    bool known = false;
    for (const std::string& other : folders) {
      known = known || IsAtOrBelow(folder, other);
    }
    if (!folder.empty() && inside && !known) {
      folders.push_back(folder);
    }
  }
  return folders;
}

// The temporary folders the test program may write into: /tmp, the tests' own and the ones the
// environment names.
std::vector<std::string> TemporaryFolders() {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::string& candidate) {
    const std::string folder = ExistingFolder(candidate);
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  };
  add("/tmp");
  add(::testing::TempDir());
  for (const char* variable : {"TMPDIR", "TEST_TMPDIR"}) {
    if (const char* value = std::getenv(variable)) {
      add(value);
    }
  }
  return folders;
}

// The outermost of them: each becomes a writable mount of its own.
std::vector<std::string> OutermostFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> outermost;
  for (const std::string& folder : folders) {
    bool inside = false;
    for (const std::string& other : folders) {
      inside = inside || (other != folder && IsAtOrBelow(folder, other));
    }
    if (!inside) {
      outermost.push_back(folder);
    }
  }
  return outermost;
}

bool WriteWhole(const char* path, const char* text) {
  const int file = ::open(path, O_WRONLY | O_CLOEXEC);
  if (file < 0) {
    return false;
  }
  const std::size_t length = std::strlen(text);
  const bool written = ::write(file, text, length) == static_cast<ssize_t>(length);
  ::close(file);
  return written;
}

// In the forked child, where only async-signal-safe calls may be made until the program runs
// again: everything it needs was made before the fork.
[[noreturn]] void BecomeReadOnlyChild(int report, const std::string& uidMap, const std::string& gidMap,
                                      const std::vector<std::string>& writable,
                                      const std::vector<TReadOnlyMount>& readOnly,
                                      const std::vector<TReadOnlyMount>& protectedFolders,
                                      const std::vector<TReadOnlyMount>& writableInsideProtected,
                                      char* const* arguments, char* const* environment) {
  const auto fail = [report](int step) {
    const int failure[2] = {step, errno};
    (void)!::write(report, failure, sizeof(failure));
    ::_exit(127);
  };
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    fail(kStepUserNamespace);
  }
  if (!WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/uid_map", uidMap.c_str()) ||
      !WriteWhole("/proc/self/gid_map", gidMap.c_str())) {
    fail(kStepIdMaps);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    fail(kStepPrivateMounts);
  }
  // Each writable folder becomes a mount of its own, which the read-only remount of the one
  // that holds it leaves writable.
  for (const std::string& folder : writable) {
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      fail(kStepWritableFolder);
    }
  }
  for (const TReadOnlyMount& mount : readOnly) {
    if (::mount(nullptr, mount.mPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | mount.mFlags, nullptr) !=
        0) {
      fail(kStepReadOnlyMount);
    }
  }
  // The checkout and the build tree inside a writable folder become read-only mounts of their
  // own, and a writable folder inside them a writable one again on top (a bind copies the
  // read-only flag of the mount it comes from, so it is remounted without it).
  for (const TReadOnlyMount& folder : protectedFolders) {
    if (::mount(folder.mPath.c_str(), folder.mPath.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, folder.mPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | folder.mFlags, nullptr) !=
            0) {
      fail(kStepReadOnlyMount);
    }
  }
  for (const TReadOnlyMount& folder : writableInsideProtected) {
    if (::mount(folder.mPath.c_str(), folder.mPath.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, folder.mPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | folder.mFlags, nullptr) != 0) {
      fail(kStepWritableFolder);
    }
  }
  ::execve(arguments[0], arguments, environment);
  fail(kStepRun);
  ::_exit(127);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TReadOnlyMachineRun RunOnReadOnlyMachine() {
  TReadOnlyMachineRun run;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  if (const char* child = std::getenv(kChildVariable); child && name == child) {
    run.mInChild = true;
    return run;
  }

  static int sRuns = 0;
  const std::string reportPath = ::testing::TempDir() + "read-only-machine-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(++sRuns) + ".xml";
  ::unlink(reportPath.c_str());
  char program[4096] = {};
  const ssize_t programLength = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
  if (programLength <= 0) {
    run.mAvailable = false;
    run.mFailure = "the test program's own path cannot be read";
    return run;
  }

  // The child's program line and environment: this test alone, unsharded, with its own report.
  std::vector<std::string> argumentTexts = {std::string(program, programLength), "--gtest_filter=" + name,
                                            "--gtest_output=xml:" + reportPath};
  std::vector<std::string> environmentTexts;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string key = text.substr(0, text.find('='));
    if (key == "GTEST_SHARD_INDEX" || key == "GTEST_TOTAL_SHARDS" || key == "GTEST_SHARD_STATUS_FILE" ||
        key == "GTEST_OUTPUT" || key == "GTEST_FILTER" || key == kChildVariable) {
      continue;
    }
    environmentTexts.push_back(text);
  }
  environmentTexts.push_back(std::string(kChildVariable) + "=" + name);
  std::vector<char*> arguments, environment;
  for (std::string& text : argumentTexts) {
    arguments.push_back(text.data());
  }
  arguments.push_back(nullptr);
  for (std::string& text : environmentTexts) {
    environment.push_back(text.data());
  }
  environment.push_back(nullptr);

  const std::vector<std::string> temporary = TemporaryFolders();
  const std::vector<std::string> writable = OutermostFolders(temporary);
  const std::vector<TReadOnlyMount> readOnly = MountsToMakeReadOnly(writable);
  std::vector<TReadOnlyMount> protectedFolders;
  std::vector<TReadOnlyMount> writableInsideProtected;
  for (const std::string& folder : ProtectedFolders(writable)) {
    protectedFolders.push_back({folder, KeptFlags(folder)});
    for (const std::string& inside : temporary) {
      if (inside != folder && IsAtOrBelow(inside, folder)) {
        writableInsideProtected.push_back({inside, KeptFlags(inside)});
      }
    }
  }
  const std::string uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
  const std::string gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    run.mAvailable = false;
    run.mFailure = std::string("no pipe for the child's report: ") + std::strerror(errno);
    return run;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    BecomeReadOnlyChild(report[1], uidMap, gidMap, writable, readOnly, protectedFolders, writableInsideProtected,
                        arguments.data(), environment.data());
  }
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    run.mAvailable = false;
    run.mFailure = std::string("the test program cannot fork: ") + std::strerror(errno);
    return run;
  }
  // Nothing comes through the pipe once the program runs again: it closes on the exec.
  int failure[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(report[0], failure, sizeof(failure));
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof(failure))) {
    run.mAvailable = false;
    run.mFailure = std::string("the machine's files cannot be made read-only for the test: ") + StepText(failure[0]) +
                   " (" + std::strerror(failure[1]) + ")";
    return run;
  }

  const std::string xml = ReadWholeFile(reportPath);
  ::unlink(reportPath.c_str());
  if (xml.find("result=\"skipped\"") != std::string::npos) {
    run.mAvailable = false;
    run.mFailure = "the test skipped itself in the child (its output above says why)";
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.mFailure = WIFSIGNALED(status) ? "the child running the test ended by signal " + std::to_string(WTERMSIG(status))
                                       : "the child running the test ended with status " +
                                             std::to_string(WEXITSTATUS(status));
    return run;
  }
  if (xml.find("<testcase") == std::string::npos || xml.find("status=\"run\"") == std::string::npos ||
      xml.find("<failure") != std::string::npos) {
    run.mFailure = "the child did not report the test as run and passed";
  }
  return run;
}
