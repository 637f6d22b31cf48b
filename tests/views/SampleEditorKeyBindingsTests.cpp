// The "Sample Editor" key bindings on a page over the fake window system, with a mono sample
// of 10000 frames: releases change nothing, the snap keys, Shift with the cursor keys, the
// sample neighbours stopping at the ends, "Clear Sample" on an alias, "Insert Silence" with a
// selection and with a cursor, "Trim" without a selection, and the recorder key twice and
// under the host-driven device. Editing keys are one undo step that brings the data back.

#include "views/sample_editor/SampleEditorKeyBindings.h"

#include "app/application/Application.h"
#include "app/clipboard/Clipboards.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/TemporaryFolders.h"
#include "document/UndoChain.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SampleProcessorTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/common/ApplicationAudioClipboard.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleProcessingDialogs.h"
#include "views/sample_editor/SampleRecordDialog.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kSampleKeysShift = TKeyboardKey::kShiftModifier;
constexpr int kSampleKeysControl = TKeyboardKey::kControlModifier;
constexpr int kSampleKeysAlt = TKeyboardKey::kAltModifier;
constexpr int kSampleKeysLeft = 95;
constexpr int kSampleKeysDigit0 = 1;
constexpr int kSampleKeysLetterI = 19;
constexpr int kSampleKeysLetterR = 28;
constexpr int kSampleKeysLetterT = 30;
constexpr int kSampleKeysDelete = 102;

// The plug-in editor's scope, for the "Global" bindings.
struct TSampleKeysGlobalScope {};

// The device layer: the driver type decides whether the recorder key does anything.
class TSampleKeysDevices : public TFakeAudioAndMidiDevices {
public:
  TSampleKeysDevices() {
    mAudioDeviceOpen = true;
    mAudioDeviceRunning = true;
  }
  bool HasRecordingInputDevice() const override { return true; }
  int InputPairCount() const override { return 1; }
  int AudioDeviceSampleRate() const override { return 44100; }
  int AudioDriverType() const override { return mDriverType; }
  // Read on each query, so a test can switch the driver between two key presses. The recorder test
  // uses -1 for the host-driven device.
  int mDriverType = 0;
};

// What a key may change, compared as a whole.
struct TSampleKeysState {
  std::vector<float> mData;
  // State() fills this struct by position, so the members must keep the order used there. Two
  // swapped ints would still compile and only make failures misleading.
  int mSelectionStart, mSelectionEnd, mCursor, mDisplayStart, mDisplayLength, mSampleIndex, mSampleCount, mSteps;
  bool mSnapping, mDraw, mUndo, mPrehear, mSliceTool;
  int mSnapMode;
  bool operator==(const TSampleKeysState&) const = default;
};

class SampleEditorKeyBindingsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    CopyShippedSkinIcons(mResources, {"SwitchOn.bmp", "SwitchOff.bmp", "ArrowLeft.bmp", "ArrowRight.bmp", "ArrowDown.bmp",
                                      "SampleEd_ViewAll.bmp", "SampleEd_VZoomIn.bmp", "SampleEd_VZoomOut.bmp"});
    RegisterSongTestClasses();
    // Created after the song classes are registered and reset in TearDown before they are
    // released, which is why the member is an optional.
    mFiles.emplace();
    RegisterSampleEditorRestorableStates();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TPlayerPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    // Selections and cursors in the tests are exact frame numbers. With snapping off they are not
    // moved to a grid.
    Prefs().mSnappingEnabled = false;
    mSong = WithOneSelectedSample(new TKorvaneSong(4));
    mFrame = new TMainFrameView();
    mFrame->SetSize(1000, 240);
    mApplication = new TApplication();
    mWindow = new TViewTestWindow(nullptr, TWindow::kMainWindow, mFrame.Get());
    // The window gets the song as its document root and the frame as its content. TearDown takes
    // both away before the window itself is released.
    mWindow->mDocumentRoot = mSong.Get();
    mApplication->SetMainWindow(mWindow.Get());
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(1000, 240);
    mFrame->InsertChild(mPage.Get(), 0);
    MakeSample(Sample(), 10000);
    // Filling the sample is preparation, so its history is dropped and Steps() counts from zero in
    // each test.
    mSong->ClearUndoHistory();
    mBindings = new TKeyboardBindings();
    // Made before the registration, which adds its two global rows to this category. The local
    // scope type is what GlobalKey later dispatches to.
    mBindings->AddCategory(TString(u"Global"), typeid(TSampleKeysGlobalScope));
    RegisterSampleEditorKeyBindings(*mBindings);
  }
  void TearDown() override {
    // A test may end with a dialog still open. These are destroyed while the page, the song and
    // the application they work with still exist.
    for (TDialog* dialog : std::initializer_list<TDialog*>{TInsertSilenceDialog::Instance(), TSampleRecordDialog::Instance()}) {
      if (dialog && dialog->HasNativeWindow()) {
        dialog->DestroyNativeWindow();
      }
    }
    // Runs what the closing dialogs posted before the objects below are released.
    PumpRole(kThreadRoleGui);
    mBindings = nullptr;
    // The page leaves the frame first, then the window lets go of frame and document, and the song
    // goes last. The preference and factory singletons are destroyed only after these users of
    // them.
    mFrame->RemoveChild(mPage.Get());
    mPage = nullptr;
    mApplication->ReleaseMainWindow();
    mWindow->SetFrame(nullptr);
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mApplication = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    TSampleEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    mFiles.reset();
    ReleaseSongModelClasses();
    DialogTest::TearDown();
  }

  static TSampleEditorPrefs& Prefs() { return *TSampleEditorPrefs::Instance(); }
  // Looked up anew on each call, so after SelectSample(1) the same expression means another
  // sample. Tests that need a fixed one ask the generator by index.
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  TSampleWaveView& Wave() const { return mPage->WaveView(); }
  TInstrumentSampleGenerator& Generator() const { return mSong->SelectedInstrument()->SampleGenerator(); }
  int Steps() const { return mSong->UndoChain().Count(); }
  static void MakeSample(TSample& sample, unsigned frames) {
    // A fatal assertion returns from this helper only, not from the test that called it.
    ASSERT_TRUE(sample.CreateSampleBuffer(frames, 1, 16, 44100));
    float* data = sample.ChannelData(0);
    for (unsigned i = 0; i < frames; ++i) {
      // A sawtooth of 200 frames from -10000 to 9900. Frame 1050 is 50 frames into a period and
      // holds 50 × 100 - 10000 = -5000, so silence written there shows as a change.
      data[i] = float(int(i % 200) * 100 - 10000);
    }
    // The samples were written straight into the buffer, so the overview has to be rebuilt by hand
    // before the view uses it.
    sample.RebuildOverview();
    sample.SetDisplayRange(0, int(frames));
  }
  // Both channels of the selected sample a ramp, the right one reversed.
  void MakeStereo() const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(10000, 2, 16, 44100));
    for (int i = 0; i < 10000; ++i) {
      Sample().ChannelData(0)[i] = float(int(i % 200) * 100 - 10000);
      // A falling ramp with a period of 300 frames, from 10000 to -4950. State() compares channel
      // 0 alone, so swapping the channels shows there only because the two differ.
      Sample().ChannelData(1)[i] = float(10000 - int(i % 300) * 50);
    }
    Sample().RebuildOverview();
    // The same display range and selection that the binding test gives its mono sample, so going
    // stereo changes nothing else a binding starts from.
    Sample().SetDisplayRange(0, 5000);
    Sample().SetSelectionRange(1000, 1100);
  }
  static std::vector<float> Data(const TSample& sample) {
    const int frames = sample.FrameCount();
    // A cleared sample has no frames, so it gives an empty vector without asking for its channel
    // data.
    if (frames == 0) {
      return {};
    }
    // ChannelData is not const. The cast only serves to read, and the frames are copied out, so
    // the result outlives later edits.
    const float* data = const_cast<TSample&>(sample).ChannelData(0);
    return std::vector<float>(data, data + frames);
  }
  TSampleKeysState State() const {
    return {Data(Sample()),
            Sample().mSelectionRangeStart.Value(),
            Sample().mSelectionRangeEnd.Value(),
            Wave().CursorFrame(),
            Sample().mDisplayStart.Value(),
            Sample().mDisplayLength.Value(),
            mSong->SelectedSampleIndex(),
            Generator().GetSampleCount(),
            Steps(),
            Prefs().mSnappingEnabled.Value(),
            Prefs().mDrawToolEnabled.Value(),
            Prefs().mUndoInSampleEditor.Value(),
            TPlayerPrefs::Instance()->mSampleEditorPrehearSampleSelections.Value(),
            mPage->SliceToolEnabled(),
            int(Prefs().mSnapMode.Value())};
  }
  // A key of the wave view's category, as the window dispatches it: one maneuver.
  bool Key(int code, int modifiers, uint32_t kind = 0) {
    // The fake clock moves on ten seconds before each key, so no two presses in a test share a
    // time.
    TFakeStopwatchClock::sMilliseconds += 10000;
    // What the action changes is gathered in this scope, which ends when the function returns.
    // That is why the tests can expect one undo step per key.
    const TManeuverScope maneuver(mSong.Get());
    return mBindings->InvokeBindings(typeid(TSampleWaveView), TKeyboardKey(code, modifiers), kind, false);
  }
  bool GlobalKey(int code, int modifiers) {
    const TManeuverScope maneuver(mSong.Get());
    // Kind 0 is a press, as in Key. The false is the second argument the actions receive.
    return mBindings->InvokeBindings(typeid(TSampleKeysGlobalScope), TKeyboardKey(code, modifiers), 0, false);
  }
  // A binding without a default key, run as a menu entry runs it.
  void Run(const char16_t* topic, const char16_t* name) {
    const TKeyboardCategory* category = mBindings->FindCategory(TString(u"Sample Editor"));
    // Topic and name must match the table exactly. An unknown name fails the assertion below
    // instead of running nothing.
    TKeyBinding* binding = category->FindBinding(TString(topic), TString(name));
    ASSERT_NE(binding, nullptr) << SongUtf8(TString(name));
    const TManeuverScope maneuver(mSong.Get());
    binding->mAction(0, false);
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TApplication> mApplication;
  TPtr<TViewTestWindow> mWindow;
  TPtr<TSampleEditorView> mPage;
  TPtr<TKeyboardBindings> mBindings;
  std::optional<TSampleReloadingHook> mFiles;
  // A plain member, so the fake devices exist before SetUp starts and until after TearDown has
  // ended.
  TSampleKeysDevices mDevices;
};

TEST_F(SampleEditorKeyBindingsTest, TheTableHasItsRowsAndEveryActionIgnoresReleases) {
  const TKeyboardCategory* editor = mBindings->FindCategory(TString(u"Sample Editor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Scope(), std::type_index(typeid(TSampleWaveView)));
  // The exact row counts make an added or lost binding show up here. The loops in this test and
  // the next one go by Count() and would not notice.
  ASSERT_EQ(editor->mpKeyBindings->Count(), 85);
  const TKeyboardCategory* global = mBindings->FindCategory(TString(u"Global"));
  ASSERT_EQ(global->mpKeyBindings->Count(), 2);
  EXPECT_EQ(SongUtf8(global->mpKeyBindings->At(0)->mBinding.Value()), "Open Sample Record Dialog...");
  EXPECT_EQ(SongUtf8(global->mpKeyBindings->At(1)->mBinding.Value()), "Play Selected Sample");
  // The page's menu finds the keys of the commands it shares.
  EXPECT_EQ(SongUtf8(mBindings->KeyOfFunction(FindSampleEditorCommand(TString(u"Reverse"))).ToString()), "Control + R");
  EXPECT_EQ(mBindings->CategoryOfAction(FindSampleEditorCommand(TString(u"Play Sample"))), TString(u"Global"))
      << "\"Play Selected Sample\" runs the page's \"Play Sample\"";

  // A selection, a cursor, a slice marker and an alias would let each press change something.
  mSong->BeginManeuver(mSong.Get());
  // Adding a marker also creates an alias sample. It happens in a maneuver of its own, whose step
  // is then cleared from the history.
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
  mSong->EndManeuver();
  mSong->ClearUndoHistory();
  Sample().SetSelectionRange(1000, 1100);
  // The cursor lies inside the selection of 1000 to 1100 and before the marker at 2000, so
  // selection, cursor and slice commands would all have a target.
  Wave().SetCursorFrame(1050);
  const TSampleKeysState before = State();
  for (const TKeyboardCategory* category : {editor, global}) {
    for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
      const TKeyBinding& binding = *category->mpKeyBindings->At(i);
      if (binding.mAction.IsEmpty()) {
        continue;  // not offered yet: the bindings' resolution drops it
      }
      const TManeuverScope maneuver(mSong.Get());
      // A first argument of 1 is a release. Both values of the second argument are tried, since
      // neither may let a release through.
      binding.mAction(1, false);
      binding.mAction(1, true);
      // Compared after each binding and against the same starting state, so the first failure
      // names the binding that acted.
      EXPECT_EQ(State(), before) << SongUtf8(binding.mBinding.Value());
    }
  }
  // State() says nothing about dialogs, so a release that opened one has to be caught separately.
  EXPECT_EQ(TInsertSilenceDialog::Instance(), nullptr);
  EXPECT_EQ(TSampleRecordDialog::Instance(), nullptr);
}

// The file dialogs are answered "cancelled" and counted.
class TSampleKeysFileDialogs : public TSystemDialogs {
public:
  // Installs itself as the system dialogs for as long as it lives, so it must stay in scope while
  // bindings run.
  TSampleKeysFileDialogs() { SetSystemDialogs(this); }
  ~TSampleKeysFileDialogs() override { SetSystemDialogs(nullptr); }
  bool Run(const TFileDialogRequest&, TStringDeque&, int&) override {
    ++mShown;
    // The answer "cancelled" means that no path is chosen. The raised count is the trace that
    // tells the binding test the dialog was asked for.
    return false;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return -1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}
  int mShown = 0;
};

// Every binding of the page's tables, pressed on a page set up so that it can act: each either
// changes what the user has (the data, the selection, the cursor, the view, the loop, the slice
// markers, the samples, the preferences, the clipboard, the undo history), opens a dialog or
// plays, or has no action (then the bindings' resolution drops it: it is disabled).
TEST_F(SampleEditorKeyBindingsTest, EveryBindingChangesSomethingOrIsDisabled) {
  // The editor's audio clipboard, which the copies write and the pastes read.
  const TApplicationAudioClipboard audioClipboard;
  TSampleKeysFileDialogs files;
  // Its call count is part of what seen() reports, so a binding that only plays something still
  // counts as acting.
  TSampleEditorCountingEngine engine;
  // What the page needs besides the generic set-up for a binding to have something to act on.
  const std::map<std::string, std::function<void()>> needs{
      {"Select Current Slice", [&] { Sample().SetSelectionRange(1050, 1050); }},
      {"Add Slice Marker", [&] { Sample().SetSelectionRange(1050, 1050); }},
      {"Delete Slice Marker", [&] { Wave().SliceMarkerViews().SelectAll(); }},
      {"Swap Stereo Channels", [&] { MakeStereo(); }},
      {"XReverse", [&] { MakeStereo(); }},
      {"Move Cursor Up", [&] { MakeStereo(); }},
      {"Move Cursor Down", [&] { MakeStereo(); }},
      {"Zoom Out Vertical", [&] { Sample().SetVZoomFactor(0.25f); }},
      // Across the ramp's step at frame 1200.
      {"Smooth", [&] { Sample().SetSelectionRange(1150, 1250); }},
      // Frames of another phase of the ramp than any earlier copy.
      {"Copy", [&] { Sample().SetSelectionRange(1030, 1130); }},
      {"Paste", [&] { Run(u"Edit", u"Copy"); }},
      {"Mix Paste", [&] { Run(u"Edit", u"Copy"); }},
      {"Select Previous Sample", [&] { mSong->SelectSample(1); }},
      // A sliced sample is copied from its slices, not as a whole.
      {"Copy Into New Sample", [&] { Sample().SliceMarkers().Clear(); }},
      {"Stop Playing Selection", [&] {
         // Stopping changes something only if a preview is running, so one is started here and the
         // audio role pumped to carry it out.
         Run(u"Playback", u"Play Selection");
         PumpRole(kThreadRoleAudio);
       }},
  };
  // Brings the page back to one known state before each binding, whatever the previous one did.
  // The binding's own need is applied last so that it can override the general values.
  const auto setUp = [&](const std::string& name) {
    Prefs().mSnappingEnabled = false;
    Prefs().mDrawToolEnabled = false;
    // Three samples give the neighbour commands somewhere to go. Bindings before this one may have
    // removed some, so the missing ones are filled in again.
    while (Generator().GetSampleCount() < 3) {
      Generator().InsertSample(Generator().GetSampleCount());
    }
    // Comes first because Sample() follows the selection, and the lines below are meant for sample
    // 0.
    mSong->SelectSample(0);
    // Cleared before the new marker is added, so there is one marker at 2000 and not one more per
    // round.
    Sample().SliceMarkers().Clear();
    MakeSample(Sample(), 10000);
    mSong->BeginManeuver(mSong.Get());
    Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
    mSong->EndManeuver();
    Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    Sample().mLoopStart = 500u;
    Sample().mLoopEnd = 5000u;
    // Half of the 10000 frames are shown, which leaves room to zoom in, zoom out and scroll.
    Sample().SetDisplayRange(0, 5000);
    Sample().SetSelectionRange(1000, 1100);
    Wave().SetCursorFrame(1050);
    // Looked up by the binding's displayed name. A key in the map that matches no binding is
    // silently unused, so renaming a binding means renaming it there too.
    if (const auto need = needs.find(name); need != needs.end()) {
      need->second();
    }
    // Lets audio work started by the need take effect before the first snapshot, so it isn't
    // mistaken for an effect of the binding.
    PumpRole(kThreadRoleAudio);
    mSong->ClearUndoHistory();
  };
  // The sample clipboard's bytes, summed: a copy of other frames changes it.
  const auto clipboardSum = [] {
    const TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
    const TClipboard* clipboard = clipboards ? clipboards->AudioClipboard() : nullptr;
    uint64_t sum = 0;
    if (clipboard && clipboard->HasContent()) {
      for (const uint8_t byte : clipboard->GetContent()) {
        // Multiplying by 31 makes the order of the bytes count: 1, 2 gives 33 and 2, 1 gives 63.
        // The unsigned sum simply wraps around on long content. Without a clipboard or content it
        // stays 0.
        sum = sum * 31 + byte;
      }
    }
    return sum;
  };
  // Adds to State() what that leaves out: loop, markers, channels, clipboard, dialogs, playback
  // and the instrument and phrase counts. A binding whose only effect is on something listed in
  // neither would be reported as doing nothing.
  const auto seen = [&] {
    std::ostringstream text;
    const TSample& sample = Sample();
    text << int(sample.mLoopMode.Value()) << ' ' << sample.mLoopStart.Value() << ' ' << sample.mLoopEnd.Value() << ' '
         << sample.SliceMarkers().Count() << ' ' << Wave().SliceMarkerViews().HasSelectedMarkers() << ' '
         << sample.mVZoomFactor.Value() << ' ' << sample.ChannelCount() << ' ' << int(sample.mSelectedChannel.Value())
         << ' ' << SampleClipboardHasData() << ' ' << clipboardSum() << ' '
         << files.mShown << ' ' << engine.mCalls.load() << ' ' << Wave().IsPreviewPlaying() << ' '
         << (TMixPasteDialog::Instance() != nullptr) << (TAdjustVolumeDialog::Instance() != nullptr)
         << (TInsertSilenceDialog::Instance() != nullptr) << (TCreateOrAdjustSampleTypeDialog::Instance() != nullptr)
         << (TSampleRecordDialog::Instance() != nullptr) << ' ' << mSong->Instruments().Count() << ' '
         << mSong->SelectedInstrument()->PhraseGenerator().Phrases().Count();
    // The names show a rename or a reordering that leaves the number of samples the same.
    for (int i = 0; i < Generator().GetSampleCount(); ++i) {
      text << ' ' << SongUtf8(Generator().GetSample(i)->mName.Value());
    }
    return std::pair{State(), text.str()};
  };
  int acting = 0;
  std::vector<std::string> disabled;
  for (const char16_t* categoryName : {u"Sample Editor", u"Global"}) {
    const TKeyboardCategory* category = mBindings->FindCategory(TString(categoryName));
    ASSERT_NE(category, nullptr);
    for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
      const TKeyBinding& binding = *category->mpKeyBindings->At(i);
      const std::string name = SongUtf8(binding.mBinding.Value());
      // The chain render is not offered without a player to render through (none here).
      if (binding.mAction.IsEmpty() ||
          (name == "Process DSP FX" && !TSampleProcessor::IsOperationAvailable(TSampleProcessor::kProcessDeviceChain))) {
        // Left out of the run but remembered, so the list can be compared as a whole at the end.
        disabled.push_back(name);
        continue;
      }
      // The snapshot must follow the set-up, or the set-up's own changes would pass as the
      // binding's.
      setUp(name);
      const auto before = seen();
      {
        // The inner block ends the maneuver before the second snapshot, so the undo step it makes
        // is already counted in Steps().
        const TManeuverScope maneuver(mSong.Get());
        binding.mAction(0, false);
      }
      // Some actions only post their work. Both roles are pumped so that its result is visible to
      // the comparison.
      PumpRole(kThreadRoleGui);
      PumpRole(kThreadRoleAudio);
      EXPECT_NE(seen(), before) << name << " is enabled and changes nothing";
      ++acting;
      // An open dialog would be part of the next binding's starting state and could hide that the
      // binding opens it, so the ones left open are closed and the GUI role is pumped again.
      for (TDialog* dialog : std::initializer_list<TDialog*>{TMixPasteDialog::Instance(), TAdjustVolumeDialog::Instance(),
                                                             TInsertSilenceDialog::Instance(),
                                                             TCreateOrAdjustSampleTypeDialog::Instance(),
                                                             TSampleRecordDialog::Instance()}) {
        if (dialog && dialog->HasNativeWindow()) {
          dialog->DestroyNativeWindow();
        }
      }
      PumpRole(kThreadRoleGui);
    }
  }
  // The tables have 85 + 2 = 87 rows and one is expected to be disabled, so 86 should act. The
  // loose bound catches a loop that skipped many of them.
  EXPECT_GT(acting, 70);
  // The exact list makes the test fail both when another binding loses its action and when this
  // one becomes available.
  EXPECT_EQ(disabled, (std::vector<std::string>{"Process DSP FX"}))
      << "what they run is not there yet";
}

TEST_F(SampleEditorKeyBindingsTest, SnapKeysSwitchSnappingOnWithTheirModeAndControl0OnlyToggles) {
  // Starts from a mode that neither key below selects, so each expected mode must come from its
  // key. Snapping itself is off from SetUp.
  Prefs().mSnapMode.SetEnumValue(kSampleSnap16th);
  ASSERT_TRUE(Key(2, kSampleKeysControl));
  EXPECT_TRUE(Prefs().mSnappingEnabled.Value());
  EXPECT_EQ(Prefs().mSnapMode.Value(), kSampleSnapZeroCrossing);
  ASSERT_TRUE(Key(kSampleKeysDigit0, kSampleKeysControl));
  EXPECT_FALSE(Prefs().mSnappingEnabled.Value());
  EXPECT_EQ(Prefs().mSnapMode.Value(), kSampleSnapZeroCrossing) << "the mode stays";
  // Snapping was just switched off, so this shows that a mode key turns it on again as well as
  // changing the mode.
  ASSERT_TRUE(Key(10, kSampleKeysControl));
  EXPECT_TRUE(Prefs().mSnappingEnabled.Value());
  EXPECT_EQ(Prefs().mSnapMode.Value(), kSampleSnap128th);
  EXPECT_EQ(Steps(), 0) << "preferences are no part of the song";
}

TEST_F(SampleEditorKeyBindingsTest, ShiftLeftExtendsTheSelectionThroughMoveCursorLeft) {
  // An empty selection at the cursor: the point from which the Shift moves extend.
  Sample().SetSelectionRange(5000, 5000);
  Wave().SetCursorFrame(5000);
  // The view's own Shift state is set in addition to the modifier in the key below, which chooses
  // the binding.
  Wave().SetShiftHeld(true);
  ASSERT_TRUE(Key(kSampleKeysLeft, kSampleKeysShift));
  // Checks the direction only, since the distance of one cursor step is not fixed by this test.
  EXPECT_LT(Sample().mSelectionRangeStart.Value(), 5000);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 5000);
  const int first = Sample().mSelectionRangeStart.Value();
  ASSERT_TRUE(Key(kSampleKeysLeft, kSampleKeysShift));
  EXPECT_LT(Sample().mSelectionRangeStart.Value(), first);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 5000) << "the selection grows from where it started";

  // Without Shift the cursor moves and the selection collapses.
  Wave().SetShiftHeld(false);
  ASSERT_TRUE(Key(kSampleKeysLeft, 0));
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), Sample().mSelectionRangeEnd.Value());
}

TEST_F(SampleEditorKeyBindingsTest, PreviousAndNextSampleStopAtTheEnds) {
  {
    const TManeuverScope maneuver(mSong.Get());
    Generator().InsertSample(1);
    Generator().InsertSample(2);
  }
  mSong->SelectSample(0);
  Run(u"Navigation", u"Select Previous Sample");
  EXPECT_EQ(mSong->SelectedSampleIndex(), 0);
  // Of the three samples the last has index 2, so the third press has nowhere to go and the index
  // stays.
  for (int expected : {1, 2, 2}) {
    Run(u"Navigation", u"Select Next Sample");
    EXPECT_EQ(mSong->SelectedSampleIndex(), expected);
  }
  Run(u"Navigation", u"Select Previous Sample");
  EXPECT_EQ(mSong->SelectedSampleIndex(), 1);
}

// The sliced sample as undo must give it back: every saved member (its file reference, dates
// and slice markers included) and every bit of its data.
struct TClearedSample {
  // The XML holds the saved members and the vector the audio itself. Both are needed, since equal
  // members would not prove equal data.
  std::vector<uint8_t> mXml;
  std::vector<float> mData;
  int mSampleCount;
  bool operator==(const TClearedSample&) const = default;
};

TEST_F(SampleEditorKeyBindingsTest, ClearSampleOnAnAliasReplacesTheSlicedSampleAndUndoRestoresItsOwnFile) {
  // The sliced sample read from a file of the user's.
  const TString path = TemporaryDirectory().Path() + TString(u"User Loop.wav");
  // Saved first and then named as the sample's file, so the reference points to an existing file
  // with the same data.
  Sample().SaveToFile(path, false, false);
  Sample().SetFileReference(path, false);
  mSong->BeginManeuver(mSong.Get());
  // The marker gives the generator a second sample, the alias at index 1, which the test selects
  // next.
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
  mSong->EndManeuver();
  mSong->SelectSample(1);
  ASSERT_TRUE(Sample().IsAlias());
  TKorvaneInstrument& instrument = *mSong->SelectedInstrument();
  // A tab chosen on purpose, so that the check after the key shows that clearing leaves the active
  // tab alone.
  instrument.mActiveGeneratorTab.SetValue(2);
  mSong->ClearUndoHistory();
  const auto state = [this] {
    // Reads sample 0 by index. Sample() would give the alias here, because that is what is
    // selected.
    TClearedSample sample{{}, Data(*Generator().GetSample(0)), Generator().GetSampleCount()};
    Generator().GetSample(0)->SaveToXmlMemory(sample.mXml, TDocumentNode::kSaveAllMembers);
    return sample;
  };
  const TClearedSample before = state();
  ASSERT_EQ(before.mData.size(), 10000u);
  ASSERT_EQ(before.mSampleCount, 2);
  const std::string reference = SongUtf8(Generator().GetSample(0)->mFileName.Value());
  // Makes sure the reference names the user's file before the clear. Otherwise the comparison
  // after the undo could pass with two equal wrong names.
  ASSERT_NE(reference.find("User Loop.wav"), std::string::npos) << reference;

  ASSERT_TRUE(Key(kSampleKeysDelete, kSampleKeysControl));
  EXPECT_FALSE(Generator().GetSample(0)->HasSampleData()) << "the sliced sample is cleared, not the alias";
  EXPECT_EQ(int(instrument.GetActiveGeneratorTab()), 2);
  // Clearing the data and what goes with it on the alias make up a single step, so one Undo below
  // has to bring back everything.
  EXPECT_EQ(Steps(), 1);
  mSong->Undo();
  EXPECT_EQ(SongUtf8(Generator().GetSample(0)->mFileName.Value()), reference)
      << "the restored sample names the user's file, not a temporary one";
  // A plain comparison in EXPECT_TRUE keeps the XML and ten thousand floats out of a failure
  // message.
  EXPECT_TRUE(state() == before) << "every member, the slice and every bit of the data come back";
  // The redo clears it again, and a second undo gives the same sample back.
  mSong->Redo();
  EXPECT_FALSE(Generator().GetSample(0)->HasSampleData());
  mSong->Undo();
  EXPECT_TRUE(state() == before);
}

// The sliced sample's data edited first, so that what undo keeps of it is a temporary file of
// its own, not the user's file: "Clear Sample" on the alias and its undo give back exactly that
// state, also when the sliced sample is edited again afterwards and cleared once more.
TEST_F(SampleEditorKeyBindingsTest, ClearSampleOnAnAliasOfAnEditedSampleIsUndoneExactlyAlsoAfterLaterEdits) {
  mSong->ClearUndoHistory();
  Sample().SetSelectionRange(1000, 1100);
  // Inserts silence as long as the selection: 10000 + 100 = 10100 frames.
  ASSERT_TRUE(Key(kSampleKeysLetterI, kSampleKeysControl));
  ASSERT_EQ(Sample().FrameCount(), 10100);
  mSong->BeginManeuver(mSong.Get());
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
  mSong->EndManeuver();
  const auto state = [this] {
    TClearedSample sample{{}, Data(*Generator().GetSample(0)), Generator().GetSampleCount()};
    Generator().GetSample(0)->SaveToXmlMemory(sample.mXml, TDocumentNode::kSaveAllMembers);
    return sample;
  };
  // Selects the alias itself, since the test goes back to sample 0 in between. Its assertions
  // leave only this lambda, not the test.
  const auto clearThroughTheAlias = [this] {
    mSong->SelectSample(1);
    ASSERT_TRUE(Sample().IsAlias());
    ASSERT_TRUE(Key(kSampleKeysDelete, kSampleKeysControl));
    ASSERT_FALSE(Generator().GetSample(0)->HasSampleData());
  };
  const TClearedSample edited = state();

  clearThroughTheAlias();
  mSong->Undo();
  EXPECT_TRUE(state() == edited) << "the edited data and its own reference come back";

  // A later edit of the sliced sample, undone and redone around a second clear.
  mSong->SelectSample(0);
  Sample().SetSelectionRange(500, 600);
  // Taken again after the selection has changed, as the starting point for the comparisons below.
  // Against the first state only the audio data is compared.
  const TClearedSample restored = state();
  ASSERT_EQ(restored.mData, edited.mData);
  ASSERT_TRUE(Key(kSampleKeysLetterI, kSampleKeysControl));
  ASSERT_EQ(Sample().FrameCount(), 10200);
  const TClearedSample further = state();
  // Undo and redo of the edit alone come first, so that a failure here is not blamed on the clear
  // that follows.
  mSong->Undo();
  EXPECT_TRUE(state() == restored);
  mSong->Redo();
  EXPECT_TRUE(state() == further);
  clearThroughTheAlias();
  // The history now ends with the edit and then the clear. One undo gives the 10200 frames, a
  // second the 10100, and two redos lead back to the cleared sample.
  mSong->Undo();
  EXPECT_TRUE(state() == further) << "the second clear's undo gives the later edit back";
  mSong->Undo();
  EXPECT_TRUE(state() == restored) << "and the edit's undo the first state";
  mSong->Redo();
  mSong->Redo();
  EXPECT_FALSE(Generator().GetSample(0)->HasSampleData());
  mSong->Undo();
  EXPECT_TRUE(state() == further);
}

TEST_F(SampleEditorKeyBindingsTest, InsertSilenceFillsASelectionAndOpensTheDialogAtACursor) {
  const std::vector<float> original = Data(Sample());
  Sample().SetSelectionRange(1000, 1100);
  ASSERT_TRUE(Key(kSampleKeysLetterI, kSampleKeysControl));
  // The silence is inserted and the old frames move back, so the length grows by the selection's
  // 100 frames.
  EXPECT_EQ(Sample().FrameCount(), 10100);
  // Frame 1050 held -5000 before, so the zero comes from the insertion.
  EXPECT_EQ(Sample().ChannelData(0)[1050], 0.0f);
  EXPECT_EQ(TInsertSilenceDialog::Instance(), nullptr) << "no dialog for a selection";
  EXPECT_EQ(Steps(), 1);
  mSong->Undo();
  EXPECT_EQ(Data(Sample()), original);

  // Start and end are equal, which counts as no selection. The key then falls back to the cursor
  // and asks for a length.
  Sample().SetSelectionRange(1000, 1000);
  Wave().SetCursorFrame(1000);
  ASSERT_TRUE(Key(kSampleKeysLetterI, kSampleKeysControl));
  // The reference keeps the dialog object alive for the checks. Its window is still open at the
  // end and is closed by TearDown.
  const TPtr<TInsertSilenceDialog> dialog(TInsertSilenceDialog::Instance());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->HasNativeWindow());
  EXPECT_EQ(Sample().FrameCount(), 10000) << "the dialog inserts, not the key";
}

TEST_F(SampleEditorKeyBindingsTest, TrimNeedsASelectionAndIsOneUndoStep) {
  const std::vector<float> original = Data(Sample());
  Sample().SetSelectionRange(3000, 3000);
  // The key counts as handled although nothing happens. An empty selection must neither cut data
  // nor leave an empty undo step.
  ASSERT_TRUE(Key(kSampleKeysLetterT, kSampleKeysControl));
  EXPECT_EQ(Data(Sample()), original);
  EXPECT_EQ(Steps(), 0);

  Sample().SetSelectionRange(3000, 3400);
  ASSERT_TRUE(Key(kSampleKeysLetterT, kSampleKeysControl));
  // 3400 - 3000 = 400, so the end of the selection is exclusive.
  EXPECT_EQ(Sample().FrameCount(), 400);
  EXPECT_EQ(Steps(), 1);
  mSong->Undo();
  EXPECT_EQ(Data(Sample()), original);
}

TEST_F(SampleEditorKeyBindingsTest, RecorderKeyOpensThenClosesAndDoesNothingUnderTheHostDriver) {
  // The host case goes first, while no recorder exists, so the missing instance is proof that the
  // key opened nothing.
  mDevices.mDriverType = -1;
  ASSERT_TRUE(GlobalKey(kSampleKeysLetterR, kSampleKeysShift | kSampleKeysAlt));
  EXPECT_EQ(TSampleRecordDialog::Instance(), nullptr) << "the host drives the audio";

  mDevices.mDriverType = 0;
  ASSERT_TRUE(GlobalKey(kSampleKeysLetterR, kSampleKeysShift | kSampleKeysAlt));
  // Held so that the window can still be asked about after the second press has closed it.
  const TPtr<TSampleRecordDialog> recorder(TSampleRecordDialog::Instance());
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(recorder->HasNativeWindow());
  ASSERT_TRUE(GlobalKey(kSampleKeysLetterR, kSampleKeysShift | kSampleKeysAlt));
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(recorder->HasNativeWindow()) << "the second press closes it";
}

}  // namespace

namespace {

TEST_F(SampleEditorKeyBindingsTest, ControlBarRecordSwitchClosesTheOpenRecorderAndOpensANewOne) {
  TSwitchButton<bool>& record = mPage->ControlBarView().RecordSwitch();
  TMouseDriver mouse(*mFrame);
  const auto click = [&] {
    // Refreshed before the click so that the switch acts on its current value, and again
    // afterwards so that IsOn() shows whether a recorder is open.
    mFrame->RefreshLinkedValues();
    const TRectT<int> rect = record.AbsoluteRect();
    mouse.Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mouse.Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    PumpRole(kThreadRoleGui);
    mFrame->RefreshLinkedValues();
  };
  click();
  // Holding the first dialog also keeps its address in use, so the later check that the second one
  // is a different object means something.
  const TPtr<TSampleRecordDialog> first(TSampleRecordDialog::Instance());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->HasNativeWindow());
  EXPECT_TRUE(record.IsOn());
  click();
  EXPECT_FALSE(first->HasNativeWindow()) << "the second press closes it";
  EXPECT_FALSE(record.IsOn());
  click();
  const TPtr<TSampleRecordDialog> second(TSampleRecordDialog::Instance());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first) << "a new recorder window";
  EXPECT_TRUE(second->HasNativeWindow());
}

}  // namespace

TEST_F(SampleEditorKeyBindingsTest, CopyKeysNameTheCopiesAndUndoTakesThemBack) {
  constexpr int kLetterC = 13;
  Sample().mName = TString(u"Kick 01");
  Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
  Sample().SetSelectionRange(1000, 3000);
  mSong->SelectedInstrument()->mName = TString(u"#Snare 7");
  // Two empty samples after the selected one are the slots the copies are to fill, so the count
  // stays at 3.
  Generator().InsertSample(1);
  Generator().InsertSample(2);
  mSong->ClearUndoHistory();
  const std::vector<float> source = Data(Sample());

  // Into the empty slot after the selected sample, through a FLAC file the song keeps.
  ASSERT_TRUE(Key(kLetterC, kSampleKeysShift | kSampleKeysControl));
  ASSERT_EQ(Generator().GetSampleCount(), 3);
  TSample& first = *Generator().GetSample(1);
  EXPECT_EQ(SongUtf8(first.mName.Value()), "#Kick 01");
  EXPECT_EQ(Data(first), std::vector<float>(source.begin() + 1000, source.begin() + 3000));
  EXPECT_EQ(first.mLoopMode.Value(), TAudioTypes::kLoopModeOff);
  // The copy has 3000 - 1000 = 2000 frames, and its loop is switched off and set to its own length
  // although the source loops forward.
  EXPECT_EQ(first.mLoopEnd.Value(), 2000u);
  EXPECT_TRUE(SongUtf8(first.GetFileReferencePath()).ends_with(".flac"));
  EXPECT_EQ(mSong->SelectedSampleIndex(), 0) << "the selection stays";
  EXPECT_EQ(Data(Sample()), source);
  // Slot 1 is taken now, so the same key fills slot 2 and the number in the name goes on from 01
  // to 02.
  ASSERT_TRUE(Key(kLetterC, kSampleKeysShift | kSampleKeysControl));
  EXPECT_EQ(SongUtf8(Generator().GetSample(2)->mName.Value()), "#Kick 02");
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Copy into New Sample");
  mSong->Undo();
  EXPECT_EQ(Generator().GetSample(2)->FrameCount(), 0) << "the data goes with its reference";
  mSong->Redo();
  EXPECT_EQ(Data(*Generator().GetSample(2)), Data(first));

  // Into a new instrument, with another empty one appended after it.
  const int instruments = mSong->Instruments().Count();
  ASSERT_TRUE(Key(kLetterC, kSampleKeysShift | kSampleKeysAlt | kSampleKeysControl));
  // One new instrument holds the copy and the other is the empty one after it. The single undo
  // below removes both.
  ASSERT_EQ(mSong->Instruments().Count(), instruments + 2);
  TKorvaneInstrument& copy = *mSong->GetInstrument(instruments);
  // The "7" is dropped, the "#" already there is not doubled, and the count for instruments starts
  // at 01.
  EXPECT_EQ(SongUtf8(copy.mName.Value()), "#Snare 01");
  ASSERT_NE(copy.SampleGenerator().GetSelectedSample(), nullptr);
  // In the new instrument the sample keeps its name, without the "#" that the copy into a slot
  // receives.
  EXPECT_EQ(SongUtf8(copy.SampleGenerator().GetSelectedSample()->mName.Value()), "Kick 01");
  EXPECT_EQ(Data(*copy.SampleGenerator().GetSelectedSample()), Data(first));
  EXPECT_TRUE(mSong->GetInstrument(instruments + 1)->IsEmpty());
  mSong->Undo();
  EXPECT_EQ(mSong->Instruments().Count(), instruments);
}

TEST_F(SampleEditorKeyBindingsTest, CopyNamesStripTrailingDigitsAndCount) {
  struct TCase {
    const char16_t* mSource;
    int mCounter;
    const char* mExpected;
  };
  // Trailing digits and white space are cut, "#" is put in front unless it is there, and the
  // counter plus one follows in two digits: 41 gives "#Pad 42". If nothing is left of the name, as
  // with "123", the "#" is left out too.
  for (const TCase& c : {TCase{u"Kick 01", 0, "#Kick 01"}, TCase{u"Kick 01", 1, "#Kick 02"},
                         TCase{u"#Snare 7", 0, "#Snare 01"}, TCase{u"123", 0, " 01"}, TCase{u"", 8, " 09"},
                         TCase{u"Pad\t 3 ", 41, "#Pad 42"}}) {
    TObservableBaseType<int> counter{c.mCounter};
    EXPECT_EQ(SongUtf8(TSampleProcessor::CopyName(TString(c.mSource), counter)), c.mExpected);
    EXPECT_EQ(counter.Value(), c.mCounter + 1);
  }
}

namespace {
// The errors a copy shows; the last one is kept.
void RecordCopyError(void* context, const TString& text, int severity) {
  // Severity 2 marks the errors. Messages of other severities must not overwrite the text the test
  // compares.
  if (severity == 2) {
    *static_cast<TString*>(context) = text;
  }
}
}  // namespace

TEST_F(SampleEditorKeyBindingsTest, ACopyIntoAFullSongLeavesNoTemporaryFile) {
  constexpr int kLetterC = 13;
  // A first copy keeps its file: the song's temporary folder stays for the test to look into.
  Generator().InsertSample(1);
  ASSERT_TRUE(Key(kLetterC, kSampleKeysShift | kSampleKeysControl));
  ASSERT_EQ(mSong->TempSampleRefPaths().size(), 1u);
  // The song's own record of its temporary files leads to the folder, which the end of the test
  // counts again.
  const std::filesystem::path folder = std::filesystem::path(SongUtf8(mSong->TempSampleRefPaths().front())).parent_path();
  // Instruments are given a name so that none of them is left as an empty slot the copy could
  // take.
  mSong->SelectedInstrument()->mName = TString(u"Used");
  // Appends until the song holds the maximum, so the copy can't add an instrument either.
  while (mSong->Instruments().Count() < TKorvaneSong::kMaxInstrumentCount) {
    mSong->InsertInstrument(mSong->Instruments().Count());
    mSong->GetInstrument(mSong->Instruments().Count() - 1)->mName = TString(u"Used");
  }
  mSong->ClearUndoHistory();
  TString shown;
  // The handler writes into a local variable, so it is installed just for this key and removed
  // before the variable goes away.
  SetStatusHandler(&RecordCopyError, &shown);
  ASSERT_TRUE(Key(kLetterC, kSampleKeysShift | kSampleKeysAlt | kSampleKeysControl));
  SetStatusHandler(nullptr, nullptr);
  EXPECT_EQ(SongUtf8(shown), "No more free instrument slot available. Please delete an instrument!");
  EXPECT_EQ(mSong->Instruments().Count(), TKorvaneSong::kMaxInstrumentCount);
  EXPECT_EQ(mSong->TempSampleRefPaths().size(), 1u);
  // The distance between the iterators counts the folder's entries. The one left is the first
  // copy's file, so the failed copy must have removed the file it had written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "the selection's file is deleted";
}
