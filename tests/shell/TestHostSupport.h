#pragma once

// What the stand-in host programs (Vst2TestHost, Vst3TestHost and the state hosts) share: the
// check that counts failures, the scenario's own user folders in a temporary folder, the
// plug-in's log read back from there, small sample-buffer tests, the outside tools' checks of a
// state's archive, and the notes a state round trip renders. Each host is a program of its own
// and includes this once.

#include <dlfcn.h>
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
// folders (the home and the XDG folders) there, and its resource folder at a copy of the given one inside it (the plug-in makes
// its library folders there, and the editor shows their paths the same wherever the tree lies);
// empty when no folder could be made. A resource folder "-" leaves the plug-in to find its
// resources beside itself, as an installed one does.
inline std::string MakeHostHome(const char* pattern, const char* resourceFolder) {
  std::string folder = pattern;
  if (!::mkdtemp(folder.data())) {
    return std::string();
  }
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  // The home and the caches too (the documents folder, fontconfig's cache): nothing of the
  // host's run reaches the real user's files.
  ::setenv("HOME", (folder + "/home").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  std::filesystem::create_directories(folder + "/home");
  if (std::string(resourceFolder) == "-") {
    ::unsetenv("LUMBO_RESOURCE_DIR");
  } else {
    const std::string copy = folder + "/resources";
    std::error_code failed;
    std::filesystem::copy(resourceFolder, copy, std::filesystem::copy_options::recursive, failed);
    ::setenv("LUMBO_RESOURCE_DIR", failed ? resourceFolder : copy.c_str(), 1);
  }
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

// The plug-in library opened as hosts open it; null, with the reason on standard error, when
// it cannot be.
inline void* OpenPluginLibrary(const char* path) {
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen failed: %s\n", ::dlerror());
  }
  return library;
}

// The library's exported function of that name; null, said on standard error, without one.
template <class TFunction>
TFunction PluginExport(void* library, const char* name) {
  auto function = reinterpret_cast<TFunction>(::dlsym(library, name));
  if (!function) {
    std::fprintf(stderr, "the export %s is missing\n", name);
  }
  return function;
}

inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// What a shell command printed on standard output; its exit status in `status`.
inline std::string CommandOutput(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
    output.append(buffer, count);
  }
  status = ::pclose(pipe);
  return output;
}

// A state's instrument file, written into the home folder under the name: "unzip -t" accepts
// the archive and "flac -t" every FLAC sample in it (one at least). Its "Instrument.xml".
inline std::string CheckStateArchive(const std::string& home, const std::string& name,
                                     const std::vector<uint8_t>& instrument) {
  const std::string path = WriteFile(home + "/" + name + ".xkvi", instrument);
  const std::string folder = home + "/" + name + "-members";
  Check(std::system(("unzip -tq '" + path + "' > /dev/null").c_str()) == 0, name + " passes unzip -t");
  Check(std::system(("unzip -qo '" + path + "' -d '" + folder + "'").c_str()) == 0, name + " unzips");
  int samples = 0;
  std::error_code missing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, missing)) {
    if (entry.path().extension() == ".flac") {
      ++samples;
      Check(std::system(("flac -ts '" + entry.path().string() + "'").c_str()) == 0,
            name + "'s " + entry.path().filename().string() + " passes flac -t");
    }
  }
  Check(samples > 0, name + " holds a FLAC sample");
  std::ifstream document(folder + "/Instrument.xml", std::ios::binary);
  std::stringstream text;
  text << document.rdbuf();
  return text.str();
}

// The notes a state round trip renders: pitch and frame offset inside the first block.
struct THostNote {
  int mPitch;
  int mOffset;
};
inline constexpr THostNote kRoundTripNotes[8] = {{48, 0},   {52, 17},  {55, 40},  {60, 77},
                                                 {64, 100}, {67, 151}, {72, 203}, {76, 255}};
// Blocks of 256 frames rendered after the notes begin (about a third of a second at 48 kHz).
inline constexpr int kRoundTripBlocks = 64;
// The tempo the round trips' instrument was saved at, which the hosts also play at.
inline constexpr double kRoundTripTempo = 132.0;

}  // namespace test_host
