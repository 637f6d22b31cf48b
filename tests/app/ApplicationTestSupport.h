#pragma once

// The application under test: a subclass of TApplication that makes, loads and saves small
// documents of its own and writes everything it is asked to do into one journal, together
// with the application events, the status messages, the questions and the frame loop's waits
// and redraws. A fake clock drives the stopwatches, a fake window system the message pump and
// the waits, so that frame timing is exact and nothing sleeps.

#include "app/application/Application.h"
#include "app/application/ApplicationPreferences.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/MessagePump.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Clock.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadEvent.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeWindowImpl.h"

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using TApplicationJournal = std::vector<std::string>;

inline std::string Utf8Text(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// ---- the fake clock: microseconds that pass only when a test (or a fake wait) says so

class TFakeStopwatchClock {
public:
  TFakeStopwatchClock() { SetStopwatchClock(&kClock); }
  ~TFakeStopwatchClock() { SetStopwatchClock(nullptr); }
  TFakeStopwatchClock(const TFakeStopwatchClock&) = delete;
  TFakeStopwatchClock& operator=(const TFakeStopwatchClock&) = delete;

  static void Advance(double milliseconds) { sMicroseconds += static_cast<int64_t>(milliseconds * 1000.0); }

private:
  static bool Frequency(int64_t* frequency) {
    *frequency = 1000000;
    return true;
  }
  static int64_t Counter() { return sMicroseconds.load(); }
  static uint32_t Ticks() { return static_cast<uint32_t>(sMicroseconds.load() / 1000); }

  static inline std::atomic<int64_t> sMicroseconds{1000000};
  static constexpr TStopwatchClock kClock{&Frequency, &Counter, &Ticks};
};

// ---- the fake window system

class TFakeWindowSystem : public TWindowSystemMessages {
public:
  explicit TFakeWindowSystem(TApplicationJournal& journal) : mJournal(journal) { InstallWindowSystemMessages(this); }
  ~TFakeWindowSystem() override { InstallWindowSystemMessages(nullptr); }

  // A message that writes its name into the journal when it is dispatched.
  void Queue(const std::string& name) { mMessages.push_back(name); }

  bool DispatchOneMessage() override {
    if (mMessages.empty()) {
      return false;
    }
    mJournal.push_back("message " + mMessages.front());
    mMessages.pop_front();
    return true;
  }
  // Input arrives during the wait when a test asked for it; else the time-out passes.
  bool WaitForInputOrPaint(int timeoutMilliseconds) override {
    mJournal.push_back("wait " + std::to_string(timeoutMilliseconds));
    ++mInputWaits;
    if (mInputArrivesAtWait > 0 && mInputWaits == mInputArrivesAtWait) {
      return true;
    }
    TFakeStopwatchClock::Advance(timeoutMilliseconds);
    return false;
  }
  bool WaitForEvent(TThreadEvent& event, int timeoutMilliseconds) override {
    mJournal.push_back("sleep " + std::to_string(timeoutMilliseconds));
    if (event.Wait(0)) {
      return true;
    }
    TFakeStopwatchClock::Advance(timeoutMilliseconds);
    return false;
  }

  int mInputWaits = 0;
  // The input wait (counted from 1) at which input arrives; 0 for never.
  int mInputArrivesAtWait = 0;

private:
  TApplicationJournal& mJournal;
  std::deque<std::string> mMessages;
};

// ---- a window with a native window's answers of its own

// The flags write through to the fake native window: mHasNativeWindow is its handle, mVisible
// its shown state, mHidesOnClose its hide-on-close flag.
class TFakeWindow : public TWindowWithFakeNative {
public:
  TFakeWindow(TWindow* parent, TKind kind, TApplicationJournal& journal, std::string name)
      : TWindowWithFakeNative(parent, kind),
        mHasNativeWindow(Native().mHandle),
        mVisible(Native().ShownFlag()),
        mHidesOnClose(Native().HideOnCloseFlag()),
        mJournal(journal),
        mName(std::move(name)) {
    Native().StartShown();
    Native().mJournal = [this](const std::string& what) { mJournal.push_back(mName + " " + what); };
  }

  bool CanClose(bool force) override { return mCanClose; }
  void Redraw() override {
    mJournal.push_back("redraw " + mName);
    if (mOnRedraw) {
      mOnRedraw();
    }
  }

  bool& mHasNativeWindow;
  bool& mVisible;
  bool& mHidesOnClose;
  bool mCanClose = true;
  std::function<void()> mOnRedraw;

private:
  TApplicationJournal& mJournal;
  std::string mName;
};

// ---- the documents of the application under test

class TTestAppDocument : public TDocumentRoot {
public:
  TTestAppDocument() {
    AddObservableMember(mName, MemberNameToElementName(u"mName"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TObservableBaseType<TString> mName;
};

// Writes an application document file with the name in it.
inline void WriteTestAppDocument(const std::string& path, const std::string& name) {
  std::ofstream file(path, std::ios::binary);
  file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestAppDocument doc_version=\"0\"><Name>" << name
       << "</Name></TestAppDocument>\n";
}

// ---- the application under test

class TTestApplication : public TApplication {
public:
  explicit TTestApplication(TApplicationJournal& journal) : mJournal(journal) {}

  void CreateNewDocument() override {
    mJournal.push_back("create");
    SetDocument(new TTestAppDocument());
  }
  // Reads a new document from the file; the current one is released first, as documents that
  // hold much do. Fails without a file, throws the reader's failure for a bad one.
  bool LoadDocumentFile(const TString& path) override {
    mJournal.push_back("load " + Utf8Text(ExtractFileName(path)));
    if (mDuringLoad) {
      mDuringLoad();
    }
    SetDocument(nullptr);
    if (!TFile(path).Exists()) {
      return false;
    }
    const TPtr<TTestAppDocument> document(new TTestAppDocument());
    document->LoadFromXmlFile(path);
    SetDocument(document.Get());
    return true;
  }
  bool SaveDocumentFile(const TString& path) override {
    mJournal.push_back("save " + Utf8Text(ExtractFileName(path)));
    if (mFailSaves || !Document()) {
      return false;
    }
    Document()->SaveToXmlFile(path, 0);
    return true;
  }
  bool ReleasesDocumentBeforeLoading() const override { return mReleasesBeforeLoading; }
  bool Initialize(const TStringDeque& arguments) override {
    mWorkList.clear();
    for (const TString& argument : arguments) {
      mWorkList.push_back(Utf8Text(argument));
    }
    return mInitializes;
  }
  void OnStarted() override { mJournal.push_back("started"); }
  void OnIdle() override { mJournal.push_back("OnIdle"); }
  void OpenFiles(const TStringDeque& paths) override {
    mJournal.push_back("open files " + std::to_string(paths.size()));
    TApplication::OpenFiles(paths);
  }
  void BuildMenu() override { ++mMenuBuilds; }
  void RegisterKeyBindings() override { ++mKeyBindingRegistrations; }

  void SetMainWindow(TWindow* window) { mMainWindow = window; }
  TTestAppDocument* TestDocument() const { return static_cast<TTestAppDocument*>(Document()); }

  bool mInitializes = true;
  bool mFailSaves = false;
  bool mReleasesBeforeLoading = false;
  std::function<void()> mDuringLoad;
  std::vector<std::string> mWorkList;
  int mMenuBuilds = 0;
  int mKeyBindingRegistrations = 0;

private:
  TApplicationJournal& mJournal;
};

// Writes every application event it hears as "event <class>" (the class name without its "T"
// and "Event"), and lets it pass.
class TJournalEventListener : public TApplicationEventListener {
public:
  explicit TJournalEventListener(TApplicationJournal& journal) : mJournal(journal) {}
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    mJournal.push_back("event " + EventName(*event));
    return 1;
  }

  static std::string EventName(const TApplicationEvent& event) {
    const std::vector<std::pair<const std::type_info*, const char*>> names = {
        {&typeid(TBeginOfNewFrameEvent), "BeginOfNewFrame"},
        {&typeid(TEndOfFrameEvent), "EndOfFrame"},
        {&typeid(TGuiIdleEvent), "GuiIdle"},
        {&typeid(TAppActivatedEvent), "AppActivated"},
        {&typeid(TAppReleasesDocumentEvent), "AppReleasesDocument"},
        {&typeid(TAppCreatedNewDocumentEvent), "AppCreatedNewDocument"},
        {&typeid(TAppPrepareSavingDocumentEvent), "AppPrepareSavingDocument"},
        {&typeid(TAppFinishSavingDocumentEvent), "AppFinishSavingDocument"},
    };
    for (const auto& [type, name] : names) {
      if (typeid(event) == *type) {
        return name;
      }
    }
    return "other";
  }

private:
  TApplicationJournal& mJournal;
};

// Answers questions from a list (button texts: "Yes", "No", "Cancel"), writing each question
// into the journal as "ask <caption>: <text>".
class TScriptedMessageBoxes {
public:
  explicit TScriptedMessageBoxes(TApplicationJournal& journal) : mJournal(journal) {
    SetMessageBoxHandler([this](TString& pressed, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString& icon) {
      mJournal.push_back((buttons.size() > 1 ? "ask " : "box ") + Utf8Text(caption) + ": " + Utf8Text(text));
      if (mAnswers.empty()) {
        pressed = buttons.front();
      } else {
        pressed = TString(mAnswers.front().c_str());
        mAnswers.pop_front();
      }
    });
  }
  ~TScriptedMessageBoxes() { SetMessageBoxHandler(TMessageBoxHandler()); }

  std::deque<std::u16string> mAnswers;

private:
  TApplicationJournal& mJournal;
};

// The file dialogs answer with a given path (empty: cancelled) and write what they were shown.
class TScriptedFileDialogs : public TSystemDialogs {
public:
  explicit TScriptedFileDialogs(TApplicationJournal& journal) : mJournal(journal) { SetSystemDialogs(this); }
  ~TScriptedFileDialogs() override { SetSystemDialogs(nullptr); }

  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mJournal.push_back(std::string(request.mKind == EFileDialogKind::kSaveFile ? "dialog save " : "dialog open ") +
                       Utf8Text(request.mTitle) + " in '" + Utf8Text(request.mInitialFolder.Path()) + "' as '" +
                       Utf8Text(request.mProposedName) + "'");
    filterIndex = 1;
    if (mAnswer.empty()) {
      return false;
    }
    paths = TStringDeque{TString(mAnswer.c_str(), TString::kEncodingUtf8)};
    return true;
  }
  int AskYesNoCancel(const TString& text, const TString& caption, TNativeWindowHandle owner) override { return 1; }
  void ShowWarning(const TString& text, const TString& caption, TNativeWindowHandle owner) override {}

  std::string mAnswer;

private:
  TApplicationJournal& mJournal;
};

class ApplicationTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    TApplication::ForgetQuitRequest();
    SetStatusHandler(&JournalStatus, this);
    mListener = new TJournalEventListener(mJournal);
  }

  void TearDown() override {
    mMainWindow = nullptr;
    mApplication = nullptr;
    mListener = nullptr;
    PumpUntilIdle();
    TApplication::ForgetQuitRequest();
    AppFrameworkTest::TearDown();
  }

  TTestApplication& MakeApplication() {
    mApplication = new TTestApplication(mJournal);
    return *mApplication;
  }
  TTestApplication& StartApplication() {
    TTestApplication& application = MakeApplication();
    EXPECT_TRUE(application.Start(TStringDeque{TString(u"/usr/bin/host")}));
    TakeJournal();
    return application;
  }
  // A visible main window made the application's.
  TFakeWindow& ShowMainWindow() {
    mMainWindow = new TFakeWindow(nullptr, TWindow::kMainWindow, mJournal, "main");
    mApplication->SetMainWindow(mMainWindow.Get());
    return *mMainWindow;
  }

  TApplicationJournal TakeJournal() { return std::exchange(mJournal, {}); }
  // The journal's entries that begin with the prefix; the whole journal is taken.
  TApplicationJournal TakeJournal(const std::string& prefix) { return EntriesOf(TakeJournal(), prefix); }
  static TApplicationJournal EntriesOf(const TApplicationJournal& journal, const std::string& prefix) {
    TApplicationJournal kept;
    for (const std::string& entry : journal) {
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        kept.push_back(entry);
      }
    }
    return kept;
  }

  std::string Path(const std::string& name) const { return SettingsFolder() + name; }
  TString PathText(const std::string& name) const { return TString(Path(name).c_str(), TString::kEncodingUtf8); }
  static TGraphPortPrefs& GraphPrefs() { return *TGraphPortPrefs::Instance(); }

  TApplicationJournal mJournal;
  TPtr<TTestApplication> mApplication;
  TPtr<TFakeWindow> mMainWindow;

private:
  static void JournalStatus(void* context, const TString& text, int severity) {
    static_cast<ApplicationTest*>(context)->mJournal.push_back("status" + std::to_string(severity) + " " +
                                                              Utf8Text(text));
  }

  TPtr<TJournalEventListener> mListener;
};
