// The sample editor page in a main frame: its commands run by name through a key-binding table
// (the zooms, vertical zoom limits, loop points, marker-aware "Delete", channel moves), each
// one undo step of the song, the page instance the commands find, file drops, the load and
// save dialogs (with the saved files checked by the command-line tools), the context menu and
// its entries, the whole-view button, and the busy cursor of a long command.

#include "views/sample_editor/SampleEditorView.h"

#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/Directory.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/LumboSong.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/browser/FileListView.h"
#include "views/common/ApplicationBusyCursor.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <typeindex>
#include <vector>

namespace {

// The frame and the page share this one size, so page positions equal frame positions and the
// layout test can count its margins from the edges. The golden image is drawn at this size too, so
// a change here needs a new image.
constexpr int kPageWidth = 1040;
constexpr int kPageHeight = 240;

// The file handler as the page sees it: the kinds' patterns, and the loads asked for.
class TRecordingFileHook : public TFileHandlerHook {
public:
  // One LoadFile call as it came in; the texts are turned into UTF-8 so that the tests can compare
  // them with plain literals.
  struct TLoad {
    std::string mFolder;
    std::string mName;
    int mKind;
    int mOptionsMode;
    bool mAsynchronous;
    bool mIntoTrackChain;
  };
  // Takes the hook's place for as long as the object lives, so a test declares it before the first
  // call that should be recorded and keeps it until its last drop or load.
  TRecordingFileHook() { Register(this); }
  ~TRecordingFileHook() override { Unregister(this); }
  // Notes the request and reports success without reading anything: the sample stays as it was,
  // and the paths used by the tests need not exist.
  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    mLoads.push_back({SongUtf8(folder.Path()), SongUtf8(fileName), kind, optionsMode, asynchronous, intoTrackChain});
    return true;
  }
  // The order matters: the load dialog's filter lists the patterns in the same order. Other kinds
  // get an empty list.
  TStringDeque FileExtensions(int kind) const override {
    TStringDeque patterns;
    if (kind == kFileKindSample) {
      patterns.push_back(TString(u"*.wav"));
      patterns.push_back(TString(u"*.flac"));
    } else if (kind == kFileKindInstrument) {
      patterns.push_back(TString(u"*.xkvi"));
    }
    return patterns;
  }
  std::vector<TLoad> mLoads;
};

// The file dialogs: what each was asked, and the path the user picks (empty: cancelled).
class TRecordingDialogs : public TSystemDialogs {
public:
  // The request is recorded before the answer is looked at, so a cancelled dialog still counts as
  // one that was shown.
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    mRequests.push_back(request);
    filterIndex = 0;
    if (mAnswer.empty()) {
      return false;
    }
    paths.push_back(TString(mAnswer.c_str()));
    return true;
  }
  // Every question gets the same fixed answer and warnings vanish, so no test waits for a user.
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}
  std::vector<TFileDialogRequest> mRequests;
  std::string mAnswer;
};

// Plain strings, in the same order, to compare with the expected lists.
std::vector<std::string> PatternTexts(const TStringDeque& texts) {
  std::vector<std::string> result;
  for (const TString& text : texts) {
    result.push_back(SongUtf8(text));
  }
  return result;
}

// An application that runs without loading preferences, so that busy guards act.
class TBusyTestApplication : public TApplication {
public:
  void LoadPreferences() override {}
};

class SampleEditorViewTest : public SampleEditorViewsTest {
protected:
  void SetUp() override {
    SampleEditorViewsTest::SetUp();
    // Message boxes are answered at once by writing "Ok" into the result, so a command that asks
    // or warns runs on without a window.
    SetMessageBoxHandler([](TString& pressed, int, const TString&, const TString&, const std::vector<TString>&,
                            const TString&) { pressed = TString(u"Ok"); });
    // The fixture's own member is handed over by address, which is why TearDown takes it out again
    // before the fixture goes.
    SetSystemDialogs(&mDialogs);
    MakeSong(new TKorvaneSong(4));
    MakeSample(10000, 1, 16);
    // Whatever building the sample recorded is dropped here, so that Steps() counts from zero in
    // each test.
    mSong->ClearUndoHistory();
    mBindings = std::make_unique<TKeyboardBindings>();
    // The category is tied to the page's type, and Press invokes with the same type; a binding
    // under another type would not belong to this page.
    mBindings->AddCategory(TString(u"Sample Editor"), typeid(TSampleEditorView));
  }
  // Views go before the song they show, and both before the base class destroys the preferences
  // and releases the song model's classes, which must outlive them.
  void TearDown() override {
    CloseContextMenus();
    DropPage();
    mBindings.reset();
    mSong = nullptr;
    SetSystemDialogs(nullptr);
    SetMessageBoxHandler(nullptr);
    SampleEditorViewsTest::TearDown();
  }

  // Builds the whole chain anew: song, frame, window, mouse, page. A test may call it again to
  // swap the song; the earlier page is dropped first. The new song's sample is empty, so
  // MakeSample has to follow if the test needs data.
  void MakeSong(TKorvaneSong* song) {
    DropPage();
    mSong = WithSelectedSample(song);
    mFrame = new TMainFrameView();
    mFrame->SetSize(kPageWidth, kPageHeight);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    // The window is told which song it edits, so that commands run in it are recorded in that
    // song's history.
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(kPageWidth, kPageHeight);
    mFrame->InsertChild(mPage.Get(), 0);
  }
  // Can run with nothing built yet, as in SetUp, or twice, as when a test drops the page and
  // TearDown follows. The mouse driver goes first because it was built on the frame. The song
  // stays, so Sample() still works afterwards.
  void DropPage() {
    mMouse.reset();
    if (mPage) {
      mFrame->RemoveChild(mPage.Get());
    }
    mPage = nullptr;
    if (mWindow) {
      mWindow->mDocumentRoot = nullptr;
    }
    mWindow = nullptr;
    mFrame = nullptr;
  }

  // Looked up afresh on each call, so the result changes with SelectSample: after
  // SelectAliasSample this is the alias, and the sliced sample needs SelectSample(0) first. The
  // song must have a selected sample, as there is no null check.
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  // A slice marker makes the sliced sample's second sample, an alias of its data; it is
  // selected.
  void SelectAliasSample() const {
    mSong->BeginManeuver(mSong.Get());
    Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
    mSong->EndManeuver();
    mSong->SelectSample(1);
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // and is reported as failed.
    ASSERT_TRUE(Sample().IsAlias());
    ASSERT_GE(Sample().FrameCount(), 2000);
  }
  TSampleWaveView& Wave() const { return mPage->WaveView(); }
  // Fills each channel with a sine of 500 frames per period and a peak of 12000, in whole numbers.
  // The second channel runs 50 frames ahead, so the two differ: channel 0 first peaks at frame
  // 125, channel 1 at frame 75.
  void MakeSample(unsigned frames, unsigned channels, int bits) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, channels, bits, 44100));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = Sample().ChannelData(int(channel));
      for (unsigned i = 0; i < frames; ++i) {
        data[i] = std::round(float(12000.0 * std::sin(2 * std::numbers::pi * (i + 50 * channel) / 500.0)));
      }
    }
    // The loop wrote straight into the channel buffers, so the overview has to be rebuilt by hand.
    // The whole sample is then shown, which the zoom tests take as their starting point.
    Sample().RebuildOverview();
    Sample().SetDisplayRange(0, int(frames));
  }

  // Binds the command to a key of the table and presses it, as one maneuver of the window.
  // Four decaying bursts of noise-like tone, 11025 frames apart, in a new 44100-frame sample.
  void MakeBurstSample() {
    MakeSample(44100, 1, 16);
    float* data = Sample().ChannelData(0);
    for (int frame = 0; frame < 44100; ++frame) {
      const int offset = frame % 11025;
      // The bursts start at frames 0, 11025, 22050 and 33075. Each has faded from 20000 to about
      // 25 by its 2000th frame, so the cut to silence there makes no second onset, and about 9000
      // silent frames follow.
      data[frame] = offset < 2000 ? std::round(float(20000.0 * std::exp(-offset / 300.0) *
                                                     std::sin(0.7 * frame + 0.3 * std::sin(0.05 * frame))))
                                  : 0.0f;
    }
    // MakeSample built its overview from the sine that the loop has just overwritten.
    Sample().RebuildOverview();
  }

  // Takes the path of a real key press: the name gives the function, the function is bound to a
  // key, and the key is invoked for the page's type. The page is not passed along; the command
  // finds it through TSampleEditorView::Instance().
  void Press(const char16_t* command) {
    const TKeyBindingFunction function = FindSampleEditorCommand(TString(command));
    ASSERT_NE(function, nullptr) << SongUtf8(TString(command));
    // One key per command, bound when the command is first pressed.
    auto [bound, added] = mKeys.try_emplace(std::u16string(command), 11 + int(mKeys.size()));
    // The first command pressed in a test gets key 11, the next one 12, and so on. On a repeat
    // try_emplace keeps the stored key and ignores the new number, so commands do not share a key.
    const TKeyboardKey key(bound->second, 0);
    // Only the first press adds the binding; adding it again would put the same command on the
    // same key twice.
    if (added) {
      mBindings->AddBinding(TString(u"Sample Editor"), TString(u"Test"), TString(command), function, key, false);
    }
    // Ten seconds pass on the fake clock before each press, so no two presses in a row share a
    // time.
    TFakeStopwatchClock::sMilliseconds += 10000;
    // True says that the key had a binding, not that the command changed something: a channel move
    // on a mono sample is expected to pass here as well.
    EXPECT_TRUE(mBindings->InvokeBindings(typeid(TSampleEditorView), key, 0, false));
  }
  int Steps() const { return mSong->UndoChain().Count(); }
  // Splits at the first slash only, so it reaches one sub-menu deep: "Process/Reverse" finds
  // "Process" and then "Reverse" among its entries. A missing menu or entry gives null, which the
  // tests also use to check that an entry is absent.
  TPtr<TMenuEntry> Entry(const TMenuEntry::TEntries& entries, const char* path) const {
    // "Zoom/Zoom In" looks into a sub-menu.
    const std::string text(path);
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
      return FindMenuEntry(entries, path);
    }
    const TPtr<TMenuEntry> menu = FindMenuEntry(entries, text.substr(0, slash).c_str());
    return menu ? FindMenuEntry(menu->mSubEntries, text.substr(slash + 1).c_str()) : nullptr;
  }
  // Makes the folder on first use and returns a path in it. Files written there are not removed
  // afterwards, so a test that checks for a new file has to delete the old one first.
  std::string TempPath(const char* name) const {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "SampleEditorViewTests";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TSampleEditorView> mPage;
  std::unique_ptr<TKeyboardBindings> mBindings;
  TRecordingDialogs mDialogs;
  // Key numbers by command name. The test framework makes a new fixture for each test, so the
  // numbering starts again together with the empty binding table.
  std::map<std::u16string, int> mKeys;
};

TEST_F(SampleEditorViewTest, PageIsTheInstancesEditorUntilItGoesAndLaysOutItsRows) {
  EXPECT_EQ(TSampleEditorView::Instance(), mPage.Get());
  {
    // This page is never put into the frame: constructing it is enough to make it current, and the
    // end of the scope destroys it, which hands the role back.
    const TPtr<TSampleEditorView> second(new TSampleEditorView(mSong.Get(), RegisteredEditorDoors()));
    EXPECT_EQ(TSampleEditorView::Instance(), second.Get()) << "the newest page answers the commands";
  }
  EXPECT_EQ(TSampleEditorView::Instance(), mPage.Get()) << "the older page is current again";

  // 6 px page margins, the 18 px control bar, then the wave column's 4 px margins and the
  // upper ruler; the wave view takes what the fixed rows leave.
  mFrame->RefreshLinkedValues();
  const TRectT<int> upper = mPage->UpperRuler().AbsoluteRect();
  // The upper ruler starts at y = 30 and, being 16 px high, puts the top of the wave view at 46.
  EXPECT_EQ(upper.mY, 6 + 18 + 2 + 4);
  EXPECT_EQ(upper.mHeight, 16);
  const TRectT<int> wave = Wave().AbsoluteRect();
  EXPECT_EQ(wave.mY, upper.mY + 16);
  EXPECT_EQ(mPage->LowerRuler().AbsoluteRect().mY, wave.mY + wave.mHeight);
  // The tools row is placed from below: its top is 240 - 6 - 18 = 216.
  EXPECT_EQ(mPage->ToolsRow().AbsoluteRect().mY + 18, kPageHeight - 6);
  EXPECT_EQ(mPage->ScrollBar().AbsoluteRect().mHeight, 16);
  EXPECT_GT(wave.mHeight, 100);
  // The step is a number of frames, cut to a whole one. With a wave view 1012 px wide, for
  // example, 10000 frames over 1000 px are 10 per pixel, and the step is 320.
  EXPECT_EQ(mPage->ScrollBar().mStep, int(10000.0 / (wave.mWidth - 12) * 32)) << "32 pixels of frames";
}

TEST_F(SampleEditorViewTest, ZoomCommandsWithoutSelectionHalveAroundTheMiddleAndDoubleFromTheStart) {
  Press(u"Zoom In");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 2500);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 5000);
  // The second argument is the end, not the length: 2000 frames are shown. Doubling gives [6000 -
  // 2000, 6000 + 2000], so the end stays at 8000 and the new frames appear on the left.
  Sample().SetDisplayRange(6000, 8000);
  Press(u"Zoom Out");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 4000) << "[start - length, start + length]";
  EXPECT_EQ(Sample().mDisplayLength.Value(), 4000);
  // The doubled range would be [-3000, 5000], so its start has to be cut to 0.
  Sample().SetDisplayRange(1000, 5000);
  Press(u"Zoom Out");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 0) << "clamped by the sample";
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), -1) << "nothing became selected";

  // With a selection far into the sample, zooming centres on its middle.
  Sample().SetDisplayRange(0, 10000);
  Sample().SetSelectionRange(8000, 9000);
  // -1 means no cursor, which leaves the middle of the selection, 8500, as the centre. With a
  // centre to zoom around, one step shows 80 % of the length, 8000 of 10000 frames, and not half.
  // The start 4500 would run past the end, so it is moved back to 2000.
  Wave().SetCursorFrame(-1);
  Press(u"Zoom In");
  EXPECT_EQ(Sample().mDisplayLength.Value(), 8000);
  EXPECT_EQ(Sample().mDisplayStart.Value(), 2000) << "8500 - 4000, clamped to the end";
  Sample().SetDisplayRange(0, 10000);
  // The selection is still 8000 to 9000, so this shows that a cursor wins over the selection's
  // middle.
  Wave().SetCursorFrame(5000);
  Press(u"Zoom In");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 1000) << "around the cursor: 5000 - 8000 / 2";
  EXPECT_EQ(Sample().mDisplayLength.Value(), 8000);
  // The step back undoes the 80 % exactly: 8000 / 0.8 = 10000 frames, the whole sample.
  Press(u"Zoom Out");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 0);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000);

  Sample().SetSelectionRange(3000, 3000);
  Press(u"Zoom Selection");
  EXPECT_EQ(Sample().mDisplayStart.Value(), 3000);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 1) << "a cursor shows one frame";
  Press(u"Zoom Out Full");
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000);
}

TEST_F(SampleEditorViewTest, VerticalZoomStopsAtATenthAndNeverExceedsOne) {
  std::vector<float> factors;
  for (int press = 0; press < 12; ++press) {
    Press(u"Zoom In Vertical");
    factors.push_back(Sample().mVZoomFactor.Value());
  }
  // 1 / 1.333^8 ≈ 0.1003 still zooms once more; nothing changes after 1 / 1.333^9.
  EXPECT_GT(factors[7], 0.1f);
  // Index 8 is the ninth press, at about 0.075. The limit is tested before the division, so the
  // factor may end below a tenth, but it is not divided again.
  EXPECT_LE(factors[8], 0.1f);
  EXPECT_FLOAT_EQ(factors[8], factors[11]);
  EXPECT_TRUE(mPage->ZoomOutVerticalButton().IsEnabled());
  // Nine presses bring the factor back to about 1, where rounding can leave it slightly off; the
  // remaining ones must neither push it above 1 nor keep it from being exactly 1.
  for (int press = 0; press < 12; ++press) {
    Press(u"Zoom Out Vertical");
    EXPECT_LE(Sample().mVZoomFactor.Value(), 1.0f);
  }
  EXPECT_EQ(Sample().mVZoomFactor.Value(), 1.0f);
  EXPECT_FALSE(mPage->ZoomOutVerticalButton().IsEnabled());
}

TEST_F(SampleEditorViewTest, ViewCommandsRecordNothingAndProcessingIsOneStep) {
  Press(u"Zoom In");
  Press(u"Zoom In Vertical");
  Press(u"Select All");
  EXPECT_EQ(Steps(), 0) << "the shown range, zoom and selection are no steps of their own";

  // Registered before "Reverse", the one command in these tests whose undo has to bring back
  // sample data.
  RegisterSampleEditorRestorableStates();
  // The end of a selection is not part of it: frames 100 to 199 are reversed, so 100 changes
  // places with 199. Their values, about 11413 and 7175, differ, so a command that did nothing
  // would be noticed.
  Sample().SetSelectionRange(100, 200);
  const float first = Sample().ChannelData(0)[100];
  const float last = Sample().ChannelData(0)[199];
  Press(u"Reverse");
  EXPECT_EQ(Sample().ChannelData(0)[100], last);
  EXPECT_EQ(Sample().ChannelData(0)[199], first);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Reverse Sample");
  mSong->Undo();
  EXPECT_EQ(Sample().ChannelData(0)[100], first);
}

TEST_F(SampleEditorViewTest, LoopCommandsFollowTheSelectionOrTheDisplayAsOneUndoStep) {
  // One row of the table: the selection, the loop before the command and the loop expected after
  // it. A selection of -1, -1 means none, and two equal ends mean a cursor.
  struct TCase {
    const char* mName;
    const char16_t* mCommand;
    int mSelectionStart, mSelectionEnd;
    unsigned mLoopStart, mLoopEnd;
    TAudioTypes::TLoopMode mMode;
    unsigned mExpectedStart, mExpectedEnd;
  };
  // Display [2000, 6000) throughout.
  const TCase cases[] = {
      {"no selection, loop off: start at display start, end moved to display end", u"Set Loop Start/Range", -1, -1,
       0, 1000, TAudioTypes::kLoopModeOff, 2000, 6000},
      {"no selection, loop on, end after the start stays", u"Set Loop Start/Range", -1, -1, 0, 9000,
       TAudioTypes::kLoopModePingPong, 2000, 9000},
      {"a cursor sets the start only", u"Set Loop Start/Range", 3000, 3000, 100, 9000, TAudioTypes::kLoopModeForward,
       3000, 9000},
      {"a range sets both", u"Set Loop Start/Range", 2500, 4500, 100, 9000, TAudioTypes::kLoopModeForward, 2500, 4500},
      {"end without selection: the display's last frame", u"Set Loop End/Range", -1, -1, 100, 9000,
       TAudioTypes::kLoopModeForward, 100, 5999},
      {"end before the start: the start moves to the display start", u"Set Loop End/Range", 3000, 3000, 4000, 9000,
       TAudioTypes::kLoopModeForward, 2000, 3000},
      {"a range sets both from the end too", u"Set Loop End/Range", 2500, 4500, 0, 100, TAudioTypes::kLoopModeOff,
       2500, 4500},
  };
  // In the first row the start goes to 2000, the old end 1000 lies before it, and the end moves to
  // 6000. In the sixth the end goes to the cursor at 3000, the old start 4000 lies behind it, and
  // the start moves to 2000. Without a selection the start command uses the display's end 6000
  // itself, the end command the last frame shown, 5999.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    Sample().SetDisplayRange(2000, 6000);
    Sample().mLoopMode.SetEnumValue(test.mMode);
    Sample().mLoopStart = test.mLoopStart;
    Sample().mLoopEnd = test.mLoopEnd;
    Sample().SetSelectionRange(test.mSelectionStart, test.mSelectionEnd);
    // Cleared in every round, after the loop was set up, so that the single step counted below is
    // the command's own.
    mSong->ClearUndoHistory();
    Press(test.mCommand);
    EXPECT_EQ(Sample().mLoopStart.Value(), test.mExpectedStart);
    EXPECT_EQ(Sample().mLoopEnd.Value(), test.mExpectedEnd);
    // Setting a loop point switches an unused loop to forward; a loop that is already on keeps its
    // mode, such as ping-pong.
    const TAudioTypes::TLoopMode expectedMode =
        test.mMode == TAudioTypes::kLoopModeOff ? TAudioTypes::kLoopModeForward : test.mMode;
    EXPECT_EQ(Sample().mLoopMode.Value(), expectedMode);
    EXPECT_EQ(Steps(), 1);
    // Start, end and mode have to come back together from a single undo, although the command may
    // change all three.
    mSong->Undo();
    EXPECT_EQ(Sample().mLoopStart.Value(), test.mLoopStart);
    EXPECT_EQ(Sample().mLoopEnd.Value(), test.mLoopEnd);
    EXPECT_EQ(Sample().mLoopMode.Value(), test.mMode);
  }
}

TEST_F(SampleEditorViewTest, DeleteTakesSelectedMarkersBeforeTheSelection) {
  TSampleSliceMarkerList& markers = Sample().SliceMarkers();
  for (const uint32_t frame : {1000u, 4000u, 7000u}) {
    markers.AddMarker(new TSampleSliceMarker(frame), false);
  }
  mSong->ClearUndoHistory();
  Sample().SetSelectionRange(2000, 6000);
  // Index 1 is the marker at 4000, which lies inside the selected frames 2000 to 6000. The command
  // could therefore take either, and the marker must win.
  Wave().SliceMarkerViews().SelectOnly(1);
  Press(u"Delete");
  ASSERT_EQ(markers.Count(), 2);
  // The list closes the gap: the marker at 7000 moves from index 2 to index 1.
  EXPECT_EQ(markers.At(1)->mSamplePosition.Value(), 7000u);
  EXPECT_EQ(Sample().FrameCount(), 10000) << "the selected frames stay";
  EXPECT_EQ(Steps(), 1);
  mSong->Undo();
  EXPECT_EQ(markers.Count(), 3);

  // "2nd Delete" is the same command; without a selected marker and without a proper
  // selection nothing happens.
  Sample().SetSelectionRange(3000, 3000);
  // This also shows that the undo above brought its marker back unselected, since a selected one
  // would be deleted here.
  Press(u"2nd Delete");
  EXPECT_EQ(markers.Count(), 3);
  EXPECT_EQ(Sample().FrameCount(), 10000);

  Press(u"Select All Slice Markers");
  EXPECT_TRUE(Wave().SliceMarkerViews().IsSelected(0) && Wave().SliceMarkerViews().IsSelected(2));
  Press(u"Delete Slice Marker");
  EXPECT_EQ(markers.Count(), 0);
}

TEST_F(SampleEditorViewTest, ChannelMovesNeedAStereoSampleAndCollapseTheSelection) {
  // The cursor is at the selection's end, so if the command acted on a mono sample, the range
  // would shrink to 3000 and the checks below would fail.
  Sample().SetSelectionRange(2000, 3000);
  Sample().SetSelectedChannel(2);
  Wave().SetCursorFrame(3000);
  Press(u"Move Cursor Up");
  EXPECT_EQ(int(Sample().mSelectedChannel.Value()), 2) << "mono: nothing changes";
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 2000);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 3000);

  MakeSample(10000, 2, 16);
  const struct {
    const char16_t* mCommand;
    int mFrom, mTo;
  } moves[] = {{u"Move Cursor Up", 2, 0}, {u"Move Cursor Up", 0, 0}, {u"Move Cursor Down", 0, 2},
               {u"Move Cursor Down", 2, 1}, {u"Move Cursor Down", 1, 1}, {u"Move Cursor Up", 1, 2}};
  // From top to bottom the channel values run 0, 2, 1. Up stops at 0 and Down at 1, and passing
  // from one end to the other takes two presses through 2. The range and cursor are set again in
  // each round because the move before collapsed them; this happens even at the ends, where the
  // channel stays.
  for (const auto& move : moves) {
    Sample().SetSelectionRange(2000, 3000);
    Sample().SetSelectedChannel(move.mFrom);
    Wave().SetCursorFrame(3000);
    Press(move.mCommand);
    EXPECT_EQ(int(Sample().mSelectedChannel.Value()), move.mTo) << move.mFrom;
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 3000) << "the selection became the cursor";
    EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 3000);
  }
}

TEST_F(SampleEditorViewTest, KeyboardSelectionRunsFromTheAnchorToTheCursor) {
  Wave().SetCursorFrame(6000);
  Press(u"Begin Selection");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 6000);
  EXPECT_EQ(Wave().SelectionAnchor(), 6000);
  // The cursor is now left of the anchor, so the selection has to be put in order: 2500 to 6000,
  // not 6000 to 2500. Ending it also clears the anchor.
  Wave().SetCursorFrame(2500);
  Press(u"End Selection");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 2500);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 6000);
  EXPECT_EQ(Wave().SelectionAnchor(), -1);

  Press(u"Unselect All");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), -1);
  EXPECT_EQ(Wave().CursorFrame(), -1);
  Press(u"Select Loop");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), -1) << "the loop is off";
  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Sample().mLoopStart = 1200u;
  Sample().mLoopEnd = 8800u;
  Press(u"Select Loop");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 1200);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 8800);
  // A shown part smaller than the sample tells the visible range apart from the whole: 1000 to
  // 3000, not 0 to 10000.
  Sample().SetDisplayRange(1000, 3000);
  Press(u"Select All");
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 1000) << "the visible range";
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 3000);
}

TEST_F(SampleEditorViewTest, SliceToolAndMarkersNeedAnEditableSample) {
  Press(u"Toggle Slice Tool");
  EXPECT_TRUE(mPage->SliceToolEnabled());
  Sample().SetSelectionRange(5000, 5000);
  Press(u"Add Slice Marker");
  ASSERT_EQ(Sample().SliceMarkers().Count(), 1);
  EXPECT_EQ(Sample().SliceMarkers().At(0)->mSamplePosition.Value(), 5000u);

  SelectAliasSample();
  // The tool was on, so a toggle that worked would switch it off; still being on shows that the
  // press was ignored.
  Press(u"Toggle Slice Tool");
  EXPECT_TRUE(mPage->SliceToolEnabled()) << "an alias sample keeps the switch";
  // The cursor gives the command a valid place for a marker, so only the alias can be what stops
  // it.
  Sample().SetSelectionRange(1000, 1000);
  const int markers = Sample().SliceMarkers().Count();
  Press(u"Add Slice Marker");
  EXPECT_EQ(Sample().SliceMarkers().Count(), markers);
  // The alias keeps its own marker list, so the sliced sample is selected again to count the
  // markers at 5000 and 2000.
  mSong->SelectSample(0);
  EXPECT_EQ(Sample().SliceMarkers().Count(), 2) << "the one added, and the one that made the alias";
}

TEST_F(SampleEditorViewTest, OneSampleOrInstrumentFileDropLoadsLikeTheOpenDialog) {
  // Comes first because the page asks this hook for the patterns that decide which files it
  // accepts.
  TRecordingFileHook files;
  // A drag that carries only paths, as one from outside the program's own lists would.
  const auto drag = [](std::vector<TString> paths) {
    return TPtr<TFileDragContent>(new TFileDragContent(nullptr, {}, std::move(paths)));
  };
  const TPtr<TFileDragContent> instrument = drag({TString(u"/songs/Kit/Piano.xkvi")});
  EXPECT_TRUE(mPage->AcceptsDrop(50, 80, instrument.Get(), kDragCopy));
  EXPECT_TRUE(mPage->AcceptsDrop(50, 80, drag({TString(u"/a/Kick.flac")}).Get(), kDragCopy));
  EXPECT_FALSE(mPage->AcceptsDrop(50, 80, drag({TString(u"/a/Kick.wav"), TString(u"/a/Snare.wav")}).Get(), kDragCopy))
      << "two files at once";
  EXPECT_FALSE(mPage->AcceptsDrop(50, 80, drag({TString(u"/a/Notes.txt")}).Get(), kDragCopy));
  EXPECT_FALSE(mPage->AcceptsDrop(50, 80, drag({}).Get(), kDragCopy));
  const TPtr<TDragContent> other(new TDragContent(nullptr, TString(u"File"), {}));
  EXPECT_FALSE(mPage->AcceptsDrop(50, 80, other.Get(), kDragCopy)) << "no paths";

  // OnDrop is called directly, without AcceptsDrop before it, and must refuse two files by itself.
  mPage->OnDrop(50, 80, drag({TString(u"/a/Kick.wav"), TString(u"/a/Snare.wav")}).Get(), kDragCopy);
  EXPECT_TRUE(files.mLoads.empty());
  mPage->OnDrop(50, 80, instrument.Get(), kDragCopy);
  ASSERT_EQ(files.mLoads.size(), 1u);
  // The path is split after the last slash, so the folder keeps its slash and the name has none.
  EXPECT_EQ(files.mLoads[0].mFolder, "/songs/Kit/");
  EXPECT_EQ(files.mLoads[0].mName, "Piano.xkvi");
  EXPECT_EQ(files.mLoads[0].mKind, -1);
  EXPECT_EQ(files.mLoads[0].mOptionsMode, 0);
  EXPECT_TRUE(files.mLoads[0].mAsynchronous && files.mLoads[0].mIntoTrackChain);

  // "Load Sample": cancelled, nothing; a chosen file goes the same way, with or without data.
  Sample().Clear();
  // The dialog's answer is still empty, so this press is the cancelled one: a request is recorded,
  // but the number of loads stays at one.
  Press(u"Load Sample");
  ASSERT_EQ(mDialogs.mRequests.size(), 1u);
  EXPECT_EQ(SongUtf8(mDialogs.mRequests[0].mTitle), "Load a Sample");
  EXPECT_EQ(mDialogs.mRequests[0].mKind, EFileDialogKind::kOpenFile);
  // The filter offers all sample patterns together, then each one alone, then every file.
  EXPECT_EQ(PatternTexts(DialogFilterPatterns(mDialogs.mRequests[0].mFilter)),
            (std::vector<std::string>{"*.wav; *.flac", "*.wav", "*.flac", "*.*"}));
  EXPECT_EQ(files.mLoads.size(), 1u);
  mDialogs.mAnswer = "/b/Loop.wav";
  Press(u"Load Sample");
  ASSERT_EQ(files.mLoads.size(), 2u);
  EXPECT_EQ(files.mLoads[1].mFolder, "/b/");
  EXPECT_EQ(files.mLoads[1].mName, "Loop.wav");
}

TEST_F(SampleEditorViewTest, SaveOffersFlacOnlyForDepthsItTakesAndWritesFilesTheToolsRead) {
  struct TCase {
    int mBits;
    const char* mName;
    std::vector<std::string> mPatterns;
    const char* mFile;
    const char* mCheck;
  };
  // FLAC is offered for 16 and 24 bits but not for 32. The row without a name covers the fallback
  // to "Untitled".
  const TCase cases[] = {
      {24, "Pad", {"*.wav", "*.flac", "*.*"}, "Pad.flac", "flac -t -s"},
      {32, "", {"*.wav", "*.*"}, "Untitled.wav", "soxi"},
      {16, "Hit", {"*.wav", "*.flac", "*.*"}, "Hit.wav", "soxi"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mBits);
    MakeSample(4410, 2, test.mBits);
    Sample().mName = TString(test.mName);
    const std::string path = TempPath(test.mFile);
    // A file left by an earlier run would satisfy the check for existence even if nothing were
    // saved now.
    std::filesystem::remove(path);
    mDialogs.mRequests.clear();
    // The dialog reports filter 0 in every row, also for "Pad.flac", so the file format has to
    // follow the extension of the chosen name.
    mDialogs.mAnswer = path;
    Press(u"Save Sample As");
    ASSERT_EQ(mDialogs.mRequests.size(), 1u);
    const TFileDialogRequest& request = mDialogs.mRequests[0];
    EXPECT_EQ(request.mKind, EFileDialogKind::kSaveFile);
    EXPECT_EQ(SongUtf8(request.mTitle), "Save Sample As...");
    EXPECT_EQ(SongUtf8(request.mProposedName), *test.mName ? test.mName : "Untitled");
    EXPECT_EQ(PatternTexts(DialogFilterPatterns(request.mFilter)), test.mPatterns);
    ASSERT_TRUE(std::filesystem::exists(path));
    // Only the tool's exit status counts, so its output is thrown away. The flac and soxi programs
    // must be installed where the test runs.
    const std::string command = std::string(test.mCheck) + " '" + path + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Nothing to save: no dialog.
  mDialogs.mRequests.clear();
  Sample().Clear();
  Press(u"Save Sample As");
  EXPECT_TRUE(mDialogs.mRequests.empty());
}

TEST_F(SampleEditorViewTest, ContextMenuEnablesItsEntriesByTheSampleAndOpensOnAStillRightClick) {
  // The list is built once, but each entry reads its condition when IsEnabled is called, so these
  // same entries are used again after the selection and the sample change.
  TMenuEntry::TEntries entries = mPage->ContextMenuEntries();
  ASSERT_NE(Entry(entries, "Copy Into New Instrument"), nullptr) << "a song of the full program";
  EXPECT_FALSE(Entry(entries, "Cut")->IsEnabled()) << "no selection";
  EXPECT_FALSE(Entry(entries, "Paste")->IsEnabled()) << "empty clipboard";
  EXPECT_TRUE(Entry(entries, "Select All")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Select Loop")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Zoom/Show All")->IsEnabled());
  EXPECT_TRUE(Entry(entries, "Zoom/Zoom In")->IsEnabled());
  EXPECT_TRUE(Entry(entries, "Process/Reverse")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Process/Swap Stereo Channels")->IsEnabled()) << "mono";
  EXPECT_TRUE(Entry(entries, "Adjust Sample Format...") != nullptr);
  ASSERT_NE(Entry(entries, "Slices/Add Marker"), nullptr);
  EXPECT_FALSE(Entry(entries, "Slices/Add Marker")->IsEnabled()) << "no cursor";

  Sample().SetSelectionRange(1000, 2000);
  Sample().SetDisplayRange(500, 5000);
  EXPECT_TRUE(Entry(entries, "Cut")->IsEnabled()) << "the conditions are read when asked";
  EXPECT_TRUE(Entry(entries, "Zoom/Show All")->IsEnabled());

  // The entries run the command of their name.
  Entry(entries, "Zoom/Show All")->Invoke();
  EXPECT_EQ(Sample().mDisplayStart.Value(), 0);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000);

  // An alias shares the data of the sliced sample, so copying stays possible while cutting,
  // processing and loading are off.
  SelectAliasSample();
  Sample().SetSelectionRange(1000, 2000);
  EXPECT_FALSE(Entry(entries, "Cut")->IsEnabled());
  EXPECT_TRUE(Entry(entries, "Copy")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Process")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Load Sample...")->IsEnabled());
  // Back to the sample that owns the data, so that Clear acts on it and not on the alias.
  mSong->SelectSample(0);

  Sample().Clear();
  // Which entries exist is settled when the menu is built, unlike their state, so an empty sample
  // needs a new list to show "Create Sample...".
  entries = mPage->ContextMenuEntries();
  EXPECT_TRUE(Entry(entries, "Create Sample...") != nullptr) << "without data";
  EXPECT_TRUE(Entry(entries, "Load Sample...")->IsEnabled());
  EXPECT_FALSE(Entry(entries, "Save Sample...")->IsEnabled());

  // A right click on the waveform that does not move opens the page's menu; a dragged one not.
  MakeSample(10000, 1, 16);
  mFrame->RefreshLinkedValues();
  const TRectT<int> wave = Wave().AbsoluteRect();
  const int x = wave.mX + 300;
  const int y = wave.mY + wave.mHeight / 2;
  // The menu waits for the release: this one comes 20 px away and counts as a drag, while the next
  // pair stays on one point and opens it. TearDown closes the open menu.
  mMouse->Send(x, y, kMouseRightDown, kMouseRightHeld);
  mMouse->Send(x + 20, y, kMouseRightUp, 0);
  EXPECT_EQ(OpenContextMenuCount(), 0);
  mMouse->Send(x, y, kMouseRightDown, kMouseRightHeld);
  mMouse->Send(x, y, kMouseRightUp, 0);
  EXPECT_EQ(OpenContextMenuCount(), 1);
}

TEST_F(SampleEditorViewTest, ThePluginsSongHasNoCopyIntoNewInstrument) {
  // Replaces the song and page made by SetUp; the menu is then built for a song of the other
  // class.
  MakeSong(new TLumboSong(4));
  MakeSample(1000, 1, 16);
  const TMenuEntry::TEntries entries = mPage->ContextMenuEntries();
  EXPECT_EQ(Entry(entries, "Copy Into New Instrument"), nullptr);
  EXPECT_NE(Entry(entries, "Copy Into New Sample"), nullptr);
}

TEST_F(SampleEditorViewTest, ViewAllButtonShowsTheWholeSampleWhenZoomedInEitherWay) {
  mFrame->RefreshLinkedValues();
  TButton& button = mPage->ViewAllButton();
  EXPECT_FALSE(button.IsEnabled());
  // Only the vertical zoom changes here, while the whole length is still shown, so either zoom
  // alone must enable the button.
  Sample().SetVZoomFactor(0.5f);
  // The button takes its state from the sample when linked values are refreshed; without this call
  // the check would read the old one.
  mFrame->RefreshLinkedValues();
  ASSERT_TRUE(button.IsEnabled());
  Sample().SetDisplayRange(2000, 3000);
  const TRectT<int> rect = button.AbsoluteRect();
  mMouse->Send(rect.mX + 5, rect.mY + 5, kMouseLeftDown, kMouseLeftHeld);
  mMouse->Send(rect.mX + 5, rect.mY + 5, kMouseLeftUp, 0);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000);
  EXPECT_EQ(Sample().mVZoomFactor.Value(), 1.0f);
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(button.IsEnabled());
}

// The values keep each part visible and apart: loop ends at 1000 and 9000 inside the shown 500 to
// 9500, the selection from 2000 to 4000, and the marker at 6000 outside it.
TEST_F(SampleEditorViewTest, PageWithAStereoSampleSelectionLoopAndMarkers) {
  MakeSample(10000, 2, 16);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(6000), false);
  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Sample().mLoopStart = 1000u;
  Sample().mLoopEnd = 9000u;
  Sample().SetDisplayRange(500, 9500);
  Sample().SetSelectionRange(2000, 4000);
  Sample().SetVZoomFactor(0.75f);
  mFrame->RefreshLinkedValues();
  EXPECT_NE(mPage->ViewAllButton().RaisedBitmap(), nullptr) << "the skin's icon";

  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/SampleEditorPage");
}

TEST_F(SampleEditorViewTest, ScrollBarMovesAndWidensTheShownRange) {
  mFrame->RefreshLinkedValues();
  TZoomableScrollBar& bar = mPage->ScrollBar();
  EXPECT_TRUE(bar.IsEnabled());
  Sample().SetDisplayRange(1000, 3000);
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(bar.ScrollPosition(), 1000);
  EXPECT_EQ(bar.VisibleSize(), 2000);
  EXPECT_EQ(bar.TotalSize(), 10000);
  const int step = bar.mStep;
  // From here the link runs the other way: the bar writes into the sample at once, without a
  // refresh. The position keeps the length of 2000, and the new size then gives 4000 to 8000,
  // which still fits.
  bar.SetScrollPosition(4000);
  EXPECT_EQ(Sample().mDisplayStart.Value(), 4000);
  bar.SetVisibleSize(4000);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 4000);
  mFrame->RefreshLinkedValues();
  // The step is cut to a whole number of frames, so exactly twice holds only while the part cut
  // off is below one half: 64.4 gives 64 and 128, but 64.6 would give 64 and 129. Another page
  // width can therefore upset this check.
  EXPECT_EQ(bar.mStep, 2 * step) << "twice the frames per pixel";

  Sample().Clear();
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(bar.IsEnabled());
  // An empty sample gives the bar a total of 1, not 0.
  EXPECT_EQ(bar.TotalSize(), 1);
}

TEST_F(SampleEditorViewTest, DetectBeatsPutsMarkersOnTheOnsets) {
  MakeBurstSample();
  Press(u"Detect Beats");
  const TSampleSliceMarkerList& markers = Sample().SliceMarkers();
  // One of the four onsets may be missed, but each marker that is set must lie near a burst's
  // start.
  ASSERT_GE(markers.Count(), 3);
  for (int index = 0; index < markers.Count(); ++index) {
    const int position = int(markers.At(index)->mSamplePosition.Value());
    // Rounds to the nearest multiple of 11025 by adding half of it before the whole-number
    // division. A marker at 11100 gives 11025 and is 75 frames off, which passes; one at 5600 also
    // gives 11025, is 5425 off and fails.
    const int nearest = (position + 5512) / 11025 * 11025;
    EXPECT_LT(std::abs(position - nearest), 600) << position;
  }
}

TEST_F(SampleEditorViewTest, DetectBeatsShowsTheBusyCursorWhileItRunsAndGivesTheShapeBack) {
  // A running application with its main window, the recording pointer, and the editor's busy
  // cursor behind the model's hook as the start-up makes it.
  const TPtr<TBusyTestApplication> application = new TBusyTestApplication();
  ASSERT_TRUE(application->Start(TStringDeque{}));
  const TPtr<TWindowWithFakeNative> mainWindow = new TWindowWithFakeNative(nullptr, TWindow::kMainWindow);
  application->SetMainWindow(mainWindow.Get());
  // The cursor object in place is exchanged for one that records each shape it applies. This has
  // to happen before a shape is set, or the record would miss it.
  TCursor::DestroyInstance();
  TCursor::CreateInstanceOf<TFakePointerCursor>()->OnCreated();
  TApplicationBusyCursor::CreateInstance()->OnCreated();
  constexpr int kShapeBefore = 3;
  TCursor::SetCursor(kShapeBefore, TCursor::kSetUnlessPinned);
  TFakePointerCursor& pointer = TFakePointerCursor::Current();
  // Drops the shape set just above, so the list holds only what is applied from here on. Building
  // the sample must not touch the pointer either, as the list is compared whole.
  pointer.mApplied.clear();

  MakeBurstSample();
  Press(u"Detect Beats");
  EXPECT_GE(Sample().SliceMarkers().Count(), 3) << "the operation ran";
  // Exactly two entries: the busy shape is applied once, however many guards open inside the
  // operation, and the old shape once when the last one closes.
  EXPECT_EQ(pointer.mApplied, (std::vector<int>{TCursor::kBusyCursor, kShapeBefore}))
      << "Busy while the slicer ran, then the shape found before";
  EXPECT_EQ(TCursor::ShownCursor(), kShapeBefore);
  EXPECT_FALSE(TCursor::IsCursorPinned());
  EXPECT_EQ(TApplicationBusyCursor::Instance()->OpenGuards(), 0);

  // Destroyed while the application and its main window still exist; the window is then detached
  // from the application before its own pointer goes out of scope.
  TApplicationBusyCursor::DestroyInstance();
  EXPECT_EQ(TBusyCursorHook::Instance(), nullptr) << "the hook leaves its slot with the editor's cursor";
  application->SetMainWindow(nullptr);
}

TEST_F(SampleEditorViewTest, CommandsWithoutAPageOrOnReleaseDoNothing) {
  Sample().SetDisplayRange(0, 10000);
  // Called directly, past the key table, with 1 for a release; Press sends 0. The whole sample is
  // shown, so a zoom that did run would leave 5000 frames.
  FindSampleEditorCommand(TString(u"Zoom In"))(1, false);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000) << "a key release";
  EXPECT_EQ(FindSampleEditorCommand(TString(u"Render Everything")), nullptr);
  DropPage();
  EXPECT_EQ(TSampleEditorView::Instance(), nullptr);
  // A press this time, but with no page left to find. The song outlives the page, so its sample
  // can still be read to see that nothing changed.
  FindSampleEditorCommand(TString(u"Zoom In"))(0, false);
  EXPECT_EQ(Sample().mDisplayLength.Value(), 10000);
}

}  // namespace
