#include "tests/support/SourcePaths.h"

#include <mutex>
#include <set>
#include <string>

namespace TestEnvironment {

namespace {

// The joined paths live as long as the program, so that callers may keep the pointers.
const char* Joined(const char* folder, const char* relative) {
  static std::mutex mutex;
  static std::set<std::string> paths;
  std::lock_guard<std::mutex> lock(mutex);
  return paths.insert(std::string(folder) + "/" + relative).first->c_str();
}

}  // namespace

const char* SourceFolder() { return LUMBO_CHECKOUT_DIR; }
const char* TestDataFolder() { return LUMBO_CHECKOUT_DIR "/tests/data"; }
const char* InSourceTree(const char* relative) { return Joined(LUMBO_CHECKOUT_DIR, relative); }
const char* InBuildTree(const char* relative) { return Joined(LUMBO_BUILD_DIR, relative); }

}  // namespace TestEnvironment
