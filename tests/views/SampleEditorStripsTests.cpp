// The sample editor page's two strips: the tools row's enable table and selection text, its
// buttons driven with the mouse (one undo step per click, auto-repeat for Smooth), the loop
// mode chooser and the narrowing gaps; the control bar's name line, its enable rules, the
// exclusive draw and slice tools and the snap chooser.

#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorToolsView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/windows/Window.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/GlobalSongData.h"
#include "model/hooks/SampleChainRenderHook.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/common/ApplicationAudioClipboard.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorKeyBindings.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleProcessingDialogs.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <sstream>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace {

// Fixture that puts a real sample editor page into a 1400 by 240 frame of a test window, so the
// tests reach both strips through the page and click them by screen position. Each test starts
// with a selected sample that holds no data; MakeSample fills it.
class SampleEditorStripsTest : public SampleEditorViewsTest {
protected:
  void SetUp() override {
    SampleEditorViewsTest::SetUp();
    // The two pictures the DSP FX button switches between. The last test needs both to load, since
    // it compares their bitmaps and expects neither to be null.
    CopyShippedSkinIcons(mResources, {"SampleEd_TrackFX.bmp", "SampleEd_SampleFX.bmp"});
    RegisterSampleEditorRestorableStates();
    mSong = WithSelectedSample(new TKorvaneSong(4));
    mFrame = new TMainFrameView();
    mFrame->SetSize(1400, 240);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    // The window refers to the song as its document root, and TearDown clears this again before it
    // lets go of the window and the song.
    mWindow->mDocumentRoot = mSong.Get();
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(1400, 240);
    mFrame->InsertChild(mPage.Get(), 0);
  }
  void TearDown() override {
    // Teardown runs roughly backwards through SetUp: the mouse driver was built on the frame, so
    // it goes before the frame, and the page is taken out of the frame before its own pointer is
    // dropped.
    CloseContextMenus();
    mMouse.reset();
    mFrame->RemoveChild(mPage.Get());
    mPage = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    SampleEditorViewsTest::TearDown();
  }

  // Looks the sample up on each call, so after SelectSample(1) the same helper yields the slice's
  // alias. A reference kept from before the switch would still mean the old sample.
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  TSampleEditorToolsView& Tools() const { return mPage->ToolsView(); }
  TSampleEditorControlBarView& Bar() const { return mPage->ControlBarView(); }
  // Gives every channel the same waveform and leaves an empty undo history, so a test can count
  // steps from zero. The ASSERT inside returns from this helper alone; the calling test carries
  // on.
  void MakeSample(unsigned frames, unsigned channels) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, channels, 16, 44100));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = Sample().ChannelData(int(channel));
      for (unsigned i = 0; i < frames; ++i) {
        // A sine of period 37 plus a 7-step staircase, so neighbouring frames differ and jumps
        // occur for Smooth to work on. Values stay between -12000 and 30000, inside the 16-bit
        // range, and are whole numbers. Frame 1, for example, is 2028 + 3000 = 5028.
        data[i] = std::round(float(12000.0 * std::sin(2 * std::numbers::pi * i / 37.0) + 3000.0 * (i % 7)));
      }
    }
    Sample().RebuildOverview();
    // Filling the buffer directly goes past the sample's own editing calls, so the overview is
    // rebuilt and the visible range set to the whole sample by hand.
    Sample().SetDisplayRange(0, int(frames));
    mSong->ClearUndoHistory();
  }
  // Finds a control by part of its tooltip: the text used for the DSP FX tool, for instance, is
  // shorter than its full tooltip, which also points to the option on the right.
  TControl& Tool(const char16_t* tooltip) const {
    TControl* control = Tools().ControlWithTooltip(TString(tooltip));
    EXPECT_NE(control, nullptr) << SongUtf8(TString(tooltip));
    return *control;
  }
  bool Enabled(const char16_t* tooltip) const { return Tool(tooltip).IsEnabled(); }
  // Clicks the middle of a view. Linked values are refreshed before the press so the control acts
  // on the current model state, and again afterwards so the caller sees the result in the
  // controls.
  void Click(TView& view, int modifiers = 0) {
    mFrame->RefreshLinkedValues();
    const TRectT<int> rect = view.AbsoluteRect();
    const int x = rect.mX + rect.mWidth / 2;
    const int y = rect.mY + rect.mHeight / 2;
    // Moves the fake clock on by ten seconds, so two clicks in a row lie far apart in time and are
    // not taken as belonging together.
    TFakeStopwatchClock::sMilliseconds += 10000;
    mMouse->Press(x, y, modifiers);
    mMouse->Release(x, y, modifiers);
    mFrame->RefreshLinkedValues();
  }
  int Steps() const { return mSong->UndoChain().Count(); }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TSampleEditorView> mPage;
};

// Tools that change the sample's data, listed by tooltip. They switch on and off as a group: off
// without data, on with plain data even if nothing but a cursor is set, off for an alias. Trim and
// the stereo swap have further conditions and are checked apart.
constexpr const char16_t* kProcessing[] = {
    u"Cut the selection", u"Adjust the volume", u"Maximize the volume", u"Silence selection.", u"Fade In",
    u"Fade Out", u"Reverse", u"Adjust DC Offset.", u"Invert phase.", u"Smooth", u"Create cross-fading loop."};

TEST_F(SampleEditorStripsTest, ToolsFollowTheSampleTheAliasTheChannelsAndTheSelection) {
  // No sample data.
  for (const char16_t* tooltip : kProcessing) {
    EXPECT_FALSE(Enabled(tooltip)) << SongUtf8(TString(tooltip));
  }
  EXPECT_FALSE(Enabled(u"Play the selected area."));
  EXPECT_FALSE(Enabled(u"Set a loop mode"));
  // The undo switch sets a preference rather than working on the sample, so it stays usable with
  // no data.
  EXPECT_TRUE(Enabled(u"Enable/disable undo"));
  EXPECT_EQ(SongUtf8(Tools().SelectionText()), "(no selection)");

  // Mono data with a cursor only.
  MakeSample(10000, 1);
  for (const char16_t* tooltip : kProcessing) {
    EXPECT_TRUE(Enabled(tooltip)) << SongUtf8(TString(tooltip));
  }
  EXPECT_FALSE(Enabled(u"Swap stereo channels.")) << "mono";
  EXPECT_FALSE(Enabled(u"When enabled and a loop is set")) << "no loop";
  // Equal start and end mean a cursor, not a selection. Trim needs a real range, and the text
  // shows one position instead of two.
  Sample().SetSelectionRange(123, 123);
  // The selection text follows the upper ruler's format. Setting it to samples makes the expected
  // strings plain frame numbers.
  TSampleEditorPrefs::Instance()->mUpperRulerFormat.SetEnumValue(kSampleRulerFormatSamples);
  EXPECT_FALSE(Enabled(u"Trim:")) << "a cursor only";
  EXPECT_EQ(SongUtf8(Tools().SelectionText()), "[123]");
  Sample().SetSelectionRange(100, 300);
  EXPECT_TRUE(Enabled(u"Trim:"));
  // The number in round brackets is the length, 300 - 100 = 200, so the end is not counted as part
  // of the selection.
  EXPECT_EQ(SongUtf8(Tools().SelectionText()), "[100 - 300] (200)");

  // Stereo.
  MakeSample(10000, 2);
  EXPECT_TRUE(Enabled(u"Swap stereo channels."));

  // An alias of sliced data: nothing edits it, but it plays and loops.
  mSong->BeginManeuver(mSong.Get());
  // Adding a marker inside a maneuver slices the sample, and the slice then appears as sample 1,
  // an alias that shares the sliced data.
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(2000), true);
  mSong->EndManeuver();
  mSong->SelectSample(1);
  ASSERT_TRUE(Sample().IsAlias());
  for (const char16_t* tooltip : kProcessing) {
    EXPECT_FALSE(Enabled(tooltip)) << SongUtf8(TString(tooltip));
  }
  EXPECT_TRUE(Enabled(u"Play the selected area."));
  EXPECT_TRUE(Enabled(u"Stop playing the selected area."));
  EXPECT_TRUE(Enabled(u"Set a loop mode"));
}

// Commands whose processing the page does not offer yet: the tool button, the key bindings and
// the context menu's entries are disabled alike, on an editable stereo sample with a selection
// where the processing around them is enabled.
TEST_F(SampleEditorStripsTest, CommandsNotOfferedYetAreDisabledInTheToolsTheKeysAndTheMenu) {
  MakeSample(10000, 2);
  Sample().SetSelectionRange(100, 300);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(Enabled(u"Reverse"));
  EXPECT_FALSE(Enabled(u"Apply track or sample DSP FX"));
  // Copies of the data before and after the click show that a disabled button leaves the audio
  // alone as well as the undo history.
  const std::vector<float> before(Sample().ChannelData(0), Sample().ChannelData(0) + 10000);
  Click(Tool(u"Apply track or sample DSP FX"));
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(std::vector<float>(Sample().ChannelData(0), Sample().ChannelData(0) + 10000), before);

  const TMenuEntry::TEntries menu = mPage->ContextMenuEntries();
  const TPtr<TMenuEntry> process = FindMenuEntry(menu, "Process");
  ASSERT_NE(process, nullptr);
  ASSERT_NE(FindMenuEntry(process->mSubEntries, "Reverse"), nullptr);
  EXPECT_TRUE(FindMenuEntry(process->mSubEntries, "Reverse")->IsEnabled());
  for (const char16_t* name : {u"Process DSP FX"}) {
    const std::string text = SongUtf8(TString(name));
    TPtr<TMenuEntry> entry = FindMenuEntry(menu, text.c_str());
    entry = entry ? entry : FindMenuEntry(process->mSubEntries, text.c_str());
    ASSERT_NE(entry, nullptr) << SongUtf8(TString(name));
    EXPECT_FALSE(entry->IsEnabled()) << SongUtf8(TString(name));
    EXPECT_TRUE(FindSampleEditorKeyBindingAction(TString(name)) == nullptr ||
                !TSampleProcessor::IsOperationAvailable(TSampleProcessor::kProcessDeviceChain))
        << SongUtf8(TString(name)) << ": no key runs it";
  }
  for (const char* name : {"Reverse", "Copy Into New Sample", "Copy Into New Instrument"}) {
    EXPECT_NE(FindSampleEditorKeyBindingAction(TString(name)), nullptr) << name;
  }
  EXPECT_TRUE(FindMenuEntry(menu, "Copy Into New Sample")->IsEnabled());
  EXPECT_TRUE(FindMenuEntry(menu, "Copy Into New Instrument")->IsEnabled());
}

// Every control of the tools row, clicked on an editable stereo sample with a loop and a
// selection across the data's steps: each either changes what the user has (the data, the
// selection, the loop, the preferences, the undo history), opens a dialog or a menu, plays, or
// is disabled.
TEST_F(SampleEditorStripsTest, EveryToolChangesSomethingOrIsDisabled) {
  // The editor's audio clipboard, which the copies write and the pastes read.
  const TApplicationAudioClipboard audioClipboard;
  // Counts the calls that reach the engine. The count goes into the fingerprint below, so tools
  // that merely start playback also register as having done something.
  TSampleEditorCountingEngine engine;
  // Runs before every control, because the click before it may have cut, reversed or reselected
  // the sample. Each tool thus meets the same data, loop and selection.
  const auto setUp = [&] {
    MakeSample(10000, 2);
    for (int i = 0; i < 10000; ++i) {
      // MakeSample fills both channels alike, which would make swapping them invisible. Scaling
      // the second by -0.5 makes the channels differ.
      Sample().ChannelData(1)[i] = -0.5f * Sample().ChannelData(1)[i];
    }
    Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    Sample().mLoopStart = 500u;
    Sample().mLoopEnd = 5000u;
    Sample().SetSelectionRange(1000, 1300);
    // Lets the audio role work off what is pending before the first fingerprint is taken, so
    // leftovers of the setup are not counted as the tool's effect.
    PumpRole(kThreadRoleAudio);
    mSong->ClearUndoHistory();
    mFrame->RefreshLinkedValues();
  };
  // Builds a text fingerprint of what a tool may touch: data, selection, loop, undo count,
  // preferences, playback, and open windows. The test compares the text from before and after a
  // click.
  const auto seen = [&] {
    std::ostringstream text;
    for (int channel = 0; channel < Sample().ChannelCount(); ++channel) {
      double sum = 0.0;
      for (int i = 0; i < Sample().FrameCount(); ++i) {
        // Weighting by position makes the order of the frames count. Values 3 and 5 at frames 0
        // and 1 give 3*1 + 5*2 = 13, but 5*1 + 3*2 = 11 once reversed; a plain sum would be 8 both
        // times.
        sum += Sample().ChannelData(channel)[i] * double(i % 97 + 1);
      }
      text << sum << ' ';
    }
    text << Sample().FrameCount() << ' ' << Sample().mSelectionRangeStart.Value() << ' '
         << Sample().mSelectionRangeEnd.Value() << ' ' << int(Sample().mLoopMode.Value()) << ' '
         << Sample().mLoopStart.Value() << ' ' << Sample().mLoopEnd.Value() << ' ' << Sample().mLoopRelease.Value()
         << ' ' << Steps() << ' ' << TSampleEditorPrefs::Instance()->mUndoInSampleEditor.Value() << ' '
         << TPlayerPrefs::Instance()->mSampleEditorPrehearSampleSelections.Value() << ' ' << engine.mCalls.load()
         << ' ' << mPage->WaveView().IsPreviewPlaying() << ' ' << TWindow::AllWindows().size() << ' '
         << (TAdjustVolumeDialog::Instance() != nullptr);
    return text.str();
  };
  int acting = 0;
  std::vector<std::string> disabled;
  for (const TPtr<TControl>& control : Tools().Controls()) {
    setUp();
    const std::string name = SongUtf8(control->Tooltip());
    if (!control->IsEnabled()) {
      disabled.push_back(name);
      continue;
    }
    // Stopping has an effect only while something plays, so playback is started first. The
    // fingerprint is taken after that, which leaves the stop as the one change measured.
    if (name.starts_with("Stop playing")) {
      Click(Tool(u"Play the selected area."));  // something to stop
      PumpRole(kThreadRoleAudio);
    }
    const std::string before = seen();
    Click(*control);
    PumpRole(kThreadRoleAudio);
    EXPECT_NE(seen(), before) << "\"" << name << "\" is enabled and changes nothing";
    ++acting;
    CloseContextMenus();
    // Works on a copy of the window list, since destroying a window can change the list while it
    // is walked. The test's own window is skipped because it holds the page for the remaining
    // controls.
    const std::vector<TWindow*> windows = TWindow::AllWindows();
    for (TWindow* window : windows) {
      if (window != mWindow.Get() && window->HasNativeWindow()) {
        // Holds a reference so the window object outlives the destruction of its native window.
        const TPtr<TWindow> keep = window;
        window->DestroyNativeWindow();
      }
    }
    // The volume dialog is reached through its own instance, and closed here if it is still open,
    // so that the next fingerprint starts without it.
    if (TAdjustVolumeDialog* dialog = TAdjustVolumeDialog::Instance(); dialog && dialog->HasNativeWindow()) {
      dialog->DestroyNativeWindow();
    }
  }
  EXPECT_GT(acting, 15);
  // No chain render is registered in this test, so the DSP FX tool is the one control left
  // disabled. Comparing the first 28 characters takes in the name and leaves out the rest of the
  // tooltip.
  ASSERT_EQ(disabled.size(), 1u);
  EXPECT_EQ(disabled[0].substr(0, 28), "Apply track or sample DSP FX") << "its processing is not there yet";
}

// The render of a chain into the sample, as the shell fills the model's hook with it
// (tests/shell/SampleChainRenderTests.cpp renders through the player): here it doubles the
// selection, so that the tool's path from the click to one undo step shows.
class TDoublingChainRender final : public TSampleChainRenderHook {
public:
  // Registration lasts as long as the object, so a test switches the tool on by declaring one of
  // these and leaves no hook behind when it goes out of scope.
  TDoublingChainRender() { Register(this); }
  ~TDoublingChainRender() { Unregister(this); }
  bool CanRender() const override { return true; }
  void RenderDeviceChain(TKorvaneSong&, TSample& sample, int instrument) override {
    // Keeps the instrument index of each call, which lets the test check both that the render ran
    // once and which chain was asked for.
    mInstruments.push_back(instrument);
    const int first = sample.mSelectionRangeStart.Value();
    const int last = sample.mSelectionRangeEnd.Value();
    for (int channel = 0; channel < sample.ChannelCount(); ++channel) {
      float* data = sample.ChannelData(channel);
      for (int frame = first; frame < last; ++frame) {
        // Doubling can leave the 16-bit range, so the result is clamped: 20000 becomes 32767
        // rather than 40000.
        data[frame] = std::clamp(data[frame] * 2.0f, -32768.0f, 32767.0f);
      }
    }
  }
  std::vector<int> mInstruments;
};

// With a chain render the DSP FX tool runs the selection through it as one undo step.
TEST_F(SampleEditorStripsTest, TheDspFxToolRendersTheSelectionThroughTheChainRenderAsOneUndoStep) {
  MakeSample(10000, 2);
  Sample().SetSelectionRange(1000, 1300);
  const std::vector<std::vector<float>> before = {{Sample().ChannelData(0), Sample().ChannelData(0) + 10000},
                                                  {Sample().ChannelData(1), Sample().ChannelData(1) + 10000}};
  ASSERT_FALSE(Enabled(u"Apply track or sample DSP FX")) << "no render, no tool";
  TDoublingChainRender render;
  // Nothing is refreshed between the two checks, so the enabled state follows the registered hook
  // directly.
  ASSERT_TRUE(Enabled(u"Apply track or sample DSP FX"));
  Click(Tool(u"Apply track or sample DSP FX"));

  EXPECT_EQ(render.mInstruments, std::vector<int>{mSong->mSelectedInstrumentIndex.Value()});
  EXPECT_EQ(Steps(), 1);
  for (int channel = 0; channel < 2; ++channel) {
    // Frames on both sides of each edge: 1000 and 1299 are the first and last inside, 999 and 1300
    // must stay as they were. Frame 1000 holds 20028, so it also exercises the clamp, while 1150
    // goes plainly from 11852 to 23704.
    for (int frame : {999, 1000, 1150, 1299, 1300}) {
      const float old = before[size_t(channel)][size_t(frame)];
      const bool inside = frame >= 1000 && frame < 1300;
      EXPECT_EQ(Sample().ChannelData(channel)[frame], inside ? std::clamp(old * 2.0f, -32768.0f, 32767.0f) : old)
          << channel << " " << frame;
    }
  }
  // A single undo has to bring back every frame of both channels exactly, not just those in the
  // selection.
  mSong->Undo();
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(std::vector<float>(Sample().ChannelData(channel), Sample().ChannelData(channel) + 10000),
              before[size_t(channel)]);
  }
}

TEST_F(SampleEditorStripsTest, ReverseButtonIsOneUndoStepAndHeldSmoothRepeats) {
  MakeSample(10000, 1);
  Sample().SetSelectionRange(100, 200);
  const float first = Sample().ChannelData(0)[100];
  // The range 100 to 200 excludes its end, so frame 199 is the one that trades places with frame
  // 100.
  const float last = Sample().ChannelData(0)[199];
  Click(Tool(u"Reverse"));
  EXPECT_EQ(Sample().ChannelData(0)[100], last);
  EXPECT_EQ(Sample().ChannelData(0)[199], first);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Reverse Sample");
  mSong->Undo();
  EXPECT_EQ(Sample().ChannelData(0)[100], first);
  EXPECT_EQ(Sample().ChannelData(0)[199], last);

  mSong->ClearUndoHistory();
  TControl& smooth = Tool(u"Smooth");
  // The mouse is driven by hand from here on, without Click, so the refresh that Click would do is
  // done here.
  mFrame->RefreshLinkedValues();
  const TRectT<int> rect = smooth.AbsoluteRect();
  const int x = rect.mX + rect.mWidth / 2;
  const int y = rect.mY + rect.mHeight / 2;
  const float before = Sample().ChannelData(0)[150];
  mMouse->Press(x, y);
  std::vector<float> values;
  for (int repeat = 0; repeat < 3; ++repeat) {
    TFakeStopwatchClock::sMilliseconds += 10000;
    // An auto-repeat arrives as a left-up event whose flags say that it is a repeat and that the
    // button is still held. Each one fires the button's action without ending the press.
    mMouse->Send(x, y, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
    values.push_back(Sample().ChannelData(0)[150]);
  }
  TFakeStopwatchClock::sMilliseconds += 10000;
  mMouse->Release(x, y);
  EXPECT_NE(values[0], before);
  EXPECT_NE(values[1], values[0]) << "each repeat smooths again";
  EXPECT_NE(values[2], values[1]);
  EXPECT_EQ(Steps(), 4) << "three repeats and the release, one step each";

  // Reverse does not repeat while held.
  mSong->ClearUndoHistory();
  const TRectT<int> reverse = Tool(u"Reverse").AbsoluteRect();
  mMouse->Press(reverse.mX + 5, reverse.mY + 5);
  mMouse->Send(reverse.mX + 5, reverse.mY + 5, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
  // The same repeat event leaves Reverse idle; otherwise holding the button would flip the
  // selection back and forth. Its one step comes with the release.
  EXPECT_EQ(Steps(), 0);
  mMouse->Release(reverse.mX + 5, reverse.mY + 5);
  EXPECT_EQ(Steps(), 1);
}

TEST_F(SampleEditorStripsTest, ForwardOnASampleWithoutLoopLoopsItWholeAndTheGapsNarrowFirst) {
  MakeSample(5000, 1);
  // A loop range of 0..0, as an old file may hold it.
  Sample().mLoopStart = 0u;
  Sample().mLoopEnd = 0u;
  ASSERT_EQ(Sample().mLoopEnd.Value(), 0u);
  Tools().SetLoopMode(TAudioTypes::kLoopModeForward);
  EXPECT_EQ(Sample().mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(Sample().mLoopStart.Value(), 0u);
  // An empty loop range cannot be played as a loop, so switching a mode on stretches it over the
  // whole sample, here 0 to 5000.
  EXPECT_EQ(Sample().mLoopEnd.Value(), 5000u);
  mFrame->RefreshLinkedValues();
  EXPECT_TRUE(Enabled(u"When enabled and a loop is set"));
  EXPECT_EQ(Tools().LoopModeChooser()->CurrentValue(), 1);

  Tools().SetSize(4000, 18);
  EXPECT_EQ(Tools().Spacing(), 8);
  // The width the row needs with full gaps of 8. One pixel less no longer fits, so the gaps drop
  // to 6 and the row becomes narrow enough again.
  const int wide = Tools().Rack().Width();
  Tools().SetSize(wide - 1, 18);
  EXPECT_EQ(Tools().Spacing(), 6);
  EXPECT_LE(Tools().Rack().Width(), wide - 1);
  Tools().SetSize(100, 18);
  EXPECT_EQ(Tools().Spacing(), 2) << "never below 2";
}

TEST_F(SampleEditorStripsTest, ControlBarNameLineAndEnableRules) {
  // With no data the bar offers ways to get some: recording, drawing and a button that reads
  // Create. Slicing needs existing data and is off.
  EXPECT_EQ(SongUtf8(Bar().FormatText()), "");
  EXPECT_TRUE(Bar().RecordSwitch().IsEnabled());
  EXPECT_TRUE(Bar().DrawSwitch().IsEnabled());
  EXPECT_TRUE(Bar().AdjustButton().IsEnabled());
  EXPECT_EQ(SongUtf8(Bar().AdjustButton().Text()), "Create");
  EXPECT_FALSE(Bar().SliceSwitch().IsEnabled());
  // The record switch can be mapped to MIDI under two targets, one that toggles the recorder and
  // one that sets its state.
  const auto* frame = dynamic_cast<const TMidiMappingFrame*>(Bar().RecordSwitch().MappingFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(SongUtf8(frame->TargetName()), "GUI:Dialogs:Show Sample Recorder [Toggle]");
  EXPECT_EQ(SongUtf8(frame->AlternativeName()), "GUI:Dialogs:Show Sample Recorder [Set]");

  MakeSample(1000, 1);
  Sample().mName = TString(u"Kick");
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(SongUtf8(Bar().AdjustButton().Text()), "Adjust");
  EXPECT_EQ(SongUtf8(Bar().FormatText()), "Kick [44100Hz 16Bit Mono]");
  EXPECT_TRUE(Bar().SliceSwitch().IsEnabled());

  Sample().mName = TString(u"/home/user/samples/drums/acoustic/kits/very/long/folder/names/Kick.wav");
  Bar().FormatTextView().SetSize(260, 18);
  const std::string shortened = SongUtf8(Bar().FormatText());
  // Searching backwards from position 0 can match at the very start and nowhere else, so this
  // checks for a prefix. The path loses its front while the file name and format survive.
  EXPECT_EQ(shortened.rfind(".../", 0), 0u) << shortened;
  EXPECT_NE(shortened.find("Kick.wav [44100Hz 16Bit Mono]"), std::string::npos) << shortened;
  // The full line would be 70 characters of path plus 21 of format, 91 in all, so staying under 80
  // proves that text was really dropped.
  EXPECT_LT(shortened.size(), 80u);

  mSong->BeginManeuver(mSong.Get());
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(500), true);
  mSong->EndManeuver();
  mSong->SelectSample(1);
  ASSERT_TRUE(Sample().IsAlias());
  // An alias borrows its data from the sliced sample, so recording, drawing and adjusting are
  // closed to it.
  EXPECT_FALSE(Bar().RecordSwitch().IsEnabled());
  EXPECT_FALSE(Bar().DrawSwitch().IsEnabled());
  EXPECT_FALSE(Bar().AdjustButton().IsEnabled());
}

TEST_F(SampleEditorStripsTest, SliceAndDrawToolsExcludeEachOtherAndSnapModeNeedsSnapping) {
  MakeSample(1000, 1);
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  // The draw tool's state lives in the preferences and the slice tool's in the page, so the
  // exclusion has to work across the two. Both directions are clicked.
  prefs.mDrawToolEnabled = true;
  Click(Bar().SliceSwitch());
  EXPECT_TRUE(mPage->SliceToolEnabled());
  EXPECT_FALSE(prefs.mDrawToolEnabled.Value()) << "slice on turns draw off";
  Click(Bar().DrawSwitch());
  EXPECT_TRUE(prefs.mDrawToolEnabled.Value());
  EXPECT_FALSE(mPage->SliceToolEnabled()) << "and back";

  prefs.mSnappingEnabled = false;
  EXPECT_FALSE(Bar().SnapModeChooser().IsEnabled());
  Click(Bar().SnapSwitch());
  EXPECT_TRUE(prefs.mSnappingEnabled.Value());
  EXPECT_TRUE(Bar().SnapModeChooser().IsEnabled());
}

TEST_F(SampleEditorStripsTest, ButtonsCarryTheirKeyBindingsAndTheRenderOptionsSwitchTheDspPicture) {
  for (const char16_t* name : {u"Reverse", u"Smooth", u"Trim", u"Play Selection", u"Detect Beats"}) {
    EXPECT_NE(FindSampleEditorKeyBindingAction(TString(name)), nullptr) << SongUtf8(TString(name));
    // Keys, buttons and the page must resolve to the same command object, so that a key press and
    // a click cannot drift apart.
    EXPECT_EQ(FindSampleEditorKeyBindingAction(TString(name)), FindSampleEditorCommand(TString(name)))
        << "the key runs the page's command";
  }
  EXPECT_TRUE(Tool(u"Reverse").mKeyBindingAction == TKeyBindingAction(FindSampleEditorCommand(TString(u"Reverse"))));
  EXPECT_TRUE(Bar().DetectButton().mKeyBindingAction ==
              TKeyBindingAction(FindSampleEditorCommand(TString(u"Detect Beats"))));
  EXPECT_FALSE(Bar().SnapSwitch().mKeyBindingAction.IsEmpty()) << "the hint names \"Toggle Snapping\"";
  // An unknown name yields null instead of some default command.
  EXPECT_EQ(FindSampleEditorKeyBindingAction(TString(u"Render Everything")), nullptr);

  // The song has tracks: the picture follows the render preference.
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  prefs.mRenderSampleFxUseTrackDsps = true;
  // The picture is looked up from the preference at the time of the call, which is why it is read
  // once for each setting.
  TBitmap* const tracks = Tools().DspFxButton()->RaisedBitmap();
  prefs.mRenderSampleFxUseTrackDsps = false;
  TBitmap* const sample = Tools().DspFxButton()->RaisedBitmap();
  ASSERT_NE(tracks, nullptr);
  ASSERT_NE(sample, nullptr);
  EXPECT_NE(tracks, sample);

  // The option button opens the render menu; choosing an entry sets the preference.
  ASSERT_NE(Tools().RenderOptionsButton(), nullptr);
  MakeSample(1000, 1);
  Click(*Tools().RenderOptionsButton());
  EXPECT_EQ(OpenContextMenuCount(), 1);
  CloseContextMenus();
  TMenuEntry::TEntries entries = Tools().RenderOptionsMenuEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(SongUtf8(entries[0]->mName), "Render Track DSP chain");
  // The preference was last set to false above, so the second entry carries the check mark until
  // the first is invoked.
  EXPECT_FALSE(entries[0]->IsChecked());
  EXPECT_TRUE(entries[1]->IsChecked());
  entries[0]->Invoke();
  EXPECT_TRUE(prefs.mRenderSampleFxUseTrackDsps.Value());
  // Compares pointers: the button must return to the very bitmap it showed earlier for track DSPs.
  EXPECT_EQ(Tools().DspFxButton()->RaisedBitmap(), tracks);
  TPlayerPrefs& player = *TPlayerPrefs::Instance();
  entries = Tools().PrehearOptionsMenuEntries();
  EXPECT_TRUE(entries[0]->IsChecked()) << "on the master by default";
  entries[1]->Invoke();
  EXPECT_FALSE(player.mSampleEditorPrehearSampleFilesOnMaster.Value());
  // The entries are built again after the choice, so the check mark comes from the changed
  // preference.
  EXPECT_TRUE(Tools().PrehearOptionsMenuEntries()[1]->IsChecked());
  EXPECT_NE(SongUtf8(Tool(u"Apply track or sample DSP FX").Tooltip()).find("See option on the right."), std::string::npos);
}

}  // namespace
