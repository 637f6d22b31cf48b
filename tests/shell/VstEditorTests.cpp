// The VST 2.4 editor inside the test process: the host keyboard workaround's table and its
// one log line, the frame pacing of the idle calls on a fake stopwatch, the idle frames among
// the drawn ones, a fault in a frame and files dragged in from the desktop, with the editor
// open in a host window of an Xvfb of the test's own.

#include "tests/shell/VstShellTestSupport.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/WindowImpl.h"
#include "base/globals/GlobalStorage.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/text/TextField.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/editor/PluginEditorWindow.h"
#include "shell/vst2/VstEditor.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboStatusView.h"
#include "shell/prefs/LumboPrefs.h"
#include "gui/skin/SkinColors.h"
#include "base/folders/KnownFolders.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/ButtonField.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"
#include "views/browser/LumboDiskBrowserView.h"
#include "views/files/FileHandler.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/presets/PresetChooserView.h"
#include "views/sample_editor/SampleWaveView.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "model/devices/PresetLibraries.h"
#include "base/globals/GlobalStorage.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/browser/OpenFileDialog.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/windows/Dialog.h"
#include "app/application/MenuEntry.h"
#include "app/windows/Window.h"

#include <gtest/gtest.h>

#include "tests/shell/EditorTestSupport.h"
#include "tests/shell/ShellTestHostWindow.h"
#include "tests/support/SineWaveFile.h"
#include "tests/support/XdndSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <regex>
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
    TVstEditor::ForgetHostKeyboardWorkaroundFlags();
  }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    VstShellTest::TearDown();
    TVstEditor::ForgetHostKeyboardWorkaroundFlags();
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
  // The editor opened in the host's window, drawn on every idle call; null when it did not open.
  TLumboPluginGui* OpenEditor(TVstPluginShell& shell) {
    auto* gui = dynamic_cast<TLumboPluginGui*>(shell.Gui());
    if (!gui || Dispatch(shell, effEditOpen, 0, 0, HostWindowPointer()) != 1) {
      return nullptr;
    }
    TGraphPortPrefs::Instance()->mApplyFrameRate = false;
    return gui;
  }
  // Idle calls of the host, each after the server handled what was sent to it.
  void IdleEditor(TVstPluginShell& shell, int calls) {
    for (int call = 0; call < calls; ++call) {
      XSync(mHostDisplay, False);
      Dispatch(shell, effEditIdle);
    }
  }
  // Idle calls until the condition holds, for at most the time a loaded machine needs.
  bool IdleEditorUntil(TVstPluginShell& shell, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      IdleEditor(shell, 1);
    }
    return condition();
  }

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
  TLumboPluginGui* gui = OpenEditor(shell);
  ASSERT_NE(gui, nullptr);
  const auto idle = [&](int calls) { IdleEditor(shell, calls); };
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

namespace {

// The open editor of a song whose selected instrument holds one loaded sample, selected, and two
// more WAV files in a folder, ready to be dragged from the desktop (XDND, as a file manager
// drags) onto a view of the editor.
class VstEditorFileDropTest : public VstEditorTest {
protected:
  // On a started display; false when the scene could not be laid.
  bool OpenScene() {
    mShell = &NewEditorShell();
    mGui = OpenEditor(*mShell);
    if (!mGui) {
      return false;
    }
    mGui->SetEditorVisible(true);
    Idle(3);
    auto* content = dynamic_cast<TLumboEditorFrameContent*>(mGui->EditorFrame());
    if (!content) {
      return false;
    }
    mFrame = &content->Frame();
    mSong = mFrame->Song();
    mGenerator = &mSong->SelectedInstrument()->SampleGenerator();
    mFolder = mSandbox + "Drops/";
    std::filesystem::create_directories(mFolder);
    if (!WriteSineWaveFile(mFolder + "Kept.wav", 2000) || !WriteSineWaveFile(mFolder + "Low Hit.wav", 3000) ||
        !WriteSineWaveFile(mFolder + "High Hit.wav", 4000)) {
      return false;
    }
    // The sample that is selected when the files come.
    {
      const TManeuverScope step(mSong);
      mGenerator->InsertSample(0, true, false, 0);
      mGenerator->SelectSample(0);
      if (!LoadDroppedAudioFileIntoSelectedSample(TString((mFolder + "Kept.wav").c_str()))) {
        return false;
      }
    }
    if (!IdleUntil([&] { return Loaded(0); })) {
      return false;
    }
    mKeptFrames = mGenerator->GetSample(0)->FrameCount();
    mKeptName = mGenerator->GetSample(0)->mName.Value();
    return true;
  }
  void TearDown() override {
    if (mShell) {
      Dispatch(*mShell, effEditClose);
    }
    VstEditorTest::TearDown();
  }

  void Idle(int calls) { IdleEditor(*mShell, calls); }
  bool IdleUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      Idle(1);
    }
    return condition();
  }
  bool Loaded(int index) const {
    const TSample* sample = index < mGenerator->GetSampleCount() ? mGenerator->GetSample(index) : nullptr;
    return sample && sample->HasSampleData();
  }
  // Both files dragged onto the point of the editor's window and dropped there; the editor is
  // served meanwhile.
  TXdndSource::TResult DropBothFilesAt(TPointT<int> inWindow) {
    const Window editor = static_cast<Window>(mGui->FrameWindow()->NativeWindow()->Handle());
    int screenX = 0, screenY = 0;
    Window child = 0;
    XTranslateCoordinates(mHostDisplay, editor, DefaultRootWindow(mHostDisplay), inWindow.mX, inWindow.mY, &screenX,
                          &screenY, &child);
    TXdndSource source(mHost.mServer->DisplayName());
    const std::string list =
        "file://" + std::regex_replace(mFolder + "Low Hit.wav", std::regex(" "), "%20") + "\r\n" + "file://" +
        std::regex_replace(mFolder + "High Hit.wav", std::regex(" "), "%20") + "\r\n";
    auto drag =
        std::async(std::launch::async, [&] { return source.Drag(screenX, screenY, {"text/uri-list"}, list, true); });
    while (drag.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      Idle(1);
    }
    return drag.get();
  }
  // The drop was taken, both files became new samples behind the kept one, which keeps its
  // data, and one undo takes both away.
  void ExpectTwoSamplesInsertedAsOneUndoStep(const TXdndSource::TResult& result) {
    ASSERT_TRUE(result.mFoundTarget);
    EXPECT_TRUE(result.mStatusAccepts);
    EXPECT_TRUE(result.mFinished && result.mFinishedAccepts);
    ASSERT_TRUE(IdleUntil([&] { return Loaded(1) && Loaded(2); })) << "both files load into new samples";
    ASSERT_EQ(mGenerator->GetSampleCount(), 3);
    EXPECT_EQ(mGenerator->GetSample(0)->mName.Value(), mKeptName) << "the selected sample keeps its data";
    EXPECT_EQ(mGenerator->GetSample(0)->FrameCount(), mKeptFrames);
    EXPECT_EQ(mGenerator->GetSample(1)->FrameCount(), 3000);
    EXPECT_EQ(mGenerator->GetSample(2)->FrameCount(), 4000);
  }
  void ExpectOneUndoTakesBothAway() {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    Idle(2);
    EXPECT_EQ(mGenerator->GetSampleCount(), 1) << "one undo step takes both samples away";
    EXPECT_EQ(mGenerator->GetSample(0)->FrameCount(), mKeptFrames);
  }

  TVstPluginShell* mShell = nullptr;
  TLumboPluginGui* mGui = nullptr;
  TLumboEditorFrameView* mFrame = nullptr;
  TKorvaneSong* mSong = nullptr;
  TInstrumentSampleGenerator* mGenerator = nullptr;
  std::string mFolder;
  int64_t mKeptFrames = 0;
  TString mKeptName;
};

// Onto the keyzone grid: the grid's own drop places the files, after the selected sample, at
// the note under the pointer.
TEST_F(VstEditorFileDropTest, TwoFilesDraggedFromTheDesktopOntoTheKeyzoneGridBecomeTwoMappedSamples) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  ASSERT_TRUE(OpenScene());
  mFrame->ShowKeyzoneEditor();
  Idle(5);
  auto* grid = FindViewOf<TSampleSplitMapContainerView>(mFrame);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->IsVisibleInTree());
  const TRectT<int> rect = grid->AbsoluteRect();
  // A point a third into the grid and near its top (narrow zones).
  const TPointT<int> inWindow{rect.mX + rect.mWidth / 3, rect.mY + 2};
  const int note = grid->NoteAt(inWindow.mX);
  ASSERT_GT(note, 0);

  ExpectTwoSamplesInsertedAsOneUndoStep(DropBothFilesAt(inWindow));
  const TSampleSplitMapping& first = mGenerator->GetSample(1)->Mapping();
  const TSampleSplitMapping& second = mGenerator->GetSample(2)->Mapping();
  EXPECT_EQ(first.mNoteStart.Value(), note) << "mapped at the note under the pointer";
  EXPECT_EQ(second.mNoteStart.Value(), first.mNoteEnd.Value() + 1) << "the second file's zone follows";
  EXPECT_EQ(mFrame->CurrentTab(), TEditorPageSwitcher::kKeyzonesTab) << "the keyzone page stays shown";
  ExpectOneUndoTakesBothAway();
}

// Onto the sample list, below its one row: the list inserts the files as new samples behind
// the selected one instead of loading them into it.
TEST_F(VstEditorFileDropTest, TwoFilesDraggedFromTheDesktopOntoTheSampleListAreInsertedAsTwoSamples) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  ASSERT_TRUE(OpenScene());
  mFrame->ShowKeyzoneEditor();
  Idle(5);
  auto* list = FindViewOf<TSampleNavigatorListView>(mFrame);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->IsVisibleInTree());
  const TRectT<int> rect = list->AbsoluteRect();
  const int tab = mFrame->CurrentTab();

  ExpectTwoSamplesInsertedAsOneUndoStep(DropBothFilesAt({rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight - 4}));
  // Each file is loaded into its new sample as the selected one, so the last file's stays so.
  EXPECT_EQ(mGenerator->GetSelectedSampleIndex(), 2);
  EXPECT_EQ(mFrame->CurrentTab(), tab) << "the page stays shown";
  ExpectOneUndoTakesBothAway();
}

// The browser's Desktop button of a user without a desktop folder, clicked on the server: the
// missing folder is told in the status bar, and no box runs its loop inside the host's call, so
// every idle call of the host comes back at once.
TEST_F(VstEditorTest, TheDesktopButtonWithoutADesktopFolderTellsTheStatusBarAndTheIdleCallsReturn) {
  const std::string desktop = mSandbox + "No Desktop";
  // The documents folder stays the sandbox's: without it the user library would be made in
  // the program's shared home, where the later tests find it.
  WriteFile(mSandbox + "config/user-dirs.dirs",
            "XDG_DOCUMENTS_DIR=\"" + mSandbox + "Documents\"\nXDG_DESKTOP_DIR=\"" + desktop + "\"\n");
  ForgetKnownFolderCaches();
  ASSERT_FALSE(DesktopDirectory().Exists());
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  TLumboPluginGui* gui = OpenEditor(shell);
  ASSERT_NE(gui, nullptr);
  std::chrono::steady_clock::duration longest{};
  const auto idle = [&](int calls) {
    for (int call = 0; call < calls; ++call) {
      XSync(mHostDisplay, False);
      const auto start = std::chrono::steady_clock::now();
      Dispatch(shell, effEditIdle);
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
  };
  gui->SetEditorVisible(true);
  auto* prefs = dynamic_cast<TLumboPrefs*>(GetApplicationPreferences());
  ASSERT_NE(prefs, nullptr);
  prefs->mDiskBrowserIsVisible = true;
  idle(5);
  auto* drives = FindViewOf<TDrivesToolbarView>(gui);
  ASSERT_NE(drives, nullptr);
  ASSERT_TRUE(drives->IsVisibleInTree());
  auto* files = FindViewOf<TFileListView>(gui);
  ASSERT_NE(files, nullptr);
  const TDirectory listed = files->Directory();
  auto* status = FindViewOf<TLumboStatusView>(gui);
  ASSERT_NE(status, nullptr);

  const TRectT<int> button = drives->ButtonField()->ButtonAt(0)->AbsoluteRect();
  const Window editor = static_cast<Window>(gui->FrameWindow()->NativeWindow()->Handle());
  int screenX = 0, screenY = 0;
  Window child = 0;
  XTranslateCoordinates(mHostDisplay, editor, DefaultRootWindow(mHostDisplay), button.mX + button.mWidth / 2,
                        button.mY + button.mHeight / 2, &screenX, &screenY, &child);
  longest = {};
  XTestFakeMotionEvent(mHostDisplay, -1, screenX, screenY, 0);
  idle(2);
  XTestFakeButtonEvent(mHostDisplay, 1, True, 0);
  idle(2);
  XTestFakeButtonEvent(mHostDisplay, 1, False, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (status->Message().Find(TString(u"Failed to access directory")) < 0 &&
         std::chrono::steady_clock::now() < deadline) {
    idle(1);
  }
  idle(3);
  EXPECT_EQ(status->Message().ToStdString(TString::kEncodingUtf8),
            "Failed to access directory '" + desktop + "/'");
  EXPECT_LT(longest, std::chrono::seconds(5)) << "no idle call of the host waited on a box";
  EXPECT_EQ(files->Directory(), listed) << "the list keeps its folder";
  Dispatch(shell, effEditClose);
}

// The product's own theme file, dragged from the desktop (XDND, as a file manager drags) onto
// the editor's status bar, imports into the instance's skin as the theme pane's import does: a
// colour changed since reads as the theme's again.
TEST_F(VstEditorTest, TheShippedThemeDroppedOnTheEditorImportsIntoItsSkin) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  TLumboPluginGui* gui = OpenEditor(shell);
  ASSERT_NE(gui, nullptr);
  gui->SetEditorVisible(true);
  auto* prefs = dynamic_cast<TLumboPrefs*>(GetApplicationPreferences());
  ASSERT_NE(prefs, nullptr);
  prefs->mDiskBrowserIsVisible = true;
  IdleEditor(shell, 5);
  TSkinColors* colours = TSkinColors::Instance();
  ASSERT_NE(colours, nullptr);
  // The shipped theme reads as the built-in colours, which this resource folder starts with.
  const TColor themes = colours->mMain_Back.Value();
  colours->mMain_Back.SetValue(TColor(1, 2, 3));
  auto* status = FindViewOf<TLumboStatusView>(gui);
  ASSERT_NE(status, nullptr);
  const TRectT<int> bar = status->AbsoluteRect();
  const Window editor = static_cast<Window>(gui->FrameWindow()->NativeWindow()->Handle());
  int screenX = 0, screenY = 0;
  Window child = 0;
  XTranslateCoordinates(mHostDisplay, editor, DefaultRootWindow(mHostDisplay), bar.mX + bar.mWidth / 2,
                        bar.mY + bar.mHeight / 2, &screenX, &screenY, &child);
  TXdndSource source(mHost.mServer->DisplayName());
  const std::string theme = std::string(LUMBO_SOURCE_DIR) + "/resources/Themes/Default.xkvc";
  auto drag = std::async(std::launch::async, [&] {
    return source.Drag(screenX, screenY, {"text/uri-list"}, "file://" + theme + "\r\n", true);
  });
  while (drag.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    IdleEditor(shell, 1);
  }
  const TXdndSource::TResult result = drag.get();
  ASSERT_TRUE(result.mFoundTarget);
  EXPECT_TRUE(result.mStatusAccepts) << "a theme file is one the editor opens";
  EXPECT_TRUE(result.mFinished && result.mFinishedAccepts);
  const auto imported = [&] { return status->Message() == TString(u"Successfully imported."); };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!imported() && std::chrono::steady_clock::now() < deadline) {
    IdleEditor(shell, 1);
  }
  EXPECT_TRUE(imported()) << status->Message().ToStdString(TString::kEncodingUtf8);
  EXPECT_EQ(colours->mMain_Back.Value(), themes);
  Dispatch(shell, effEditClose);
}


// Types the text on the server as a user types it, with Shift where the key's first level
// lacks the character.
void TypeOnServer(Display* display, const std::string& text, const std::function<void()>& between) {
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (const char ch : text) {
    const KeySym symbol = static_cast<unsigned char>(ch);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    ASSERT_NE(code, 0) << "no key for '" << ch << "'";
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    if (shifted) {
      XTestFakeKeyEvent(display, shift, True, 0);
    }
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (shifted) {
      XTestFakeKeyEvent(display, shift, False, 0);
    }
    between();
  }
}

void PressOnServer(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
}

// The key with the modifier held.
void PressOnServer(Display* display, KeySym modifier, KeySym key) {
  const KeyCode held = XKeysymToKeycode(display, modifier);
  XTestFakeKeyEvent(display, held, True, 0);
  PressOnServer(display, key);
  XTestFakeKeyEvent(display, held, False, 0);
}

// A click of the button at the point of the window, on the server.
void ClickOnServer(Display* display, Window window, const TPointT<int>& point, unsigned button,
                   const std::function<void()>& between) {
  int screenX = 0, screenY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), point.mX, point.mY, &screenX, &screenY, &child);
  XTestFakeMotionEvent(display, -1, screenX, screenY, 0);
  between();
  XTestFakeButtonEvent(display, button, True, 0);
  between();
  XTestFakeButtonEvent(display, button, False, 0);
  between();
}

TContextMenu* OpenContextMenu() {
  for (TWindow* window : TWindow::AllWindows()) {
    if (auto* menu = dynamic_cast<TContextMenu*>(window); menu && menu->IsAlive() && menu->HasNativeWindow()) {
      return menu;
    }
  }
  return nullptr;
}

// A host on a desktop without a dialog program: the sample navigator's "Load Sample..." chosen
// with the mouse opens the own dialog inside the host's call, which returns at once, and the
// host's idle calls keep returning while the dialog is open; the path typed on the server and
// Return load the file into the instrument as one undo step.
TEST_F(VstEditorTest, LoadSampleWithoutADesktopDialogProgramOpensTheOwnDialogAndTheHostsCallsReturn) {
  const std::string wav = mSandbox + "Samples/Dialog Hit.wav";
  std::filesystem::create_directories(mSandbox + "Samples");
  ASSERT_TRUE(WriteSineWaveFile(wav, 3000));
  // The dialog starts on the desktop, where a typed absolute path is read.
  ASSERT_TRUE(DesktopDirectory().Create(true));
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  // The server found, the search path leads to a folder without zenity or kdialog.
  const std::string bin = mSandbox + "bin";
  std::filesystem::create_directories(bin);
  const TScopedVariable path("PATH", bin);
  TVstPluginShell& shell = NewEditorShell();
  TLumboPluginGui* gui = OpenEditor(shell);
  ASSERT_NE(gui, nullptr);
  std::chrono::steady_clock::duration longest{};
  int calls = 0;
  const auto idle = [&] {
    XSync(mHostDisplay, False);
    const auto start = std::chrono::steady_clock::now();
    Dispatch(shell, effEditIdle);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    ++calls;
  };
  const auto idleUntil = [&](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      idle();
    }
    return condition();
  };
  gui->SetEditorVisible(true);
  for (int call = 0; call < 5; ++call) {
    idle();
  }
  auto* content = dynamic_cast<TLumboEditorFrameContent*>(gui->EditorFrame());
  ASSERT_NE(content, nullptr);
  TKorvaneSong& song = *content->Frame().Song();
  TInstrumentSampleGenerator& generator = song.SelectedInstrument()->SampleGenerator();
  const int samplesBefore = generator.GetSampleCount();
  const int stepsBefore = song.UndoChain().CurrentIndex();
  auto* navigator = FindViewOf<TSampleNavigatorListView>(gui);
  ASSERT_NE(navigator, nullptr);
  ASSERT_TRUE(navigator->IsVisibleInTree());
  const Window editor = static_cast<Window>(gui->FrameWindow()->NativeWindow()->Handle());
  const TRectT<int> list = navigator->AbsoluteRect();
  ClickOnServer(mHostDisplay, editor, {list.mX + list.mWidth / 2, list.mY + 4}, 3, idle);
  ASSERT_TRUE(idleUntil([] { return OpenContextMenu() != nullptr; })) << "the right click opens the menu";
  TContextMenu* menu = OpenContextMenu();
  TContextMenuScrollableContentView* entries = menu->Frame()->Content();
  int load = -1;
  for (int index = 0; index < static_cast<int>(entries->Entries().size()); ++index) {
    load = Utf8(entries->Entries()[static_cast<size_t>(index)]->mName) == "Load Sample..." ? index : load;
  }
  ASSERT_GE(load, 0);
  const TRectT<int> entry = entries->EntryRect(load);
  const Window menuWindow = static_cast<Window>(menu->NativeWindow()->Handle());

  longest = {};
  ClickOnServer(mHostDisplay, menuWindow, {entry.mX + entry.mWidth / 2, entry.mY + entry.mHeight / 2}, 1, idle);
  ASSERT_TRUE(idleUntil([] { return DialogsWithoutModalLoop().size() == 1; })) << "the own dialog opens";
  TPtr<TOpenFileDialog> dialog(dynamic_cast<TOpenFileDialog*>(DialogsWithoutModalLoop()[0].Get()));
  ASSERT_TRUE(dialog && dialog->HasNativeWindow());
  EXPECT_EQ(generator.GetSampleCount(), samplesBefore) << "nothing loads before the user chose";
  // The host keeps calling while the dialog is open; no call waits on it.
  const int openedAt = calls;
  for (int call = 0; call < 10; ++call) {
    idle();
  }
  EXPECT_EQ(calls, openedAt + 10);
  ASSERT_TRUE(dialog->HasNativeWindow()) << "the dialog stays open across the host's calls";

  // The window manager's part: the new window gets the keyboard.
  const Window dialogWindow = static_cast<Window>(dialog->NativeWindow()->Handle());
  XSetInputFocus(mHostDisplay, dialogWindow, RevertToParent, CurrentTime);
  PressOnServer(mHostDisplay, XK_Tab);
  ASSERT_TRUE(idleUntil([&] { return dialog->FileNameField()->IsEditing(); })) << "Tab reaches the name field";
  TypeOnServer(mHostDisplay, wav, idle);
  PressOnServer(mHostDisplay, XK_Return);
  ASSERT_TRUE(idleUntil([&] { return DialogsWithoutModalLoop().empty(); })) << "Return accepts and closes";
  EXPECT_FALSE(dialog->HasNativeWindow());
  dialog = nullptr;
  const auto loaded = [&] {
    const TSample* sample = song.GetSelectedSample();
    return sample && sample->HasSampleData() && sample->FrameCount() == 3000;
  };
  ASSERT_TRUE(idleUntil(loaded)) << "the chosen file loads";
  EXPECT_EQ(Utf8(song.GetSelectedSample()->mName.Value()), "Dialog Hit");
  EXPECT_LT(longest, std::chrono::seconds(5)) << "no call of the host ran the dialog's loop";

  ASSERT_EQ(song.UndoChain().CurrentIndex(), stepsBefore + 1) << "the load is one undo step";
  song.Undo();
  idle();
  ASSERT_NE(song.SelectedInstrument(), nullptr);
  EXPECT_EQ(generator.GetSampleCount(), samplesBefore) << "one undo takes the loaded sample away";
  Dispatch(shell, effEditClose);
}

// The musician's way to the lost edit: a sample loaded through the browser, reversed with the
// sample editor's key, another instrument taken with the preset chooser's next arrow, and
// Control+Z: the instrument comes back with the reversed data, and the host's state with it.
TEST_F(VstEditorTest, UndoOfAPresetStepBringsBackTheSampleAsTheSampleEditorLeftIt) {
  if (!StartDisplay()) {
    GTEST_SKIP() << mHost.Failure();
  }
  TVstPluginShell& shell = NewEditorShell();
  TLumboPluginGui* gui = OpenEditor(shell);
  ASSERT_NE(gui, nullptr);
  const auto idle = [&] { IdleEditor(shell, 1); };
  const auto idleUntil = [&](const std::function<bool()>& condition) { return IdleEditorUntil(shell, condition); };
  gui->SetEditorVisible(true);
  IdleEditor(shell, 5);
  auto* content = dynamic_cast<TLumboEditorFrameContent*>(gui->EditorFrame());
  ASSERT_NE(content, nullptr);
  TLumboEditorFrameView& frame = content->Frame();
  TKorvaneSong& song = *frame.Song();
  const auto generator = [&]() -> TInstrumentSampleGenerator& { return song.SelectedInstrument()->SampleGenerator(); };
  const auto data = [&] {
    std::vector<float> values;
    const TSample* sample = generator().GetSampleCount() > 0 ? generator().GetSample(0) : nullptr;
    for (int channel = 0; sample && channel < sample->ChannelCount(); ++channel) {
      values.insert(values.end(), sample->ChannelData(channel), sample->ChannelData(channel) + sample->FrameCount());
    }
    return values;
  };
  const auto chunk = [&] {
    void* bytes = nullptr;
    const VstIntPtr size = Dispatch(shell, effGetChunk, 0, 0, &bytes);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    return std::vector<uint8_t>(begin, begin + size);
  };
  const std::string folder = mSandbox + "Samples/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteSineWaveFile(folder + "Loop.wav", 3000));
  auto* browser = FindViewOf<TLumboDiskBrowserView>(gui);
  ASSERT_NE(browser, nullptr);
  browser->OnFilesActivated({TString((folder + "Loop.wav").c_str())}, false, false);
  const auto reading = [&] {
    const TGlobalStorageScope instance(shell.GlobalStorageIndex());
    return TFileHandler::Instance()->IsLoadingSample();
  };
  ASSERT_TRUE(idleUntil([&] { return !reading() && data().size() == 3000; })) << "the browser loads the file";
  const std::vector<float> loaded = data();
  {
    // The instrument as it is now, a preset of the user library: the one the arrow steps to.
    const TGlobalStorageScope instance(shell.GlobalStorageIndex());
    const std::string presets = Utf8(GetUserLibraryPath().Path()) + "Instruments/";
    std::filesystem::create_directories(presets);
    const std::vector<uint8_t> other = chunk();
    std::ofstream(presets + "Other.xkvi", std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
  }

  frame.ShowWaveformEditor();
  IdleEditor(shell, 5);
  auto* wave = FindViewOf<TSampleWaveView>(gui);
  ASSERT_TRUE(wave && wave->IsVisibleInTree());
  const Window editor = static_cast<Window>(gui->FrameWindow()->NativeWindow()->Handle());
  const TRectT<int> waveRect = wave->AbsoluteRect();
  ClickOnServer(mHostDisplay, editor, {waveRect.mX + waveRect.mWidth / 2, waveRect.mY + waveRect.mHeight / 2}, 1,
                idle);
  PressOnServer(mHostDisplay, XK_Control_L, XK_r);
  ASSERT_TRUE(idleUntil([&] { return data() != loaded; })) << "Control+R reverses the sample";
  const std::vector<float> reversed = data();
  ASSERT_EQ(std::vector<float>(reversed.rbegin(), reversed.rend()), loaded);
  const std::vector<uint8_t> edited = chunk();

  auto* chooser = FindViewOf<TBigInstrumentPresetChooserView>(gui);
  ASSERT_TRUE(chooser && chooser->IsVisibleInTree());
  const TRectT<int> next = chooser->Chooser()->StepButtons()->IncrementArrow()->AbsoluteRect();
  ClickOnServer(mHostDisplay, editor, {next.mX + next.mWidth / 2, next.mY + next.mHeight / 2}, 1, idle);
  ASSERT_TRUE(idleUntil([&] { return data() == loaded; })) << "the arrow puts the preset in the instrument's place";

  PressOnServer(mHostDisplay, XK_Control_L, XK_z);
  EXPECT_TRUE(idleUntil([&] { return data() == reversed; })) << "undo brings the reversed sample back";
  EXPECT_EQ(chunk(), edited) << "and the state as the sample editor left it";
  Dispatch(shell, effEditClose);
}

}  // namespace
