// The VST 2.4 editor inside the test process: the host keyboard workaround's table and its
// one log line, the frame pacing of the idle calls on a fake stopwatch, the idle frames among
// the drawn ones and a fault in a frame, with the editor open in a host window of an Xvfb of the
// test's own.

#include "tests/shell/VstShellTestSupport.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/WindowImpl.h"
#include "base/core/GlobalStorage.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/text/TextField.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/editor/PluginEditorWindow.h"
#include "shell/vst2/VstEditor.h"

#include <gtest/gtest.h>

#include "tests/shell/ShellTestHostWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A host that names its vendor (empty: none).
inline std::string gVstEditorTestVendor;

VstIntPtr VstEditorTestHost(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  if (opcode == audioMasterGetVendorString && ptr) {
    std::strcpy(static_cast<char*>(ptr), gVstEditorTestVendor.c_str());
    return gVstEditorTestVendor.empty() ? 0 : 1;
  }
  return VstShellTestHost(effect, opcode, index, value, ptr, opt);
}

// A stopwatch clock that moves only when the test says so (counts of a millisecond).
struct TVstEditorTestClock {
  static inline int64_t sMilliseconds = 1000000;
  static bool QueryFrequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
  }
  static int64_t ReadCounter() { return sMilliseconds; }
  static uint32_t ReadTickCount() { return static_cast<uint32_t>(sMilliseconds); }
  static inline const TStopwatchClock kClock{&QueryFrequency, &ReadCounter, &ReadTickCount};
};

// Counts the frame events of the instance's queue.
class TVstEditorTestFrameEvents : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return -1; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (dynamic_cast<TGuiIdleEvent*>(event)) {
      ++mIdleEvents;
    } else if (dynamic_cast<TEndOfFrameEvent*>(event)) {
      ++mFrames;
    }
    return 1;
  }
  int mIdleEvents = 0;
  int mFrames = 0;
};

class VstEditorTest : public VstShellTest {
protected:
  void SetUp() override {
    VstShellTest::SetUp();
    gVstEditorTestVendor.clear();
    TVstPluginShell::TVstEditor::ForgetHostKeyboardWorkaroundFlags();
  }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    VstShellTest::TearDown();
    TVstPluginShell::TVstEditor::ForgetHostKeyboardWorkaroundFlags();
    mHost.Stop();
  }

  TVstPluginShell& NewEditorShell() {
    TAudioPluginShell* shell =
        CreatePluginShellInstance(EPluginShellKind::kVst2, reinterpret_cast<void*>(&VstEditorTestHost));
    EXPECT_NE(shell, nullptr);
    mShells.push_back(shell);
    return *static_cast<TVstPluginShell*>(shell);
  }
  // An Xvfb and the host's window on it; false (the test skips) without one. Before the first
  // shell: the instance opens its X connection when it is made.
  bool StartDisplay() {
    if (!mHost.Start(1400, 900)) {
      return false;
    }
    mHostDisplay = mHost.mDisplay;
    mHostWindow = mHost.mWindow;
    return true;
  }
  void* HostWindowPointer() const { return mHost.WindowPointer(); }

  TShellTestHostWindow mHost;
  Display* mHostDisplay = nullptr;
  Window mHostWindow = 0;
};

TEST(VstEditorWorkaroundTest, TheHostProgramOrVendorDecidesTheKeyboardHook) {
  struct TCase {
    const char16_t* mProgram;
    const char16_t* mVendor;
    uint32_t mFlags;
  };
  const TCase cases[] = {
      {u"SONAR.exe", u"", kHostKeyboardHookEvents},    {u"sonar x3", u"", kHostKeyboardHookEvents},
      {u"ORION", u"", kHostKeyboardHookEvents},        {u"orion64.exe", u"Other", kHostKeyboardHookEvents},
      {u"MySONAR", u"", 0},                            {u"ardour-8.4", u"Ardour Community", 0},
      {u"host", u"magix", kHostKeyboardHookEvents},    {u"host", u"MAGIX", kHostKeyboardHookEvents},
      {u"host", u"MAGIX GmbH", 0},                     {u"", u"", 0},
  };
  for (const TCase& testCase : cases) {
    EXPECT_EQ(HostKeyboardWorkaroundFlagsFor(TString(testCase.mProgram), TString(testCase.mVendor)),
              testCase.mFlags)
        << Utf8(TString(testCase.mProgram)) << " / " << Utf8(TString(testCase.mVendor));
  }
}

TEST_F(VstEditorTest, TheWorkaroundIsWorkedOutOnceAndLoggedOnce) {
  gVstEditorTestVendor = "magix";
  const TLogRecorder log;
  TVstPluginShell& shell = NewEditorShell();
  ASSERT_NE(shell.Editor(), nullptr);
  EXPECT_EQ(shell.Editor()->HostKeyboardWorkaroundFlags(), 1);
  gVstEditorTestVendor = "Other";
  EXPECT_EQ(shell.Editor()->HostKeyboardWorkaroundFlags(), 1) << "kept for the process";
  int logged = 0;
  for (const std::string& line : LoggedUnder(log, u"VST Shell")) {
    logged += line.rfind("Enabled HookKeysboardEvents workaround for ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(logged, 1);
}

TEST_F(VstEditorTest, AShellWithAGuiHasAnEditorThatAnswersTheEditorOpcodes) {
  TVstPluginShell& shell = NewEditorShell();
  EXPECT_TRUE(shell.hasFlag(effFlagsHasEditor));
  ERect* rect = nullptr;
  ASSERT_EQ(Dispatch(shell, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  // The editor starts compact: the global properties bar with the collapsed phrase generator.
  EXPECT_GE(rect->right, 160);
  EXPECT_GE(rect->bottom, 30);
  EXPECT_LT(rect->bottom, 600);
  EXPECT_EQ(Dispatch(shell, effEditGetRect, 0, 0, nullptr), 0) << "no pointer: nothing written";
  EXPECT_EQ(Dispatch(shell, effEditKeyDown, 'a', 0), 0);
  EXPECT_EQ(Dispatch(shell, effEditKeyUp, 'a', 0), 0);
  EXPECT_EQ(Dispatch(shell, effSetEditKnobMode, 0, 1), 0);
  EXPECT_FALSE(shell.Editor()->isOpen());
}

TEST_F(VstEditorTest, PacedIdleCallsTenMillisecondsApartDrawEverySecondCall) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  ASSERT_EQ(Dispatch(shell, effEditOpen, 0, 0, HostWindowPointer()), 1);
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  ASSERT_NE(prefs, nullptr);
  SetStopwatchClock(&TVstEditorTestClock::kClock);
  // An unpaced frame starts the stopwatch on the fake clock.
  prefs->mApplyFrameRate = false;
  Dispatch(shell, effEditIdle);
  prefs->mApplyFrameRate = true;
  prefs->mMaxFrameRate = 30;
  TVstEditorTestFrameEvents events;
  TVstEditorTestClock::sMilliseconds += 100;
  for (int call = 0; call < 10; ++call) {
    Dispatch(shell, effEditIdle);
    TVstEditorTestClock::sMilliseconds += 10;
  }
  EXPECT_EQ(events.mFrames, 5) << "a frame at 0, 20, 40, 60 and 80 ms (half the period is 16.7 ms)";

  prefs->mApplyFrameRate = false;
  events.mFrames = 0;
  for (int call = 0; call < 4; ++call) {
    Dispatch(shell, effEditIdle);
    TVstEditorTestClock::sMilliseconds += 10;
  }
  EXPECT_EQ(events.mFrames, 4) << "unpaced: every call draws";
  Dispatch(shell, effEditClose);
}

TEST_F(VstEditorTest, EveryTenthFrameIsAnIdleFrame) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  ASSERT_EQ(Dispatch(shell, effEditOpen, 0, 0, HostWindowPointer()), 1);
  TGraphPortPrefs::Instance()->mApplyFrameRate = false;
  TVstEditorTestFrameEvents events;
  const uint32_t start = shell.Editor()->Pacer().FrameCounter();
  const int untilIdle = static_cast<int>(9 - start);
  for (int call = 0; call < untilIdle; ++call) {
    Dispatch(shell, effEditIdle);
  }
  EXPECT_EQ(events.mIdleEvents, 0);
  Dispatch(shell, effEditIdle);
  EXPECT_EQ(events.mIdleEvents, 1) << "the tenth frame";
  for (int call = 0; call < 9; ++call) {
    Dispatch(shell, effEditIdle);
  }
  EXPECT_EQ(events.mIdleEvents, 1) << "nine frames more";
  Dispatch(shell, effEditIdle);
  EXPECT_EQ(events.mIdleEvents, 2);
  // Closed: the idle call only runs the commands.
  Dispatch(shell, effEditClose);
  const int frames = events.mFrames;
  Dispatch(shell, effEditIdle);
  EXPECT_EQ(events.mFrames, frames);
}

TEST_F(VstEditorTest, ATextFieldEditsWithTheKeyboardInAHostThatForwardsNone) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  auto* gui = dynamic_cast<TLumboPluginGui*>(shell.Gui());
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(Dispatch(shell, effEditOpen, 0, 0, HostWindowPointer()), 1);
  TGraphPortPrefs::Instance()->mApplyFrameRate = false;
  const auto idle = [&](int calls) {
    for (int call = 0; call < calls; ++call) {
      XSync(mHostDisplay, False);
      Dispatch(shell, effEditIdle);
    }
  };
  const auto focus = [&] {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(mHostDisplay, &focused, &revert);
    return focused;
  };
  XSetInputFocus(mHostDisplay, mHostWindow, RevertToParent, CurrentTime);
  XSync(mHostDisplay, False);
  TObservableBaseType<TString> text;
  TPtr<TTextField> field = new TTextField(&text, 1);
  field->SetPosition(300, 200);
  field->SetSize(200, 18);
  gui->InsertChild(field.Get(), 0);
  field->BeginEditing();
  idle(3);
  ASSERT_TRUE(field->IsEditing());
  const Window editing = focus();
  EXPECT_NE(editing, mHostWindow) << "a window of the editor takes the X focus for the edit";
  // Typed on the server, as the user types in a host that forwards no key (no effEditKeyDown).
  for (const KeySym key : {XK_a, XK_b, XK_c, XK_Return}) {
    const KeyCode code = XKeysymToKeycode(mHostDisplay, key);
    XTestFakeKeyEvent(mHostDisplay, code, True, 0);
    XTestFakeKeyEvent(mHostDisplay, code, False, 0);
    idle(2);
  }
  idle(5);
  EXPECT_EQ(text.Value().ToStdString(TString::kEncodingUtf8), "abc") << "the typed text reached the field";
  EXPECT_FALSE(field->IsEditing()) << "Return ended the edit";
  EXPECT_EQ(focus(), mHostWindow) << "the focus went back to the host's window";

  // An edit still open when the host closes the editor gives the focus back as well.
  field->BeginEditing();
  idle(3);
  EXPECT_NE(focus(), mHostWindow);
  Dispatch(shell, effEditClose);
  idle(1);
  EXPECT_EQ(focus(), mHostWindow);
  gui->RemoveChild(field.Get());
}

}  // namespace

namespace {

// The frame event whose release the fault's way back skipped: what the crashed code held
// stays held, and kept here it is no leak to the leak checker.
TApplicationEvent* gVstFaultedFrameEvent = nullptr;

// Writes into a page allowing no access at the start of a frame: a real segmentation fault
// inside the editor's frame, once armed.
class TVstFaultingFrameListener : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return -1; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (mPage && dynamic_cast<TBeginOfNewFrameEvent*>(event)) {
      ++mFaults;
      gVstFaultedFrameEvent = event;
      *mPage = 1;
    }
    return 1;
  }
  volatile int* mPage = nullptr;
  int mFaults = 0;
};

}  // namespace

TEST_F(VstEditorTest, AFaultInAFrameSavesTheBackupAtOnceAndTheEditorThenShowsOnlyItsNotice) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  ASSERT_EQ(Dispatch(shell, effEditOpen, 0, 0, HostWindowPointer()), 1);
  TGraphPortPrefs::Instance()->mApplyFrameRate = false;
  Dispatch(shell, effEditIdle);
  TAudioPluginShell::TGui& gui = *shell.Gui();
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  TVstFaultingFrameListener faulting;
  faulting.mPage = static_cast<volatile int*>(page);

  Dispatch(shell, effEditIdle);
  EXPECT_EQ(faulting.mFaults, 1);
  ASSERT_TRUE(GetApplication()->IsDisabledByFatalError());
  // On the GUI thread the backup is saved at once, and the user is told.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsFolder() + "CrashBackups"),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(std::any_of(mStatus.begin(), mStatus.end(), [](const std::pair<std::string, int>& status) {
    return status.second == 2 &&
           status.first.rfind("A fatal error or crash occurred (unhandled exception in thread: GUI).", 0) == 0;
  }));

  // The next frames draw the notice alone: no view of the editor is drawn or takes a key.
  for (int frame = 0; frame < 3; ++frame) {
    Dispatch(shell, effEditIdle);
  }
  EXPECT_TRUE(gui.ShowsFatalErrorNotice());
  for (const TPtr<TView>& child : gui.Children()) {
    EXPECT_FALSE(child->IsVisible());
  }
  EXPECT_EQ(faulting.mFaults, 1) << "no frame of the views runs again";
  EXPECT_EQ(Dispatch(shell, effEditKeyDown, 'a', 0), 0) << "the key stays the host's";
  Dispatch(shell, effEditClose);
  ::munmap(page, 4096);
}
