#pragma once

// Shared by the path and file tests: strings as readable text in failure messages, sandbox
// folders, and a recorder of announced folders.

#include "base/text/String.h"
#include "tests/support/StringPrinting.h"

#include <ostream>
#include <string>



// ---- sandbox folders

#include "base/files/FolderChanges.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A fresh folder under the temporary folder for one test, removed with everything in it when
// the test ends. HOME and XDG_DATA_HOME point into it while it lives, so that nothing a test
// does can reach the real home folder or Trash.
class TSandbox {
public:
  TSandbox() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumbo-files-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) {
      ADD_FAILURE() << "no sandbox folder";
    }
    mRoot = std::filesystem::path(buffer.data());
    SaveAndSet("HOME", (mRoot / "home").string());
    SaveAndSet("XDG_DATA_HOME", (mRoot / "home/.local/share").string());
    std::filesystem::create_directories(mRoot / "home/.local/share");
  }
  ~TSandbox() {
    for (const TSavedVariable& saved : mSaved) {
      if (saved.mHadValue) {
        ::setenv(saved.mName.c_str(), saved.mValue.c_str(), 1);
      } else {
        ::unsetenv(saved.mName.c_str());
      }
    }
    std::error_code ignored;
    // Folders made read-only by a test must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(mRoot, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(mRoot, ignored);
  }
  TSandbox(const TSandbox&) = delete;
  TSandbox& operator=(const TSandbox&) = delete;

  const std::filesystem::path& Root() const { return mRoot; }
  std::filesystem::path Native(const std::string& relative) const { return mRoot / relative; }
  // The sandbox path as the system base takes it; a relative path ending in '/' keeps it.
  TString Path(const std::string& relative = "") const {
    return TString((mRoot.string() + "/" + relative).c_str(), TString::kEncodingUtf8);
  }

  void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories(Native(relative).parent_path());
    std::ofstream out(Native(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void WriteText(const std::string& relative, const std::string& text) const {
    WriteBytes(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> ReadBytes(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Native(relative));
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(Native(relative), ignored));
  }

private:
  struct TSavedVariable {
    std::string mName;
    bool mHadValue;
    std::string mValue;
  };
  void SaveAndSet(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    mSaved.push_back(TSavedVariable{name, old != nullptr, old ? old : ""});
    ::setenv(name, value.c_str(), 1);
  }

  std::filesystem::path mRoot;
  std::vector<TSavedVariable> mSaved;
};

// System globals for the test and a listener that records every announced folder.
class TFolderChangeRecorder {
public:
  TFolderChangeRecorder() {
    TSystemGlobals::CreateInstance()->OnCreated();
    AddFolderChangeListener(&Record, this, 0);
  }
  ~TFolderChangeRecorder() {
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }
  TFolderChangeRecorder(const TFolderChangeRecorder&) = delete;
  TFolderChangeRecorder& operator=(const TFolderChangeRecorder&) = delete;

  const std::vector<std::string>& Folders() const { return mFolders; }
  // The announcements so far, and forget them.
  std::vector<std::string> Take() { return std::exchange(mFolders, {}); }

private:
  static void Record(void* context, const TString& path) {
    static_cast<TFolderChangeRecorder*>(context)->mFolders.push_back(Utf8(path));
  }

  std::vector<std::string> mFolders;
};
