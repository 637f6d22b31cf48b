#pragma once

// Shared by the storage format tests: a temporary folder per test, byte files, readable
// exception texts, and the Debian tools (zip, unzip, sox, python3) that make fixtures and
// check what the program writes. A test that needs a tool that is missing skips.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using TBytes = std::vector<uint8_t>;

inline TString FromUtf8(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// The message of the TReadableException the action throws, or "(nothing thrown)".
inline std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const TReadableException& exception) {
    return Utf8(exception.Message());
  }
  return "(nothing thrown)";
}

// How the WAV and AIFF readers refuse a file without a usable sample rate: their own refusal,
// then the file.
inline std::string SampleRateRefusalText(const std::string& readerRefusal, const TString& path) {
  return readerRefusal + " The sample rate of the file '" + Utf8(path) + "' is not valid.";
}

inline bool HasTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The Debian interpreter the install script brings, when it is there: a python3 earlier on
// the PATH may be a slow wrapper.
inline std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

#define SKIP_WITHOUT_TOOL(name)                                  \
  do {                                                           \
    if (!HasTool(name)) {                                        \
      GTEST_SKIP() << "the tool '" << (name) << "' is missing"; \
    }                                                            \
  } while (0)

// Runs a shell command line (made only of the test's own paths and options), with standard
// error joined to the output. The exit status, or -1 when it could not run.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    return -1;
  }
  std::string text;
  std::array<char, 4096> chunk;
  for (std::size_t count; (count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    text.append(chunk.data(), count);
  }
  const int status = ::pclose(pipe);
  if (output) {
    *output = text;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TTempFolder {
public:
  TTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumbo-formats-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) {
      ADD_FAILURE() << "no temporary folder";
    }
    mRoot = buffer.data();
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The native path of a file inside; quoted for command lines by Quoted.
  std::string Native(const std::string& relative) const { return (mRoot / relative).string(); }
  std::string Quoted(const std::string& relative) const { return "'" + Native(relative) + "'"; }
  TString Path(const std::string& relative = "") const { return FromUtf8(mRoot.string() + "/" + relative); }

  void WriteBytes(const std::string& relative, const TBytes& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Native(relative)).parent_path());
    std::ofstream out(Native(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteText(const std::string& relative, const std::string& text) const {
    WriteBytes(relative, TBytes(text.begin(), text.end()));
  }
  TBytes ReadBytes(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(relative), ignored));
  }

private:
  std::filesystem::path mRoot;
};

inline uint16_t Get16(const TBytes& bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline uint32_t Get32(const TBytes& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
inline void Put16(TBytes& bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void Put32(TBytes& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// Bytes that deflate well but not trivially: text lines with a counter.
inline TBytes TextBytes(std::size_t count) {
  std::string text;
  for (int line = 0; text.size() < count; ++line) {
    text += "line " + std::to_string(line) + ": the quick brown fox jumps over the lazy dog\n";
  }
  text.resize(count);
  return TBytes(text.begin(), text.end());
}
