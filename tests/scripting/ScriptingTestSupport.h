#pragma once

// What the scripting tests share: the document framework's fixture (thread system with the
// test thread as GUI thread, weak references, system globals), a temporary folder of the
// test's own with a resource folder in it, the kernel's thread names, message boxes that the
// test answers, and small helpers to run Lua in an engine.

#include "base/desktop/MessageBoxes.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/Thread.h"
#include "scripting/engine/ScriptingEngine.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/document/DocumentTestSupport.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

inline std::string ScriptUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
inline TString ScriptText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// How many threads of this process carry the kernel name.
inline int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    std::getline(comm, line);
    count += line == name;
  }
  return count;
}

// A message box as the test saw it.
struct TAskedBox {
  std::string mText;
  std::string mCaption;
};

class ScriptingTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    LookUpOptionalThreadFunctions();
    char pattern[] = "/tmp/lumbo-scripting-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    std::filesystem::create_directories(mFolder + "Resources/Scripts/Libraries");
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mFolder + "Resources/");
    ForgetKnownFolderCaches();
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back({ScriptUtf8(text), ScriptUtf8(caption)});
      if (!mAnswers.empty()) {
        result = ScriptText(mAnswers.front());
        mAnswers.pop_front();
      }
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    TScriptingEngine::SetWatchdogPeriodsForTesting(0, 0);
    PumpUntilIdle();
    mResourceVariable.reset();
    ForgetKnownFolderCaches();
    std::filesystem::remove_all(mFolder);
    DocumentFrameworkTest::TearDown();
  }

  // Writes a file below the test's folder (folders made as needed) and answers its path.
  std::string WriteFile(const std::string& relativePath, const std::string& text) const {
    const std::string path = mFolder + relativePath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static TPtr<TScriptingEngine> NewEngine(int flags = TScriptingEngine::kAllFlags) {
    return TPtr<TScriptingEngine>(new TScriptingEngine(flags));
  }

  // Runs the chunk; the print text, or "error: " and the error text when it failed.
  static std::string Run(TScriptingEngine& engine, const std::string& chunk) {
    TString printed, error;
    if (!engine.DoString(chunk, printed, error)) {
      return "error: " + ScriptUtf8(error);
    }
    return ScriptUtf8(printed);
  }

  std::string mFolder;
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::vector<TAskedBox> mBoxes;
  // The boxes asked so far, for a failure message.
  std::string BoxesText() const {
    std::string text;
    for (const TAskedBox& box : mBoxes) {
      text += "[" + box.mCaption + "] " + box.mText + "\n";
    }
    return text;
  }
  // The buttons the next questions are answered with ("Yes", "No"), in turn.
  std::deque<std::string> mAnswers;
};

// True when the text holds the part.
inline bool ScriptHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
