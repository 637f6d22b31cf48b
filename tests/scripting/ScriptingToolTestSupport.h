#pragma once

// What the tests of scripting tools share: a running tool application with the windowing
// start-up (so tools hear application events), a settings folder and a folder of the test's
// own, bundles written by the test, message boxes and log entries the test reads, a fake
// stopwatch clock, and a journal that the tools' scripts and their observables write into.
//
// Every Lua side made while a test runs gets two functions: `journal(text)` appends to the
// journal, and `observe(tag)` makes the test hear the nine observables of the calling tool,
// journalled as "<tag> <observable name>".

#include "app/events/ApplicationEventQueue.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "document/ObservableValue.h"
#include "scripting/app/ScriptingToolApplication.h"
#include "scripting/lua/LuaBinding.h"
#include "scripting/tools/LuaScriptingTool.h"
#include "scripting/tools/ScriptingTool.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <map>
#include <optional>

using TToolJournal = std::vector<std::string>;

// The tool application under test: it records what the tools ask of it.
class TTestToolApplication : public TScriptingToolApplication {
public:
  explicit TTestToolApplication(TToolJournal& journal) : mJournal(journal) {}
  void ReloadToolOfFile(const TString& filePath) override { mJournal.push_back("reload " + ScriptUtf8(filePath)); }
  void RebuildMidiMappings() override { ++mMidiRebuilds; }
  void RebuildFileImportHooks() override { ++mHookRebuilds; }
  void RegisterKeyBindings() override { ++mKeyRegistrations; }
  void SetMainWindow(TWindow* window) { mMainWindow = window; }

  int mMidiRebuilds = 0;
  int mHookRebuilds = 0;
  int mKeyRegistrations = 0;

private:
  TToolJournal& mJournal;
};

// Hears observables and writes "<tag> <name>" for each notification with code 3.
class TToolObservableRecorder : public TObserver {
public:
  explicit TToolObservableRecorder(TToolJournal& journal) : TObserver(kThreadRoleGui), mJournal(journal) {}

  void Observe(TObservable& observable, const std::string& entry) {
    mEntries[&observable] = entry;
    observable.AddNotifier(this, &TToolObservableRecorder::OnNotify);
  }
  void ObserveTool(TLuaScriptingTool& tool, const std::string& tag) {
    const std::pair<TObservableBang TLuaScriptingTool::*, const char*> observables[] = {
        {&TLuaScriptingTool::mToolWillUnload, "tool_will_unload"},
        {&TLuaScriptingTool::mToolFinishedLoading, "tool_finished_loading"},
        {&TLuaScriptingTool::mAppBecameActive, "app_became_active"},
        {&TLuaScriptingTool::mAppResignedActive, "app_resigned_active"},
        {&TLuaScriptingTool::mAppIdle, "app_idle"},
        {&TLuaScriptingTool::mAppReleaseDocument, "app_release_document"},
        {&TLuaScriptingTool::mAppNewDocument, "app_new_document"},
        {&TLuaScriptingTool::mAppWillSaveDocument, "app_will_save_document"},
        {&TLuaScriptingTool::mAppSavedDocument, "app_saved_document"}};
    for (const auto& [member, name] : observables) {
      Observe(tool.*member, tag + " " + name);
    }
  }
  // Runs once inside the next notification of the entry.
  std::map<std::string, std::function<void()>> mDuring;

private:
  void OnNotify(TObservable* sender, int code) {
    if (code != TObservable::kDidChange) {
      return;
    }
    const std::string entry = mEntries[sender];
    mJournal.push_back(entry);
    if (auto found = mDuring.find(entry); found != mDuring.end()) {
      const std::function<void()> action = std::move(found->second);
      mDuring.erase(found);
      action();
    }
  }

  TToolJournal& mJournal;
  std::map<TObservable*, std::string> mEntries;
};

class ScriptingToolTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    LookUpOptionalThreadFunctions();
    char pattern[] = "/tmp/lumbo-tools-XXXXXX";
    mFolder = std::string(::mkdtemp(pattern)) + "/";
    std::filesystem::create_directories(mFolder + "Resources/Scripts/Libraries");
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, mFolder + "Resources/");
    ForgetKnownFolderCaches();
    InstallFakeScreen(MakeFullHdScreen());
    StartWindowing();
    TApplication::ForgetQuitRequest();
    mClock.emplace();
    SetMessageBoxHandler([this](TString&, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back({ScriptUtf8(text), ScriptUtf8(caption)});
    });
    sCurrent = this;
    SetLogEntryObserver(&RecordLogEntry);
    mRecorder = new TToolObservableRecorder(mJournal);
    TLuaScriptingTool::SetStateSetUpHook([this](TLuaScriptingTool& tool, lua_State* state) {
      lua_pushlightuserdata(state, this);
      lua_pushcclosure(state, &LuaJournal, 1);
      lua_setglobal(state, "journal");
      lua_pushlightuserdata(state, this);
      lua_pushlightuserdata(state, &tool);
      lua_pushcclosure(state, &LuaObserve, 2);
      lua_setglobal(state, "observe");
    });
    if (mStartsApplication) {
      mApplication = new TTestToolApplication(mJournal);
      ASSERT_TRUE(mApplication->Start(TStringDeque{TString(u"/usr/bin/host")}));
    }
  }

  void TearDown() override {
    mTools.clear();
    PumpUntilIdle();
    TLuaScriptingTool::SetStateSetUpHook(nullptr);
    mRecorder = nullptr;
    if (mApplication) {
      mApplication->SetMainWindow(nullptr);
      mApplication->SetDocument(nullptr);
    }
    mModal = nullptr;
    mMainWindow = nullptr;
    mApplication = nullptr;
    PumpUntilIdle();
    SetLogEntryObserver(nullptr);
    sCurrent = nullptr;
    SetMessageBoxHandler(nullptr);
    mClock.reset();
    TApplication::ForgetQuitRequest();
    mResourceVariable.reset();
    std::filesystem::remove_all(mFolder);
    AppFrameworkTest::TearDown();
  }

  // A bundle "<id>.xkvx" below the base folder (the test's folder unless given), with its
  // "main.lua"; the answer is the bundle path with its '/'.
  std::string WriteBundle(const std::string& id, const std::string& mainLua, std::string base = "") const {
    if (base.empty()) {
      base = mFolder;
    }
    const std::string bundle = base + id + ".xkvx/";
    std::filesystem::create_directories(bundle);
    WriteText(bundle + "manifest.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KorvaneLumboScriptingTool>\n  <ApiVersion>6.2</ApiVersion>\n"
              "  <Id>" + id + "</Id>\n  <Version>1</Version>\n  <Author>Ann</Author>\n  <Name>Tool " + id +
                  "</Name>\n</KorvaneLumboScriptingTool>\n");
    WriteText(bundle + "main.lua", mainLua);
    return bundle;
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // A tool of the bundle, loaded against API version 6.2, kept until the test ends.
  TScriptingTool& LoadTool(const std::string& bundle, bool expectLoaded = true) {
    mTools.push_back(TPtr<TScriptingTool>(new TScriptingTool(ScriptText(bundle))));
    EXPECT_EQ(mTools.back()->Load(kApiVersion), expectLoaded);
    return *mTools.back();
  }

  static void Send(TApplicationEvent* event) { TApplicationEventQueue::Instance()->SendEvent(event); }

  // Runs a chunk in the tool's state: what it printed, or "error: " and the error.
  static std::string RunInTool(TScriptingTool& tool, const std::string& chunk) {
    TString printed, error;
    if (!tool.LuaTool()->Engine().DoString(chunk, printed, error)) {
      return "error: " + ScriptUtf8(error);
    }
    return ScriptUtf8(printed);
  }

  TToolJournal TakeJournal() { return std::exchange(mJournal, {}); }

  // A main window, optionally with a modal dialog below it.
  void ShowMainWindow() {
    mMainWindow = new TWindow(nullptr, TWindow::kMainWindow);
    mApplication->SetMainWindow(mMainWindow.Get());
  }
  void OpenModalDialog() { mModal = new TWindow(mMainWindow.Get(), TWindow::kModalDialog); }
  void CloseModalDialog() {
    mMainWindow->RemoveChild(mModal.Get());
    mModal = nullptr;
  }

  static constexpr double kApiVersion = 6.2;

  // Derived fixtures that make their own application clear it in their constructor.
  bool mStartsApplication = true;

  std::string mFolder;
  TToolJournal mJournal;
  std::vector<TAskedBox> mBoxes;
  std::vector<std::pair<std::string, std::string>> mLog;
  std::optional<TFakeStopwatchClock> mClock;
  TPtr<TTestToolApplication> mApplication;
  TPtr<TToolObservableRecorder> mRecorder;
  TPtr<TWindow> mMainWindow;
  TPtr<TWindow> mModal;
  std::vector<TPtr<TScriptingTool>> mTools;

private:
  static int LuaJournal(lua_State* state) {
    auto* test = static_cast<ScriptingToolTest*>(lua_touserdata(state, lua_upvalueindex(1)));
    test->mJournal.push_back(luaL_checkstring(state, 1));
    return 0;
  }
  static int LuaObserve(lua_State* state) {
    auto* test = static_cast<ScriptingToolTest*>(lua_touserdata(state, lua_upvalueindex(1)));
    auto* tool = static_cast<TLuaScriptingTool*>(lua_touserdata(state, lua_upvalueindex(2)));
    test->mRecorder->ObserveTool(*tool, luaL_checkstring(state, 1));
    return 0;
  }
  static void RecordLogEntry(const TString& category, const TString& text) {
    if (sCurrent) {
      sCurrent->mLog.emplace_back(ScriptUtf8(category), ScriptUtf8(text));
    }
  }

  static inline ScriptingToolTest* sCurrent = nullptr;
  std::unique_ptr<TScopedVariable> mResourceVariable;
};
