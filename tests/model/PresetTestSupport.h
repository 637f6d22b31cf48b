#pragma once

// What the preset tests share: a sandbox with a factory, an installed and a user folder, the
// instance's preset file cache and preset-list broadcast, message-box answers given by the
// test, and preset nodes that save and load themselves as XML with one setting and one child
// node below them.

#include "base/desktop/MessageBoxes.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetListChangedBroadcast.h"
#include "tests/document/DocumentTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

inline TString PresetText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }
inline std::string PresetUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A node below the preset node, so that changes below it can be made.
class TPresetTestChild : public TDocumentNode {
public:
  TPresetTestChild() {
    AddObservableMember(mLevel, MemberNameToElementName(TString(u"mLevel")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<int> mLevel{0};
};

// Folders come from the fixture; the setting mGain is 0.5 after ResetToDefaults.
class TPresetTestNode : public TPresetDocumentNode {
public:
  TPresetTestNode() : mpChild(new TPresetTestChild()) {
    AddObservableMember(mGain, MemberNameToElementName(TString(u"mGain")), kXmlReadWrite | kUndoable);
    AddNodeMember(mpChild.Get(), MemberNameToElementName(TString(u"mpChild")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TString PresetTypeName() const override { return TString(u"Test"); }
  std::vector<TPresetFolder> PresetFolderNames() const override {
    return {{TDirectory(PresetText(sRoot + "Factory/")), TString(u"Bundled Content")},
            {TDirectory(PresetText(sRoot + "Installed/")), TString(u"Installed One")}};
  }
  TDirectory PresetFolderName() const override { return TDirectory(PresetText(sRoot + "User/")); }
  TString PresetFileFilter() const override { return TString(u"*.xkdp"); }
  TStringDeque PresetFileExtensions() const override { return {TString(u"*.xkdp")}; }
  void ResetToDefaults() override {
    ++mResets;
    mGain = 0.5f;
  }
  bool LoadPreset(const TString& path) override {
    try {
      LoadFromXmlFile(path);
      return true;
    } catch (const TReadableException&) {
      return false;
    }
  }
  bool SavePreset(const TString& path) override {
    try {
      SaveToXmlFile(path, 0);
      return true;
    } catch (const TReadableException&) {
      return false;
    }
  }

  TObservableBaseType<float> mGain{0.5f};
  TPtr<TPresetTestChild> mpChild;
  int mResets = 0;
  // The folder every test node's libraries lie in, ending in '/'.
  static inline std::string sRoot;
};

// Another class with the same folders: its nodes hear of their own class's preset files only.
class TOtherPresetTestNode : public TPresetTestNode {};

// A document root holding one preset node, for the undo steps and the modified flag.
class TPresetTestRoot : public TDocumentRoot {
public:
  TPresetTestRoot() : mpPreset(new TPresetTestNode()) {
    AddNodeMember(mpPreset.Get(), MemberNameToElementName(TString(u"mpPreset")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TPresetTestNode> mpPreset;
};

// Counts the bangs of an observable.
class TPresetBangCounter : public TObserver {
public:
  TPresetBangCounter() : TObserver(kThreadRoleGui) {}
  void OnBang(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      ++mCount;
    }
  }
  int mCount = 0;
};

struct TAskedQuestion {
  std::string mText;
  std::string mCaption;
  bool operator==(const TAskedQuestion&) const = default;
};

class PresetTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    char pattern[] = "/tmp/lumbo-presets-XXXXXX";
    mSandbox = std::string(::mkdtemp(pattern)) + "/";
    TPresetTestNode::sRoot = mSandbox;
    std::filesystem::create_directories(mSandbox + "tmp");
    TSystemGlobals::Instance()->mTemporaryFolderPath = PresetText(mSandbox + "tmp/");
    CreatePresetListChangedBroadcast();
    TPresetFileCache::CreateInstance()->OnCreated();
  }

  void TearDown() override {
    mSuppression.reset();
    SetMessageBoxHandler(nullptr);
    PumpUntilIdle();
    TPresetFileCache::DestroyInstance();
    DeletePresetListChangedBroadcast();
    DocumentFrameworkTest::TearDown();
    std::filesystem::remove_all(mSandbox);
  }

  // The question boxes answer 1 (Yes), 0 (No) or, with boxes suppressed, -1.
  void AnswerQuestions(int answer) {
    mSuppression.reset();
    if (answer < 0) {
      SetMessageBoxHandler(nullptr);
      mSuppression.emplace();
      return;
    }
    SetMessageBoxHandler([this, answer](TString& result, int, const TString& text, const TString& caption,
                                        const std::vector<TString>&, const TString&) {
      mQuestions.push_back({PresetUtf8(text), PresetUtf8(caption)});
      result = TString(answer == 1 ? u"Yes" : u"No");
    });
  }
  std::vector<TAskedQuestion> TakeQuestions() { return std::exchange(mQuestions, {}); }

  std::string SandboxPath(const std::string& relative) const { return mSandbox + relative; }
  TString SandboxText(const std::string& relative) const { return PresetText(mSandbox + relative); }
  TDirectory SandboxFolder(const std::string& relative) const { return TDirectory(SandboxText(relative)); }

  // A file written with the system's own calls: no folder change is announced.
  void WriteFileQuietly(const std::string& relative, const std::string& content = "x") const {
    const std::filesystem::path path(mSandbox + relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream file(mSandbox + relative);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(mSandbox + relative); }

  // A preset file of the test node with that gain, written by a node of its own.
  void WritePresetFile(const std::string& relative, float gain) const {
    std::filesystem::create_directories(std::filesystem::path(mSandbox + relative).parent_path());
    TPtr<TPresetTestNode> writer(new TPresetTestNode());
    writer->mGain = gain;
    writer->SaveToXmlFile(SandboxText(relative), 0);
  }

  static std::vector<std::string> Names(const std::vector<TPresetInfo>& presets) {
    std::vector<std::string> names;
    for (const TPresetInfo& info : presets) {
      names.push_back(PresetUtf8(info.library) + ":" + PresetUtf8(info.name));
    }
    return names;
  }

  std::string mSandbox;
  std::vector<TAskedQuestion> mQuestions;
  std::optional<TScopedMessageBoxSuppression> mSuppression;
};
