// Every base test program keeps its user folders to itself: before anything runs, the
// configuration home (where the settings folder and the log live) points into a fresh folder
// under the system's temporary folder, removed when the program ends, so that no test writes
// into the real user's settings. The first thing the program does is to write one log entry,
// so that the log's file is open before any test looks at file descriptors or log entries.
//
// Death tests run the program again as a child, which inherits the parent's folder and leaves
// it to the parent.

#include "base/system/LogEntry.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kOwnerVariable = "LUMBO_TEST_CONFIG_HOME_OWNER";

class TTestUserFolders {
public:
  TTestUserFolders() {
    if (std::getenv(kOwnerVariable)) {
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-test-config-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) {
      return;
    }
    mFolder = buffer.data();
    ::setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    ::setenv(kOwnerVariable, std::to_string(::getpid()).c_str(), 1);
  }
  ~TTestUserFolders() {
    if (!mFolder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(mFolder, ignored);
    }
  }
  TTestUserFolders(const TTestUserFolders&) = delete;
  TTestUserFolders& operator=(const TTestUserFolders&) = delete;

private:
  std::string mFolder;
};

TTestUserFolders gTestUserFolders;

class TOpenTheLog : public ::testing::Environment {
public:
  void SetUp() override { WriteLogEntry(TString(u"Tests"), TString(u"Starting the tests...")); }
};

[[maybe_unused]] ::testing::Environment* const gOpenTheLog =
    ::testing::AddGlobalTestEnvironment(new TOpenTheLog);

}  // namespace
