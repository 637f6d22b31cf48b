// The read-only machine that the random-input tests run on: the child may write into its own
// temporary folder and nowhere else, whatever rights its user has, other programs' files in
// /tmp and /dev/shm are out of its reach, and the parent learns the child's outcome; as root,
// a machine that cannot make the child's folders fails the test instead of skipping it.

#include "tests/base/EnvironmentSupport.h"
#include "tests/support/ReadOnlyMachine.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kOtherProgramsFilesVariable = "LUMBO_READ_ONLY_MACHINE_OTHER_FILES";
constexpr const char* kOtherProgramsText = "another program's";
// Where the child tries to move them.
constexpr const char* kMovedSuffix = "-moved";

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Files of other programs, as the parent makes them before the child starts: one in a folder of
// /tmp, one in /dev/shm, one in the temporary folder the test program shares with the other
// programs of its run. Removed with the object.
class TOtherProgramsFiles {
public:
  TOtherProgramsFiles() {
    char folder[] = "/tmp/lumbo-other-program-XXXXXX";
    if (::mkdtemp(folder)) {
      mFolders.push_back(folder);
      Add(std::string(folder) + "/file");
    }
    char shared[] = "/dev/shm/lumbo-other-program-XXXXXX";
    if (const int file = ::mkstemp(shared); file >= 0) {
      ::close(file);
      Add(shared);
    }
    const std::string suite = ::testing::TempDir() + "lumbo-other-program-file";
    Add(suite);
  }
  ~TOtherProgramsFiles() {
    for (const std::string& path : mPaths) {
      std::filesystem::remove(path, mIgnored);
      std::filesystem::remove(path + kMovedSuffix, mIgnored);
    }
    for (const std::string& folder : mFolders) {
      std::filesystem::remove_all(folder, mIgnored);
    }
  }
  const std::vector<std::string>& Paths() const { return mPaths; }
  std::string Joined() const {
    std::string joined;
    for (const std::string& path : mPaths) {
      joined += (joined.empty() ? "" : ":") + path;
    }
    return joined;
  }
  static std::vector<std::string> FromEnvironment() {
    std::vector<std::string> paths;
    std::istringstream joined(std::getenv(kOtherProgramsFilesVariable) ? std::getenv(kOtherProgramsFilesVariable) : "");
    for (std::string path; std::getline(joined, path, ':');) {
      paths.push_back(path);
    }
    return paths;
  }

private:
  void Add(const std::string& path) {
    std::ofstream(path, std::ios::binary) << kOtherProgramsText;
    mPaths.push_back(path);
  }
  std::vector<std::string> mPaths;
  std::vector<std::string> mFolders;
  std::error_code mIgnored;
};

bool XvfbIsInstalled() {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/Xvfb").c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

// A file made, written, read back and removed.
void ExpectWritable(const std::string& path) {
  std::ofstream(path, std::ios::binary) << "written";
  EXPECT_EQ(FileText(path), "written") << path;
  EXPECT_TRUE(std::filesystem::remove(path)) << path;
}

TEST(ReadOnlyMachineTest, TheChildWritesIntoItsOwnTemporaryFolderAndNowhereElse) {
  if (!std::getenv(kOtherProgramsFilesVariable)) {
    const TOtherProgramsFiles others;
    ASSERT_EQ(others.Paths().size(), 3u);
    const TScopedVariable named(kOtherProgramsFilesVariable, others.Joined());
    const TReadOnlyMachineRun run = RunOnReadOnlyMachine();
    ASSERT_FALSE(run.mInChild);
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    EXPECT_TRUE(run.mFailure.empty()) << run.mFailure;
    // Whatever the child did, the other programs' files are as they were.
    for (const std::string& path : others.Paths()) {
      EXPECT_EQ(FileText(path), kOtherProgramsText) << path;
    }
    return;
  }
  ASSERT_TRUE(RunOnReadOnlyMachine().mInChild);
  // The other programs' files can be neither written, nor moved, nor removed: the child does
  // not even find them.
  for (const std::string& path : TOtherProgramsFiles::FromEnvironment()) {
    SCOPED_TRACE(path);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (file >= 0) {
      (void)!::write(file, " damaged", 8);
      ::close(file);
      ADD_FAILURE() << "written";
    }
    EXPECT_NE(::rename(path.c_str(), (path + kMovedSuffix).c_str()), 0);
    EXPECT_NE(::unlink(path.c_str()), 0);
  }
  // The machine's own folders, the checkout, the build tree and the test program's folder (which
  // may lie in /tmp, as a CI clone below /tmp does) answer as a read-only disk does; asked without
  // writing anything.
  const std::string programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  for (const char* folder : {"/", "/etc", "/var/tmp", "/dev", LUMBO_SOURCE_DIR, TestEnvironment::InBuildTree(""),
                             programFolder.c_str()}) {
    if (::access(folder, F_OK) != 0) {
      continue;
    }
    errno = 0;
    EXPECT_NE(::access(folder, W_OK), 0) << folder;
    EXPECT_EQ(errno, EROFS) << folder;
  }
  // Its own folder takes files: its /tmp, which its temporary folder names, and its /dev/shm.
  EXPECT_EQ(::testing::TempDir(), "/tmp/");
  ExpectWritable("/tmp/read-only-machine-scratch");
  ExpectWritable("/dev/shm/read-only-machine-scratch");
  // An X server of its own starts there and listens.
  if (XvfbIsInstalled()) {
    TXvfbServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    struct stat status {};
    EXPECT_EQ(::stat(("/tmp/.X11-unix/X" + server.DisplayName().substr(1)).c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
  }
}

// A failure in the child is the parent's failure: the child's report says so.
TEST(ReadOnlyMachineTest, AFailureInTheChildReachesTheParent) {
  const TReadOnlyMachineRun run = RunOnReadOnlyMachine();
  if (!run.mInChild) {
    if (!run.mAvailable) {
      GTEST_SKIP() << run.mFailure;
    }
    EXPECT_FALSE(run.mFailure.empty());
    return;
  }
  ADD_FAILURE() << "the child's failure, as meant";
}

// A process that the system forbids new namespaces, as a container's seccomp profile does:
// unshare fails with EPERM.
void ForbidNamespaces() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::fprintf(stderr, "no seccomp filter\n");
    std::_Exit(2);
  }
}

// Run as root, as CI runs it, a machine that cannot make the child's folders fails the test with
// the reason: skipping would pass a run in which the test never ran.
TEST(ReadOnlyMachineDeathTest, AsRootAMachineWithoutNamespacesFailsTheTestWithTheReason) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "as root only: another user's run skips there (ReadOnlyMachine.h)";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ForbidNamespaces();
        const TReadOnlyMachineRun run = RunOnReadOnlyMachine();
        std::fprintf(stderr, "%s\n", run.mFailure.c_str());
        std::_Exit(!run.mInChild && run.mAvailable && !run.mFailure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no user and mount namespace can be made \\(Operation not permitted\\); run as root");
}

}  // namespace
