#pragma once

// What the two stand-in host programs (Vst2TestHost, Vst3TestHost) share: the check that
// counts failures, the scenario's own user folders in a temporary folder, the plug-in's log
// read back from there, and small sample-buffer tests. Each host is a program of its own and
// includes this once.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_host {

inline int gFailures = 0;

// Prints the failed check and counts it; the host's exit code tells whether any failed.
inline void Check(bool condition, const std::string& what) {
  if (!condition) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++gFailures;
  }
}

// Makes a temporary folder from the template ("/tmp/name-XXXXXX") and points the plug-in's user
// folders and resource folder there; empty when no folder could be made.
inline std::string MakeHostHome(const char* pattern, const char* resourceFolder) {
  std::string folder = pattern;
  if (!::mkdtemp(folder.data())) {
    return std::string();
  }
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  ::setenv("LUMBO_RESOURCE_DIR", resourceFolder, 1);
  std::filesystem::create_directories(folder + "/config");
  return folder;
}

inline void RemoveHostHome(const std::string& home) {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

// The plug-in's log file somewhere below the home folder, or empty.
inline std::string LogText(const std::string& home) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (entry.path().filename() == "Log.txt") {
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
    }
  }
  return std::string();
}

// How often the part occurs in the text (overlapping occurrences count).
inline int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the samples from..to (clamped to the size) are all 0.0.
inline bool AllZero(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  for (std::size_t at = from; at < std::min(to, samples.size()); ++at) {
    if (samples[at] != 0.0f) {
      return false;
    }
  }
  return true;
}

inline float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (const float sample : samples) {
    peak = std::max(peak, std::abs(sample));
  }
  return peak;
}

}  // namespace test_host
