// The sample navigator's panels: the sample properties controls write into every selected
// sample (also when the shown value is chosen again), their enable rules, the two warnings, the
// choosers that create and assign sets; the navigator's header and name row by the selection,
// the preview following the song, and the auto-select indicator on the fake clock.

#include "base/desktop/MessageBoxes.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/phrase/SampleModulationSet.h"
#include "model/song/GlobalSongData.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/views/instrument/SampleNavigatorTestSupport.h"
#include "views/instrument/SamplePropertiesView.h"
#include "views/sample_editor/SamplePreviewView.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Stands in for the audio engine with fixed timing: 120 beats per minute at 4 lines per beat make
// 44100 * 60 / 480 = 5512.5 samples per line. The beat sync tooltip's tempo of 120 comes from
// here.
bool NavigatorViewTiming(double& samplesPerLine, int& sampleRate, float& tempo) {
  samplesPerLine = 44100.0 * 60.0 / (120.0 * 4.0);
  sampleRate = 44100;
  tempo = 120.0f;
  return true;
}

// Adds fixed engine timing and a recorder for message boxes to the list fixture, so panel actions
// that warn can run unattended and be checked by caption.
class SampleNavigatorViewTest : public SampleNavigatorListViewTest {
protected:
  void SetUp() override {
    SampleNavigatorListViewTest::SetUp();
    TSamplePropertiesView::SetEngineTimingQuery(&NavigatorViewTiming);
    // The handler answers "OK" at once, so no box waits for a user. It captures the fixture, which
    // is why TearDown must remove it before the fixture is destroyed.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mBoxes.push_back(Utf8(caption));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(nullptr);
    TSamplePropertiesView::SetEngineTimingQuery(nullptr);
    SampleNavigatorListViewTest::TearDown();
  }
  TSamplePropertiesView& Panel() const { return *mNavigator->PropertiesView(); }
  TSample& Sample(int index) const { return *Generator().GetSample(index); }
  // Rows 0 to count - 1 selected by clicks, the last one current.
  void SelectRows(int count) {
    // The plain click starts a new selection and the control clicks extend it. SelectRows(2)
    // therefore leaves samples 0 and 1 selected with sample 1 current, the one the panel shows.
    ClickRow(0);
    for (int row = 1; row < count; ++row) {
      ClickRow(row, kMouseControl);
    }
    // Brings the controls up to date with the new current sample before a test reads or drives
    // them.
    mFrame->RefreshLinkedValues();
  }
  // The text typed into the box and confirmed, inside one step as a key event makes it.
  template <class T>
  void Type(TValueBox<T>& box, const char16_t* text) {
    // The begin and end calls bracket the whole edit, so writes to several samples undo together.
    // The helper returns void because ASSERT_NE needs that.
    mSong->BeginManeuver(nullptr);
    box.Dragger()->StartTyping(2, 2, 0);
    ASSERT_NE(box.Dragger()->Editor(), nullptr);
    box.Dragger()->Editor()->SetText(TString(text));
    box.Dragger()->Editor()->EndEditing();
    mSong->EndManeuver();
  }
  template <class T>
  std::string Shown(TValueBox<T>& box) const {
    // Uses the box's own converter and range, so the text matches the box's formatting, such as
    // "0.000 dB" for a volume of 1.0.
    return Utf8(box.ValueConverter()->ValueToString(box.CurrentValue(), box.Range()));
  }
  // The fake clock moves on by whole timer periods; the navigator's timer runs each time.
  static void Step(int periods) {
    // Advances one period per call instead of one large jump, so the timer gets a chance to run at
    // each intermediate time.
    for (int tick = 0; tick < periods; ++tick) {
      TickGuiTimers(TSampleNavigatorView::kTimerMs);
    }
  }

  // Captions in the order the boxes appeared. Tests clear it between actions to see what a single
  // action raised.
  std::vector<std::string> mBoxes;
};

// The selected samples differ, 1.0 against 0.5, while the box shows only the current sample's 0
// dB. Typing 0 dB changes nothing for sample 0, yet it must still be written, or sample 1 would
// keep 0.5.
TEST_F(SampleNavigatorViewTest, RetypingTheShownVolumeMakesEverySelectedSampleEqualInOneStep) {
  FillSamples(2);
  Sample(1).mVolume.SetValue(0.5f);
  mSong->ClearUndoHistory();
  // Row 0 is clicked last so that sample 0, with the unchanged volume, becomes the current one.
  ClickRow(1);
  ClickRow(0, kMouseControl);
  mFrame->RefreshLinkedValues();
  ASSERT_EQ(Panel().CurrentSample(), &Sample(0));
  EXPECT_EQ(Shown(*Panel().VolumeBox()), "0.000 dB");
  Type(*Panel().VolumeBox(), u"0 dB");
  EXPECT_FLOAT_EQ(Sample(0).mVolume.Value(), 1.0f);
  EXPECT_FLOAT_EQ(Sample(1).mVolume.Value(), 1.0f);
  EXPECT_EQ(UndoSteps(), 1);
  // One undo has to bring the old 0.5 back, which shows that the write was recorded for the sample
  // that is not current too.
  mSong->Undo();
  EXPECT_FLOAT_EQ(Sample(1).mVolume.Value(), 0.5f);

  // A new value goes to both as well.
  Type(*Panel().TransposeBox(), u"-12");
  EXPECT_EQ(Sample(0).mTranspose.Value(), -12);
  EXPECT_EQ(Sample(1).mTranspose.Value(), -12);
}

TEST_F(SampleNavigatorViewTest, ControlsFollowTheCurrentSampleAndTheirEnableRules) {
  FillSamples(0);
  mFrame->RefreshLinkedValues();
  // Without a sample there is nothing to edit, so the sample controls are disabled. The panel
  // toggle belongs to the panel itself and stays usable.
  EXPECT_FALSE(Panel().VolumeBox()->IsEnabled());
  EXPECT_FALSE(Panel().ModulationSetChooser()->IsEnabled());
  EXPECT_TRUE(Panel().PanelToggle()->IsEnabled());
  EXPECT_EQ(Panel().ModulationSetChooser()->CurrentValue(), 0);

  FillSamples(1);
  // The list has to pick up the new sample before its row can be clicked.
  List().RebuildRows();
  SelectRows(1);
  TSample& sample = Sample(0);
  // The rows isolate one rule each. Transpose and finetune are locked only by active beat sync in
  // mode 0; the mode chooser needs beat sync on; one-shot disables both loop controls; loop
  // release also needs a loop mode other than 0. In the last row the loop mode is 1, yet one-shot
  // still turns both loop controls off.
  const struct {
    bool mBeatSync;
    int mMode;
    bool mOneShot;
    int mLoop;
    bool mPitch;
    bool mModeChooser;
    bool mLoopMode;
    bool mLoopRelease;
  } cases[] = {
      {false, 0, false, 0, true, false, true, false},
      {true, 0, false, 1, false, true, true, true},
      {true, 1, false, 1, true, true, true, true},
      {true, 2, true, 1, true, true, false, false},
  };
  for (const auto& entry : cases) {
    // Gives each row its own number in failure messages: 0, 1, 11 and 21.
    SCOPED_TRACE(entry.mMode * 10 + entry.mLoop);
    sample.mBeatSyncIsActive.SetValue(entry.mBeatSync);
    sample.mBeatSyncMode.SetValue(entry.mMode);
    sample.mOneShotTrigger.SetValue(entry.mOneShot);
    sample.mLoopMode.SetValue(entry.mLoop);
    // The values were set on the model with no refresh in between, so the enabled states must
    // follow them directly.
    EXPECT_EQ(Panel().TransposeBox()->IsEnabled(), entry.mPitch);
    EXPECT_EQ(Panel().FinetuneBox()->IsEnabled(), entry.mPitch);
    EXPECT_EQ(Panel().BeatSyncModeChooser()->IsEnabled(), entry.mModeChooser);
    EXPECT_EQ(Panel().LoopModeChooser()->IsEnabled(), entry.mLoopMode);
    EXPECT_EQ(Panel().LoopReleaseSwitch()->IsEnabled(), entry.mLoopRelease);
  }

  // Autoseek by the song's playback engine version.
  const struct {
    int mVersion;
    bool mEnabled;
    const char* mTooltipStart;
  } versions[] = {{2, false, "Autoseek is disabled"}, {3, false, "If enabled"}, {4, true, "If enabled"}};
  for (const auto& entry : versions) {
    // Version 3 separates the two effects: the switch is still disabled there, but its tooltip is
    // already the ordinary one.
    mSong->GlobalSongData().mPlaybackEngineVersion.SetValue(entry.mVersion);
    EXPECT_EQ(Panel().AutoseekSwitch()->IsEnabled(), entry.mEnabled) << entry.mVersion;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(Utf8(Panel().AutoseekSwitch()->Tooltip()).rfind(entry.mTooltipStart, 0), 0u) << entry.mVersion;
  }

  // "Group A" is stored as 9.
  Panel().MuteGroupChooser()->Choose(10, 0);
  EXPECT_EQ(Utf8(Panel().MuteGroupChooser()->Entries()[10]), "Group A");
  // The chooser's position runs one ahead of the stored index, so position 10 writes 9.
  EXPECT_EQ(sample.mMuteGroupIndex.Value(), 9);
}

TEST_F(SampleNavigatorViewTest, ANeverLoopedSampleSetToForwardLoopsAsAWhole) {
  FillSamples(2);
  // Sample 0 has 1000 frames and no loop points set by the test, so its loop end must become 1000.
  // Sample 1 has a loop from 100 to 200 inside its 500 frames, which the same action must leave
  // alone.
  Sample(0).CreateSampleBuffer(1000, 1, 16, 44100);
  Sample(1).CreateSampleBuffer(500, 1, 16, 44100);
  Sample(1).mLoopStart.SetValue(100);
  Sample(1).mLoopEnd.SetValue(200);
  mSong->ClearUndoHistory();
  SelectRows(2);
  // One choice is applied to both selected samples, but the loop end is decided for each
  // separately.
  Panel().LoopModeChooser()->Choose(1, 0);
  EXPECT_EQ(Sample(0).mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(Sample(0).mLoopEnd.Value(), 1000u);
  EXPECT_EQ(Sample(1).mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(Sample(1).mLoopEnd.Value(), 200u) << "a loop that was set stays";
}

TEST_F(SampleNavigatorViewTest, CreateAndAssignNewMakesSetOneForEverySampleOnlyFromTheList) {
  FillSamples(3);
  SelectRows(2);
  TPopUpMenu& chooser = *Panel().ModulationSetChooser();
  ASSERT_EQ(Generator().GetModulationSetCount(), 0);
  // With no sets the chooser holds just "None" and the create entry, so a single step lands on the
  // create entry.
  ASSERT_EQ(chooser.EntryCount(), 2);
  EXPECT_EQ(Utf8(chooser.Entries().back()), "Create and assign new...");

  // Stepping onto it creates nothing.
  chooser.StepNext(0);
  EXPECT_EQ(Generator().GetModulationSetCount(), 0);

  // Opening the list first is what distinguishes a deliberate choice from stepping, and only the
  // deliberate choice may create a set.
  chooser.Open();
  chooser.Choose(chooser.EntryCount() - 1, 0);
  ASSERT_EQ(Generator().GetModulationSetCount(), 1);
  for (int index = 0; index < 3; ++index) {
    // Sample 2 is not selected, but the very first set is still given to it.
    EXPECT_EQ(Sample(index).mModulationSetIndex.Value(), 0) << "every sample, selected or not";
  }
  // Creating a set also takes the user to the page where it is edited.
  EXPECT_EQ(mGeneratorView->CurrentPageIndex(), TSampleGeneratorView::kModulationPage);
  // Position 0 is "None", so set index 0 appears at position 1 and is labelled from 01.
  EXPECT_EQ(Utf8(chooser.Entries()[1]), "01: Set 01");

  // With a set present a new one goes to the selected samples only.
  chooser.CloseList();
  chooser.Open();
  // The count is read again because the first set pushed the create entry from position 1 to 2; a
  // remembered position would pick that set instead.
  chooser.Choose(chooser.EntryCount() - 1, 0);
  ASSERT_EQ(Generator().GetModulationSetCount(), 2);
  EXPECT_EQ(Sample(0).mModulationSetIndex.Value(), 1);
  EXPECT_EQ(Sample(1).mModulationSetIndex.Value(), 1);
  // Sample 2 keeps the first set, since the rule for unselected samples applies only when no set
  // existed before.
  EXPECT_EQ(Sample(2).mModulationSetIndex.Value(), 0);
  chooser.CloseList();

  // "None" unassigns the selected samples.
  chooser.Choose(0, 0);
  // "None" at position 0 is stored as -1, again one less than the position.
  EXPECT_EQ(Sample(0).mModulationSetIndex.Value(), -1);
  EXPECT_EQ(Sample(2).mModulationSetIndex.Value(), 0);
}

TEST_F(SampleNavigatorViewTest, EachWarningShowsOncePerAction) {
  FillSamples(2);
  Generator().InsertModulationSet(0);
  // A device at target 2 and a sample whose new note action is None prepare one warning each, so a
  // single click on autoseek can raise both.
  Generator().ModulationSets().At(0)->InsertDeviceAtTarget(new TSampleOperandModulationDevice(), 2);
  ASSERT_EQ(Generator().ModulationSets().At(0)->CountDevicesOfTarget(2), 1);
  Sample(1).mNewNoteAction.SetValue(TInstrumentTypes::kSampleNewNoteActionNone);
  mSong->ClearUndoHistory();
  // Both samples are selected, so a warning raised per sample would show up as a repeated caption.
  SelectRows(2);
  TSwitchButton<bool>& autoseek = *Panel().AutoseekSwitch();
  ASSERT_TRUE(autoseek.IsEnabled());
  Click(*autoseek.OnButton());
  EXPECT_TRUE(Sample(0).mAutoSeek.Value());
  EXPECT_TRUE(Sample(1).mAutoSeek.Value());
  // Comparing the whole vector checks the order of the boxes as well as their number.
  EXPECT_EQ(mBoxes, (std::vector<std::string>{"Pitch envelope disabled", "Autoseek & NNA Continue"}));

  // "Continue" for both: one box however many samples qualify.
  mBoxes.clear();
  // Position 2 writes the action None. Both samples now have autoseek on with that action, and the
  // pitch warning does not return because autoseek itself was not changed.
  Panel().NewNoteActionChooser()->Choose(2, 0);
  EXPECT_EQ(Sample(0).mNewNoteAction.Value(), TInstrumentTypes::kSampleNewNoteActionNone);
  EXPECT_EQ(mBoxes, (std::vector<std::string>{"Autoseek & NNA Continue"}));

  // Switching autoseek off warns of nothing.
  mBoxes.clear();
  // The second click on the same button turns autoseek off again.
  Click(*autoseek.OnButton());
  EXPECT_FALSE(Sample(1).mAutoSeek.Value());
  EXPECT_TRUE(mBoxes.empty());
  mBoxes.clear();
  Panel().NewNoteActionChooser()->Choose(0, 0);
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(SampleNavigatorViewTest, CollapsingThePanelNotifiesTwiceAndKeepsTheChoosers) {
  TNavigatorNotificationCounter toggled;
  // The counts are read right after the click, so the counter has to be notified directly.
  Panel().PanelToggledObservable().AddNotifier(&toggled, &TNavigatorNotificationCounter::OnNotified,
                                               TObservable::kDeliverDirect);
  const int expanded = Panel().Height();
  Click(*Panel().PanelToggle()->OnButton());
  EXPECT_FALSE(TInstrumentEditorPrefs::Instance()->mSamplePropertiesExpanded.Value());
  EXPECT_FALSE(Panel().IsPanelShown());
  // One completed pair: a will-change that raises the depth to 1, then a did-change that lowers it
  // and counts.
  EXPECT_EQ(toggled.mCount, 1);
  EXPECT_EQ(toggled.mMaxDepth, 1) << "code 2, then code 3";
  EXPECT_LT(Panel().Height(), expanded);
  EXPECT_TRUE(Panel().ModulationSetChooser()->IsVisibleInTree());
  // The counter is a local object, so it must be detached before the test returns.
  Panel().PanelToggledObservable().RemoveNotifier(&toggled, &TNavigatorNotificationCounter::OnNotified);
  // The panel follows the preference as well as its button, so setting the value alone must open
  // it again.
  TInstrumentEditorPrefs::Instance()->mSamplePropertiesExpanded.SetValue(true);
  EXPECT_TRUE(Panel().IsPanelShown());
}

TEST_F(SampleNavigatorViewTest, BeatSyncAsPitchWritesTransposeAndFinetuneAndExplainsItself) {
  FillSamples(2);
  // Only sample 1 gets a buffer. Its 44100 frames equal 8 lines of 5512.5 samples, so the sample
  // lasts exactly as long as its sync length.
  Sample(1).CreateSampleBuffer(44100, 1, 16, 44100);
  Sample(1).mBeatSyncLines.SetValue(8);
  mSong->ClearUndoHistory();
  SelectRows(2);
  int transpose = 0;
  int finetune = 0;
  // The model supplies the expected pair, so the test checks where the panel writes it and how the
  // tooltip words it, not the conversion itself.
  ASSERT_TRUE(Sample(1).BeatSyncToTranspose(44100 * 60 / (120 * 4), 44100, transpose, finetune));
  Click(*Panel().BeatSyncPitchButton());
  // Sample 0 has no buffer to compute from; it receives the values worked out for the current
  // sample.
  EXPECT_EQ(Sample(0).mTranspose.Value(), transpose);
  EXPECT_EQ(Sample(0).mFinetune.Value(), finetune);
  EXPECT_EQ(Sample(1).mTranspose.Value(), transpose);
  const std::string tooltip = Utf8(Panel().BeatSyncButtonTooltip());
  // Searches for the sentence inside the tooltip, so other text may surround it.
  EXPECT_NE(tooltip.find("Current values for Sync '8' at Note 'C-4', Tempo '120':\nTranspose: '" +
                         std::to_string(transpose) + "', Finetune: '" + std::to_string(finetune) + "'"),
            std::string::npos)
      << tooltip;
  EXPECT_EQ(Utf8(FormatWithFourStrings(TString(u"%s-%s-%s-%s"), TString(u"a"), TString(u"b"), TString(u"c"),
                                       TString(u"d"))),
            "a-b-c-d");
  // With fewer placeholders than arguments, the surplus arguments are dropped.
  EXPECT_EQ(Utf8(FormatWithFourStrings(TString(u"%s"), TString(u"a"), TString(u"b"), TString(u"c"), TString(u"d"))),
            "a");
}

TEST_F(SampleNavigatorViewTest, ThePreviewDrawsADenseSineAsASolidBandInEveryColumn) {
  FillSamples(2);
  TSample& sine = Sample(1);
  sine.CreateSampleBuffer(44100, 1, 16, 44100);
  float* data = sine.ChannelData(0);
  for (int frame = 0; frame < 44100; ++frame) {
    // A cycle lasts 100 frames, so 44100 frames hold 441 cycles. Drawn 200 columns wide, each
    // column would cover about 220 frames and so contain both a full peak and a full trough.
    data[frame] = float(30000.0 * std::sin(2.0 * std::numbers::pi * frame / 100.0));
  }
  // The samples were written straight into the channel, so the overview has to be rebuilt before
  // the preview is drawn.
  sine.RebuildOverview();
  List().RebuildRows();
  ClickRow(1);
  TSamplePreviewView& preview = *mNavigator->PreviewView();
  ASSERT_EQ(preview.Sample(), &sine);
  ASSERT_TRUE(preview.EmptyStateText().IsEmpty());
  const TRectT<int> rect = preview.AbsoluteRect();
  // The minimum size guards the pixel checks: on a tiny preview the scanned rows would shrink to
  // almost nothing and prove little.
  ASSERT_GT(rect.mWidth, 20);
  ASSERT_GT(rect.mHeight, 20);
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*canvas);
  // Some 200 cycles per column at any width: each column spans the wave's whole height without
  // a gap, from the peak above the centre line to the trough below it.
  const TColor wave = TSkinColors::Instance()->mMain_Font.Value();
  const int centre = rect.mY + rect.mHeight / 2 - 1;
  // Scales the peak to rows using an even height. For a height of 61 the scale is 65536 / 60,
  // about 1092 per row, and 30000 reaches 27 rows from the centre.
  const int reach = int(30000.0 / (65536.0 / double(rect.mHeight / 2 * 2)));
  for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
    SCOPED_TRACE(x - rect.mX);
    // Stops one row short of the reach at both ends, which leaves room for rounding at the peak
    // and the trough.
    for (int y = centre - reach + 1; y <= centre + reach - 1; ++y) {
      // A fatal check ends the test at the first wrong pixel instead of reporting every later one.
      ASSERT_EQ(PixelAt(*canvas, x, y), wave) << "row " << y - centre;
    }
    // Checks two rows beyond the reach, so a column simply filled from top to bottom would fail.
    EXPECT_NE(PixelAt(*canvas, x, centre - reach - 2), wave) << "nothing above the peak";
  }
}

TEST_F(SampleNavigatorViewTest, HeaderAndNameRowFollowTheSelection) {
  FillSamples(0);
  List().RebuildRows();
  mFrame->RefreshLinkedValues();
  EXPECT_FALSE(mNavigator->DeleteButton()->IsEnabled());
  EXPECT_TRUE(mNavigator->InsertButton()->IsEnabled());
  EXPECT_FALSE(mNavigator->PlayButton()->IsEnabled());
  EXPECT_FALSE(mNavigator->SampleEditorButton()->IsEnabled());
  EXPECT_EQ(Utf8(mNavigator->SelectedSampleText()), "");
  // This text is for no selection at all; further down, a selected sample without audio shows "No
  // sample loaded" instead.
  EXPECT_EQ(Utf8(mNavigator->PreviewView()->EmptyStateText()), "No sample selected");

  // The plus button inserts a sample, as one step.
  Click(*mNavigator->InsertButton());
  EXPECT_EQ(Generator().GetSampleCount(), 1);
  // FillSamples must leave no steps behind for this to hold, as the single step counted is the
  // insertion.
  EXPECT_EQ(UndoSteps(), 1);

  FillSamples(2);
  Generator().GetSample(1)->mName.SetValue(TString(u"Hat"));
  List().RebuildRows();
  ClickRow(1);
  EXPECT_EQ(Utf8(mNavigator->SelectedSampleText()), "Hat");
  EXPECT_TRUE(mNavigator->PlayButton()->IsEnabled());
  EXPECT_EQ(mNavigator->PreviewView()->Sample(), &Sample(1)) << "the preview follows the song";
  EXPECT_EQ(Utf8(mNavigator->PreviewView()->EmptyStateText()), "No sample loaded");
  // Adding row 0 to the selection replaces the name with a placeholder, although one sample is
  // still current.
  ClickRow(0, kMouseControl);
  EXPECT_EQ(Utf8(mNavigator->SelectedSampleText()), "<Multiple samples>");

  // The song's selection reaches the preview without the list.
  mSong->SelectSample(1);
  EXPECT_EQ(mNavigator->PreviewView()->Sample(), &Sample(1));

  // A sliced instrument: no plus; minus only for the master.
  Slice();
  // Row 0 is the master and the slices follow, so the rows must be rebuilt before they are
  // clicked.
  List().RebuildRows();
  ClickRow(0);
  EXPECT_FALSE(mNavigator->InsertButton()->IsEnabled());
  EXPECT_TRUE(mNavigator->DeleteButton()->IsEnabled());
  ClickRow(1);
  // Row 1 is a slice, which cannot be deleted on its own here.
  EXPECT_FALSE(mNavigator->DeleteButton()->IsEnabled());
}

TEST_F(SampleNavigatorViewTest, TheAutoSelectIndicatorStaysLitUntilJustOverAHundredMillisecondsAfterTheLastNote) {
  MakeZones({{0, 119}});
  // The dispatcher measures from its first frame on the fake clock; the timer starts after it.
  TickGuiTimers(0);
  // Restarting the timer makes its periods count from the frame just ticked, not from when the
  // view was built.
  mNavigator->StopTimer();
  mNavigator->StartTimer(TSampleNavigatorView::kTimerMs);
  // Three notes 50 ms apart, the timer ticking every 20 ms in between.
  std::vector<bool> lit;
  for (int note = 0; note < 3; ++note) {
    // Notes 48, 49 and 50 all lie in the only zone, 0 to 119, so each one triggers the auto-select
    // of sample 0.
    List().OnNotePlayed(0, 48 + note, 100, true);
    for (int tick = 0; tick < 2; ++tick) {
      Step(1);
      // Sampled after both ticks of each note, giving the six entries compared below.
      lit.push_back(mNavigator->IsAutoSelectActive());
    }
    TickGuiTimers(10);
  }
  // A note that arrives while the indicator is lit still counts as a flash of its own and restarts
  // the wait.
  EXPECT_EQ(mNavigator->AutoSelectFlashCount(), 3);
  EXPECT_EQ(lit, std::vector<bool>(6, true));
  // After the third note the indicator stays lit while at most 100 ms passed, and the first
  // tick past that puts it out.
  for (int tick = 0; tick < 10; ++tick) {
    // The loop above ends 50 ms after the last note, so these steps move the clock to 70, 90 and
    // 110 ms. Ten steps leave ample time for the indicator to go out.
    Step(1);
    const float elapsed = mNavigator->MillisecondsSinceAutoSelect();
    if (!mNavigator->IsAutoSelectActive()) {
      EXPECT_GT(elapsed, 100.0f);
      // The state changes only on a timer tick, so going out may lag the 100 ms limit by up to one
      // period.
      EXPECT_LE(elapsed, 100.0f + TSampleNavigatorView::kTimerMs);
      break;
    }
    EXPECT_LE(elapsed, 100.0f);
  }
  // Catches an indicator that never went out, in which case the loop ends without reaching its
  // break.
  EXPECT_FALSE(mNavigator->IsAutoSelectActive());
}

}  // namespace
