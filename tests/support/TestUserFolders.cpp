#include "tests/support/TestUserFolders.h"
#include "tests/support/SourcePaths.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Names the process that made the folder; a child that finds it set leaves the folder alone.
constexpr const char* kOwnerVariable = "LUMBO_TEST_CONFIG_HOME_OWNER";

std::string gFolder;

// Runs when the tests run (not when they are only listed, whose output must hold the list
// alone).
class TOpenTheLog : public ::testing::Environment {
public:
  void SetUp() override { WriteLogEntry(TString(u"Tests"), TString(u"Starting the tests...")); }
};

}  // namespace

namespace TestEnvironment {

void SandboxUserFolders() {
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
  gFolder = buffer.data();
  ::setenv("XDG_CONFIG_HOME", gFolder.c_str(), 1);
  // The home and the other user folders too (the documents folder, the presets below it, the
  // trash, the caches): nothing a test does reaches the real user's files.
  const std::string home = gFolder + "/home";
  const std::pair<const char*, std::string> folders[] = {{"HOME", home},
                                                          {"XDG_DATA_HOME", home + "/.local/share"},
                                                          {"XDG_STATE_HOME", home + "/.local/state"},
                                                          {"XDG_CACHE_HOME", home + "/.cache"}};
  for (const auto& [variable, folder] : folders) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ::setenv(variable, folder.c_str(), 1);
  }
  // Every test resolves fonts through one fixed configuration: the skin's faces alone,
  // whatever the machine's own configuration and fonts hold.
  if (!std::getenv("FONTCONFIG_FILE")) {
    const std::string configuration = gFolder + "/fonts.conf";
    std::ofstream file(configuration);
    file << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
         << "<fontconfig><dir>" << SkinFontsFolder() << "</dir><cachedir>" << gFolder
         << "/fontconfig-cache</cachedir></fontconfig>\n";
    file.close();
    ::setenv("FONTCONFIG_FILE", configuration.c_str(), 1);
  }
  ::setenv(kOwnerVariable, std::to_string(::getpid()).c_str(), 1);
}

void RemoveUserFolders() {
  if (!gFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    gFolder.clear();
  }
}

bool IsUserFoldersVariable(const std::string& name, const std::string& value) {
  return name == kOwnerVariable ||
         (!gFolder.empty() && (value == gFolder || value.compare(0, gFolder.size() + 1, gFolder + "/") == 0));
}

void OpenTheLogBeforeTheTests() { ::testing::AddGlobalTestEnvironment(new TOpenTheLog); }

std::string SkinFontsFolder() { return LUMBO_SKIN_FONTS_DIR; }

void InstallSkinFonts(const std::string& resourceFolder) {
  const std::filesystem::path target = resourceFolder + "Skin/Fonts";
  std::filesystem::create_directories(target);
  std::filesystem::copy(SkinFontsFolder(), target,
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
}

}  // namespace TestEnvironment
