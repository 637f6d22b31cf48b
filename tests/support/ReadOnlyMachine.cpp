#include "tests/support/ReadOnlyMachine.h"

#include "tests/support/SourcePaths.h"
#include "tests/support/TestUserFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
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
  kStepKeptFolder,
  kStepOwnFolder,
  kStepReadOnlyMount,
  kStepRun,
};

const char* StepText(int step) {
  switch (step) {
    case kStepUserNamespace: return "no user and mount namespace can be made";
    case kStepIdMaps: return "the namespace's user and group ids cannot be mapped";
    case kStepPrivateMounts: return "the mounts cannot be made private";
    case kStepKeptFolder: return "the checkout, the build tree or the test program cannot be kept readable in /tmp";
    case kStepOwnFolder: return "the child's own folder cannot be bound over /tmp or /dev/shm";
    case kStepReadOnlyMount: return "a mount cannot be made read-only";
    case kStepRun: return "the test program cannot be run again";
  }
  return "unknown step";
}

// The child's report, in its own /tmp.
constexpr const char* kChildReport = "/tmp/read-only-machine-report.xml";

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

// Every writable mount but /proc (whose files the program writes, its threads' names among
// them) and those at or below the folders the child's own ones cover.
std::vector<TReadOnlyMount> MountsToMakeReadOnly(const std::vector<std::string>& covered) {
  std::vector<TReadOnlyMount> mounts;
  std::ifstream info("/proc/self/mountinfo");
  for (std::string line; std::getline(info, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options;
    fields >> id >> parent >> device >> root >> point >> options;
    const std::string path = UnescapedMountPoint(point);
    if (path.empty() || IsAtOrBelow(path, "/proc")) {
      continue;
    }
    bool inside = false;
    for (const std::string& folder : covered) {
      inside = inside || IsAtOrBelow(path, folder);
    }
    if (inside || options == "ro" || options.compare(0, 3, "ro,") == 0) {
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

// A system folder that the child's own folder covers.
struct TCoveredFolder {
  std::string mTarget;  // "/tmp"
  std::string mOwn;     // the child's folder bound over it
};

// A folder that lies below a covered one and stays readable there: bound read-only into the
// child's own folder (mInOwn), which then shows it at its own path.
struct TKeptFolder {
  std::string mPath;
  std::string mInOwn;
  unsigned long mFlags = 0;
};

// The checkout, the build tree and the test program's folder, where they lie inside a covered
// folder (a CI clone below /tmp); each made in the child's own folder as an empty folder to
// bind it onto.
std::vector<TKeptFolder> KeptFolders(const std::vector<TCoveredFolder>& covered, const std::string& program) {
  std::vector<TKeptFolder> kept;
  const std::string programFolder = std::filesystem::path(program).parent_path().string();
  for (const std::string& candidate :
       {std::string(TestEnvironment::SourceFolder()), std::string(TestEnvironment::InBuildTree("")), programFolder}) {
    const std::string folder = ExistingFolder(candidate);
    bool known = folder.empty();
    for (const TKeptFolder& other : kept) {
      known = known || IsAtOrBelow(folder, other.mPath);
    }
    for (const TCoveredFolder& cover : covered) {
      if (known || folder == cover.mTarget || !IsAtOrBelow(folder, cover.mTarget)) {
        continue;
      }
      kept.push_back({folder, cover.mOwn + folder.substr(cover.mTarget.size()), KeptFlags(folder)});
      std::error_code ignored;
      std::filesystem::create_directories(kept.back().mInOwn, ignored);
      known = true;
    }
  }
  return kept;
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
                                      const std::vector<TCoveredFolder>& covered,
                                      const std::vector<TKeptFolder>& kept,
                                      const std::vector<TReadOnlyMount>& readOnly, char* const* arguments,
                                      char* const* environment) {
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
  // The folders to keep go into the child's own folders first, read-only, while their paths
  // still reach them (a bind copies the flags of the mount it comes from, so it is remounted).
  for (const TKeptFolder& folder : kept) {
    if (::mount(folder.mPath.c_str(), folder.mInOwn.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(nullptr, folder.mInOwn.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | folder.mFlags, nullptr) !=
            0) {
      fail(kStepKeptFolder);
    }
  }
  // Then the own folders over /tmp and /dev/shm, with the kept folders inside them.
  for (const TCoveredFolder& folder : covered) {
    if (::mount(folder.mOwn.c_str(), folder.mTarget.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      fail(kStepOwnFolder);
    }
  }
  for (const TKeptFolder& folder : kept) {
    if (::mount(nullptr, folder.mPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | folder.mFlags, nullptr) !=
        0) {
      fail(kStepKeptFolder);
    }
  }
  // Everything else read-only: the own folders are mounts of their own, which the remounts of
  // the ones that hold them leave writable.
  for (const TReadOnlyMount& mount : readOnly) {
    if (::mount(nullptr, mount.mPath.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | mount.mFlags, nullptr) !=
        0) {
      fail(kStepReadOnlyMount);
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

// The outcome of a child whose folders could not be made: a failure as root, a skip otherwise
// (ReadOnlyMachine.h tells why).
TReadOnlyMachineRun WithoutTheChildsFolders(const std::string& reason) {
  TReadOnlyMachineRun run;
  run.mFailure = "the test's child cannot be kept to a temporary folder of its own: " + reason;
  if (::geteuid() == 0) {
    run.mFailure += "; run as root, its input could reach every file of the machine, so the test fails rather "
                    "than run unguarded or pass without running";
  } else {
    run.mAvailable = false;
    run.mFailure += "; not run as root, the test skips rather than let its input reach the user's own files";
  }
  return run;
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

  char program[4096] = {};
  const ssize_t programLength = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
  if (programLength <= 0) {
    run.mFailure = "the test program's own path cannot be read";
    return run;
  }
  // The child's own folder: one for /tmp, one for /dev/shm.
  std::string pattern = ::testing::TempDir() + "read-only-machine-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    run.mFailure = "no folder of the child's own can be made in " + ::testing::TempDir() + ": " + std::strerror(errno);
    return run;
  }
  const std::string own = pattern;
  std::vector<TCoveredFolder> covered;
  for (const auto& [target, inOwn] : {std::pair<const char*, const char*>{"/tmp", "/tmp"}, {"/dev/shm", "/shm"}}) {
    std::error_code ignored;
    if (!ExistingFolder(target).empty() && std::filesystem::create_directory(own + inOwn, ignored)) {
      covered.push_back({target, own + inOwn});
    }
  }
  // The own folders lie in the parent's temporary folder, most often below /tmp: the folder that
  // holds them is covered last, while the others' paths still reach them.
  std::stable_partition(covered.begin(), covered.end(),
                        [&own](const TCoveredFolder& folder) { return !IsAtOrBelow(own, folder.mTarget); });
  std::vector<std::string> coveredTargets;
  for (const TCoveredFolder& folder : covered) {
    coveredTargets.push_back(folder.mTarget);
  }
  const std::string programPath(program, static_cast<std::size_t>(programLength));
  const std::vector<TKeptFolder> kept = KeptFolders(covered, programPath);
  const std::vector<TReadOnlyMount> readOnly = MountsToMakeReadOnly(coveredTargets);

  // The child's program line and environment: this test alone, unsharded, with its own report,
  // its temporary folders its own /tmp, its user folders its own.
  std::vector<std::string> argumentTexts = {programPath, "--gtest_filter=" + name,
                                            std::string("--gtest_output=xml:") + kChildReport};
  std::vector<std::string> environmentTexts;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string key = text.substr(0, text.find('='));
    const std::string value = text.size() > key.size() ? text.substr(key.size() + 1) : std::string();
    if (key == "GTEST_SHARD_INDEX" || key == "GTEST_TOTAL_SHARDS" || key == "GTEST_SHARD_STATUS_FILE" ||
        key == "GTEST_OUTPUT" || key == "GTEST_FILTER" || key == kChildVariable || key == "TMPDIR" ||
        key == "TEST_TMPDIR" || TestEnvironment::IsUserFoldersVariable(key, value)) {
      continue;
    }
    environmentTexts.push_back(text);
  }
  environmentTexts.push_back(std::string(kChildVariable) + "=" + name);
  environmentTexts.push_back("TMPDIR=/tmp");
  environmentTexts.push_back("TEST_TMPDIR=/tmp/");
  std::vector<char*> arguments, environment;
  for (std::string& text : argumentTexts) {
    arguments.push_back(text.data());
  }
  arguments.push_back(nullptr);
  for (std::string& text : environmentTexts) {
    environment.push_back(text.data());
  }
  environment.push_back(nullptr);
  const std::string uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
  const std::string gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
  const auto removeOwn = [&own] {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  };

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    run.mFailure = std::string("no pipe for the child's report: ") + std::strerror(errno);
    removeOwn();
    return run;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    BecomeReadOnlyChild(report[1], uidMap, gidMap, covered, kept, readOnly, arguments.data(), environment.data());
  }
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    run.mFailure = std::string("the test program cannot fork: ") + std::strerror(errno);
    removeOwn();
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
  // The report lies in the child's /tmp, the first of its own folders.
  const std::string xml = ReadWholeFile(own + kChildReport);
  removeOwn();
  if (got == static_cast<ssize_t>(sizeof(failure))) {
    return WithoutTheChildsFolders(std::string(StepText(failure[0])) + " (" + std::strerror(failure[1]) + ")");
  }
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
