// The sample editor's four processing dialogs over the fake window system, opened through the
// page's commands on a mono 16-bit 44100 Hz sample of 10000 frames: what each shows, that
// Return or "p" runs its operation as one undo step with the values kept in the preferences,
// and that Escape and "c" close without processing.

#include "views/sample_editor/SampleProcessingDialogs.h"

#include "app/clipboard/Clipboards.h"
#include "document/UndoChain.h"
#include "gui/core/MainFrameView.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/Chooser.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/AudioTypes.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/SampleProcessorTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/common/ApplicationAudioClipboard.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the editor page's own commands and works the dialogs they open through keys, menus and
// preferences, then reads the outcome from the sample and the undo chain. Open starts a command,
// picks up the dialog from its kind's Instance and keeps a reference in mDialogs, so a test can
// still question a dialog that has closed. Preferences and selection are put in place before Open,
// because they decide whether a dialog comes up and what it starts from. Undo steps are counted
// from a cleared history, so preparation must end with ClearUndoHistory, which MakeSample calls
// itself. SetUp builds the shared song, page, preferences and clipboard, and TearDown takes them
// apart with the dialogs first.
class SampleProcessingDialogsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The page's strips show switches.
    CopyShippedContextMenuPictures(mResources);
    RegisterSongTestClasses();
    // The clipboard globals exist before the audio clipboard object is constructed; TearDown keeps
    // the reverse order, resetting that object before the globals are shut down.
    TClipboardGlobals::CreateInstance();
    mAudioClipboard.emplace();
    mFiles.emplace();
    RegisterSampleEditorRestorableStates();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    // Both preference singletons are created before the page and destroyed after it is gone, so
    // values a test writes into them do not carry over to the next test.
    TPlayerPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    Prefs().mSnappingEnabled = false;
    // The song comes with a selected sample that has no data yet. Tests that skip MakeSample rely
    // on this, since "Create or Adjust Type" then opens in create mode.
    mSong = WithOneSelectedSample(new TKorvaneSong(4));
    mFrame = new TMainFrameView();
    mFrame->SetSize(1000, 240);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mWindow->mDocumentRoot = mSong.Get();
    mPage = new TSampleEditorView(mSong.Get(), RegisteredEditorDoors());
    mPage->SetSize(1000, 240);
    mFrame->InsertChild(mPage.Get(), 0);
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave dialogs open, so their native windows
    // are destroyed here before the references are dropped.
    for (const TPtr<TSampleProcessingDialog>& dialog : mDialogs) {
      if (dialog->HasNativeWindow()) {
        dialog->DestroyNativeWindow();
      }
    }
    mDialogs.clear();
    // Work still queued for the GUI role runs now, while the page, the song and the preferences
    // are alive.
    PumpRole(kThreadRoleGui);
    mFrame->RemoveChild(mPage.Get());
    mPage = nullptr;
    mWindow->mDocumentRoot = nullptr;
    mWindow = nullptr;
    mFrame = nullptr;
    mSong = nullptr;
    TSampleEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    mAudioClipboard.reset();
    ShutDownClipboardGlobals();
    mFiles.reset();
    ReleaseSongModelClasses();
    DialogTest::TearDown();
  }

  static TSampleEditorPrefs& Prefs() { return *TSampleEditorPrefs::Instance(); }
  // Dereferences the selected sample without a check, so a test that removes the sample must not
  // call this until another one is selected.
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  int UndoSteps() const { return mSong->UndoChain().Count(); }
  // Fills every channel with the same ramp, which climbs by 100 a frame from -10000 to 9900 and
  // repeats every 200 frames: frame 0 holds -10000, frame 1 holds -9900, and frame 1000 holds
  // -10000 again. Expected values in the tests are worked out from this. A failed ASSERT_TRUE
  // leaves this helper but not the calling test.
  void MakeSample(unsigned frames, unsigned channels, int bits, int rate = 44100) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, channels, bits, rate));
    for (unsigned channel = 0; channel < channels; ++channel) {
      float* data = Sample().ChannelData(int(channel));
      for (unsigned i = 0; i < frames; ++i) {
        data[i] = float(int(i % 200) * 100 - 10000);
      }
    }
    Sample().RebuildOverview();
    Sample().SetDisplayRange(0, int(frames));
    // The preparation must not count as a step, because tests compare UndoSteps with exact
    // numbers.
    mSong->ClearUndoHistory();
  }
  // Runs the page's command and keeps the dialog of the kind it opened.
  template <class TKind>
  TKind* Open(const char16_t* command) {
    const TKeyBindingFunction function = FindSampleEditorCommand(TString(command));
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and the null check below prevents the call.
    EXPECT_NE(function, nullptr);
    if (!function) {
      return nullptr;
    }
    function(0, false);
    // Null when the command opened no dialog, which MixPasteAddsTheClipboardScaledByTheKeptVolume
    // expects for an empty clipboard. Callers check the result before they use it.
    TKind* dialog = TKind::Instance();
    if (dialog) {
      mDialogs.emplace_back(dialog);
    }
    return dialog;
  }
  // Closed means that the native window is gone; the dialog object itself lives on through
  // mDialogs until TearDown.
  static bool IsClosed(const TDialog& dialog) { return !dialog.HasNativeWindow(); }
  static std::vector<std::string> Texts(const std::vector<TString>& texts) {
    std::vector<std::string> result;
    for (const TString& text : texts) {
      result.push_back(SongUtf8(text));
    }
    return result;
  }
  // A current value outside the entries gives an empty string, so a wrong choice fails the text
  // comparison instead of indexing past the end.
  static std::string MenuText(const TPopUpMenu& menu) {
    const int value = menu.CurrentValue();
    return value >= 0 && value < int(menu.Entries().size()) ? SongUtf8(menu.Entries()[size_t(value)]) : "";
  }

  TPtr<TKorvaneSong> mSong;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  TPtr<TSampleEditorView> mPage;
  std::vector<TPtr<TSampleProcessingDialog>> mDialogs;
  // These two are optional so that SetUp and TearDown decide when they are constructed and
  // destroyed, in step with the globals around them.
  std::optional<TSampleReloadingHook> mFiles;
  std::optional<TApplicationAudioClipboard> mAudioClipboard;
};

TEST_F(SampleProcessingDialogsTest, InsertSilenceConvertsSecondsAtTheSampleRateAndTruncates) {
  struct TCase {
    float mSeconds;
    // Seconds times 44100, cut to whole frames: 0.5 gives 22050, while 0.00001 gives 0.441 and so
    // 0.
    int64_t mInserted;
  } const cases[] = {{0.5f, 22050}, {0.00001f, 0}, {1.0f, 44100}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mSeconds);
    MakeSample(10000, 1, 16);
    // Equal ends make a cursor and not a range; with a proper selection the command would insert
    // at once and open no dialog.
    Sample().SetSelectionRange(100, 100);
    Prefs().mInsertSilenceMode.SetEnumValue(kSampleInsertSilenceSeconds);
    Prefs().mInsertSilenceSeconds = c.mSeconds;
    TInsertSilenceDialog* dialog = Open<TInsertSilenceDialog>(u"Insert Silence");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SongUtf8(dialog->Title().Value()), "Insert Silence");
    EXPECT_TRUE(Key(*dialog, kReturn));
    EXPECT_TRUE(IsClosed(*dialog));
    EXPECT_EQ(Sample().FrameCount(), 10000 + c.mInserted);
    // An insertion of zero frames still closes the dialog but leaves no undo step.
    EXPECT_EQ(UndoSteps(), c.mInserted ? 1 : 0);
    if (c.mInserted) {
      EXPECT_EQ(Sample().ChannelData(0)[100], 0.0f);
      // The frame that stood at the cursor has moved back by the inserted length: old frame 100 is
      // now at 22150 in the first case.
      EXPECT_EQ(Sample().ChannelData(0)[100 + c.mInserted], float(100 * 100 - 10000));
      mSong->Undo();
      EXPECT_EQ(Sample().FrameCount(), 10000);
    }
  }
}

TEST_F(SampleProcessingDialogsTest, InsertSilenceModeSwitchesTheBoxesAndKeepsTheHiddenValue) {
  MakeSample(10000, 1, 16);
  Sample().SetSelectionRange(0, 0);
  // Only the samples value is set; the mode and the seconds keep their starting values, seconds
  // mode and 1.0, which the checks below depend on.
  Prefs().mInsertSilenceSamples = 300;
  TInsertSilenceDialog* dialog = Open<TInsertSilenceDialog>(u"Insert Silence");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->SecondsBox()->IsVisible());
  EXPECT_FALSE(dialog->SamplesBox()->IsVisible());
  EXPECT_EQ(SongUtf8(dialog->SecondsBox()->ValueConverter()->ValueToString(0.5f, dialog->SecondsBox()->Range())),
            "0.500");
  dialog->ModeMenu()->StepNext(0);
  EXPECT_EQ(Prefs().mInsertSilenceMode.Value(), kSampleInsertSilenceSamples);
  EXPECT_FALSE(dialog->SecondsBox()->IsVisible());
  EXPECT_TRUE(dialog->SamplesBox()->IsVisible());
  // Hiding the seconds box leaves its value alone, and the length now comes from the 300 samples.
  EXPECT_EQ(Prefs().mInsertSilenceSeconds.Value(), 1.0f);
  EXPECT_EQ(dialog->FramesToInsert(), 300);
  EXPECT_TRUE(Character(*dialog, u'p'));
  EXPECT_TRUE(IsClosed(*dialog));
  EXPECT_EQ(Sample().FrameCount(), 10300);
  EXPECT_EQ(UndoSteps(), 1);

  // A proper selection is filled at once, without a dialog.
  Sample().SetSelectionRange(10, 60);
  const int windows = mSystem.mCreated;
  FindSampleEditorCommand(TString(u"Insert Silence"))(0, false);
  EXPECT_EQ(mSystem.mCreated, windows);
  // The selection from 10 to 60 adds 60 - 10 = 50 frames to the 10300 left by the dialog.
  EXPECT_EQ(Sample().FrameCount(), 10350);
}

TEST_F(SampleProcessingDialogsTest, AdjustVolumeAtUnityClosesWithoutProcessing) {
  MakeSample(10000, 1, 16);
  Sample().SetSelectionRange(0, 10000);
  Prefs().mAdjustSampleVolume = 1.0f;
  TAdjustVolumeDialog* dialog = Open<TAdjustVolumeDialog>(u"Adjust Volume");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SongUtf8(dialog->VolumeSlider()->ValueText()), "0.000 dB");
  EXPECT_TRUE(Key(*dialog, kReturn));
  EXPECT_TRUE(IsClosed(*dialog));
  // A gain of 1.0 would change no frame, so Return closes the dialog without adding a step.
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(Sample().ChannelData(0)[0], -10000.0f);

  // The value used last is kept and shown again; half the gain is one step.
  Prefs().mAdjustSampleVolume = 0.5f;
  dialog = Open<TAdjustVolumeDialog>(u"Adjust Volume");
  ASSERT_NE(dialog, nullptr);
  // A gain of 0.5 is 20 * log10(0.5) = -6.0206 dB, shown with three decimals.
  EXPECT_EQ(SongUtf8(dialog->VolumeSlider()->ValueText()), "-6.021 dB");
  // Space processes just as Return does.
  EXPECT_TRUE(Key(*dialog, kSpace));
  EXPECT_TRUE(IsClosed(*dialog));
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(Sample().ChannelData(0)[0], -5000.0f);
  mSong->Undo();
  EXPECT_EQ(Sample().ChannelData(0)[0], -10000.0f);
}

TEST_F(SampleProcessingDialogsTest, MixPasteAddsTheClipboardScaledByTheKeptVolume) {
  MakeSample(10000, 1, 16);
  // Without sample data on the clipboard nothing opens.
  if (!TSampleProcessor::SampleClipboardHasContent()) {
    EXPECT_EQ(Open<TMixPasteDialog>(u"Mix Paste"), nullptr);
  }
  // Copies the first 100 frames, which start at the bottom of the ramp.
  Sample().SetSelectionRange(0, 100);
  mPage->GetSampleProcessor().ProcessSample(TSampleProcessor::kCopy);
  ASSERT_TRUE(TSampleProcessor::SampleClipboardHasContent());
  mSong->ClearUndoHistory();
  // The paste position is a cursor at 1000, a multiple of the ramp's 200 frames, so the clipboard
  // meets equal values there.
  Sample().SetSelectionRange(1000, 1000);
  Prefs().mMixPasteVolume = 0.5f;
  Prefs().mMixPasteMode.SetEnumValue(TAudioTypes::kSampleMixModeAdd);
  TMixPasteDialog* dialog = Open<TMixPasteDialog>(u"Mix Paste");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SongUtf8(dialog->Title().Value()), "Mix Sample with Clipboard Content");
  EXPECT_EQ(Texts({dialog->ModeChooser()->Entries().begin(), dialog->ModeChooser()->Entries().end()}),
            (std::vector<std::string>{"Mix (Add)", "Modulate (Multiply)"}));
  // A second command while it is open opens no second dialog.
  FindSampleEditorCommand(TString(u"Mix Paste"))(0, false);
  EXPECT_EQ(TMixPasteDialog::Instance(), dialog);
  EXPECT_TRUE(Key(*dialog, kReturn));
  EXPECT_TRUE(IsClosed(*dialog));
  EXPECT_EQ(UndoSteps(), 1);
  // Frames 1000 and 1001 held -10000 and -9900, as do frames 0 and 1 of the copy.
  EXPECT_EQ(Sample().ChannelData(0)[1000], -15000.0f);
  // Add mode sums the old frame and the scaled clipboard: -9900 + 0.5 * -9900 = -14850, and in the
  // same way -10000 + 0.5 * -10000 = -15000 one frame earlier.
  EXPECT_EQ(Sample().ChannelData(0)[1001], -14850.0f);
  mSong->Undo();
  EXPECT_EQ(Sample().ChannelData(0)[1000], -10000.0f);
}

TEST_F(SampleProcessingDialogsTest, EscapeAndCancelKeyCloseEveryDialogWithoutProcessing) {
  MakeSample(10000, 1, 16);
  // At 2.0 a volume change that did run would show up as an undo step; at 1.0 it would leave none
  // either way.
  Prefs().mAdjustSampleVolume = 2.0f;
  // "Mix Paste" opens only with sample data on the clipboard, so something is copied first.
  mPage->GetSampleProcessor().ProcessSample(TSampleProcessor::kCopy);
  ASSERT_TRUE(TSampleProcessor::SampleClipboardHasContent());
  // A cursor, so that "Insert Silence" opens its dialog.
  Sample().SetSelectionRange(0, 0);
  mSong->ClearUndoHistory();
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    // All four dialogs are open together, each held by its own kind's Instance. The second round
    // opens them again after Escape closed them, this time for "c".
    std::vector<TSampleProcessingDialog*> dialogs{
        Open<TAdjustVolumeDialog>(u"Adjust Volume"), Open<TInsertSilenceDialog>(u"Insert Silence"),
        Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type"), Open<TMixPasteDialog>(u"Mix Paste")};
    for (size_t i = 0; i < dialogs.size(); ++i) {
      TSampleProcessingDialog* dialog = dialogs[i];
      ASSERT_NE(dialog, nullptr) << i;
      EXPECT_TRUE(escape ? Key(*dialog, kEscape) : Character(*dialog, u'c'));
      EXPECT_TRUE(IsClosed(*dialog));
    }
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(Sample().FrameCount(), 10000);
    EXPECT_EQ(Sample().BitsPerSample(), 16);
  }
}

TEST_F(SampleProcessingDialogsTest, AdjustModeStartsFromTheSampleAndConvertsToStereoWithMixMode) {
  MakeSample(10000, 1, 16);
  auto* dialog = Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Mode(), TCreateOrAdjustSampleTypeDialog::kAdjust);
  EXPECT_EQ(SongUtf8(dialog->Title().Value()), "Adjust Sample Type");
  EXPECT_EQ(dialog->NumberOfSamplesBox(), nullptr);
  EXPECT_EQ(Texts(dialog->ChannelChoices()), (std::vector<std::string>{"Mono", "Stereo"}));
  EXPECT_EQ(MenuText(*dialog->ChannelMenu()), "Mono");
  EXPECT_EQ(MenuText(*dialog->SampleRateMenu()), "44100 Hz");
  EXPECT_EQ(MenuText(*dialog->BitDepthMenu()), "16");
  // The adjust dialog's process key is "o"; "p" does nothing there.
  EXPECT_FALSE(Character(*dialog, u'p'));
  // Entry 1 is "Stereo" here because a mono sample has two channel choices; for a stereo sample
  // the same index means "Mono (keep L)".
  dialog->ChannelMenu()->Choose(1, 0);
  EXPECT_EQ(dialog->ChosenMonoMode(), TSampleProcessor::kMonoMix);
  EXPECT_TRUE(Key(*dialog, kReturn));
  EXPECT_TRUE(IsClosed(*dialog));
  EXPECT_EQ(Sample().ChannelCount(), 2);
  EXPECT_EQ(Sample().FrameCount(), 10000);
  // Both channels carry the old mono signal after the conversion.
  EXPECT_EQ(Sample().ChannelData(1)[5], Sample().ChannelData(0)[5]);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Adjust Sample Type");

  // A stereo sample offers the mono conversions; keeping the right channel is mode 1.
  dialog = Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Texts(dialog->ChannelChoices()),
            (std::vector<std::string>{"Mono (mix)", "Mono (keep L)", "Mono (keep R)", "Stereo"}));
  EXPECT_EQ(MenuText(*dialog->ChannelMenu()), "Stereo");
  EXPECT_EQ(dialog->ChosenChannelCount(), 2);
  // The field is set directly, in place of a menu choice. With four entries, 0 to 2 lead to one
  // channel and 3 keeps two.
  dialog->mChannelChoice = 2;
  EXPECT_EQ(dialog->ChosenChannelCount(), 1);
  EXPECT_EQ(dialog->ChosenMonoMode(), TSampleProcessor::kMonoKeepRight);
  dialog->mChannelChoice = 1;
  EXPECT_EQ(dialog->ChosenMonoMode(), TSampleProcessor::kMonoKeepLeft);
  // The same format changes nothing.
  dialog->mChannelChoice = 3;
  EXPECT_TRUE(Character(*dialog, u'o'));
  EXPECT_TRUE(IsClosed(*dialog));
  // This is still the step from the conversion to stereo; processing with an unchanged format
  // added none.
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(SampleProcessingDialogsTest, SampleRateAndDepthChoicesFollowTheThresholds) {
  struct TCase {
    int mRate;
    // A rate between two choices takes the lower one: 22049 stays at 0 and 22050 moves to 1. Rates
    // above the list stay at the last choice, 7, but 8000, below the lowest, falls back to 3, the
    // 44100 Hz entry.
    int mChoice;
  } const rates[] = {{8000, 3}, {11025, 0}, {22049, 0}, {22050, 1}, {44100, 3}, {47999, 3},
                     {48000, 4}, {96000, 6}, {192000, 7}, {384000, 7}};
  for (const TCase& c : rates) {
    EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::SampleRateChoiceFor(c.mRate), c.mChoice) << c.mRate;
  }
  // An index beyond the choices yields 48000, not the 44100 that a too low rate falls back to.
  EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::SampleRateOfChoice(9), 48000);
  EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::BitDepthChoiceFor(12), 3);
  EXPECT_EQ(TCreateOrAdjustSampleTypeDialog::BitDepthOfChoice(2), 24);

  MakeSample(1000, 1, 8, 8000);
  auto* dialog = Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type");
  ASSERT_NE(dialog, nullptr);
  // The menu offers the fallback rate for an 8000 Hz sample, while the sample's own depth of 8
  // bits is kept.
  EXPECT_EQ(MenuText(*dialog->SampleRateMenu()), "44100 Hz");
  EXPECT_EQ(MenuText(*dialog->BitDepthMenu()), "8");
}

TEST_F(SampleProcessingDialogsTest, CreateModeMakesTheDefaultSampleLoopedForwardAsOneStep) {
  mSong->ClearUndoHistory();
  auto* dialog = Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Mode(), TCreateOrAdjustSampleTypeDialog::kCreate);
  EXPECT_EQ(SongUtf8(dialog->Title().Value()), "Create a new Sample");
  ASSERT_NE(dialog->NumberOfSamplesBox(), nullptr);
  EXPECT_EQ(MenuText(*dialog->ChannelMenu()), "Mono");
  EXPECT_EQ(MenuText(*dialog->SampleRateMenu()), "44100 Hz");
  EXPECT_EQ(MenuText(*dialog->BitDepthMenu()), "16");
  // In create mode "p" processes, whereas the adjust dialog answers to "o".
  EXPECT_TRUE(Character(*dialog, u'p'));
  EXPECT_TRUE(IsClosed(*dialog));
  EXPECT_EQ(Sample().FrameCount(), 168);
  EXPECT_EQ(Sample().ChannelCount(), 1);
  EXPECT_EQ(Sample().BitsPerSample(), 16);
  EXPECT_EQ(Sample().SampleRate(), 44100);
  EXPECT_EQ(Sample().mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_TRUE(Sample().mOversample.Value());
  EXPECT_EQ(UndoSteps(), 1);
  mSong->Undo();
  // Undoing the single step takes back both the new buffer and the loop mode set along with it.
  EXPECT_FALSE(Sample().HasSampleData());
  EXPECT_EQ(Sample().mLoopMode.Value(), TAudioTypes::kLoopModeOff);
}

TEST_F(SampleProcessingDialogsTest, CreateModeWithoutASelectedSampleAppendsOneInStereo) {
  mSong->SelectedInstrument()->SampleGenerator().DeleteSample(0, true, false);
  ASSERT_EQ(mSong->GetSelectedSample(), nullptr);
  // Deleting the sample was a change to the song as well, so the history is cleared to count the
  // creation alone.
  mSong->ClearUndoHistory();
  auto* dialog = Open<TCreateOrAdjustSampleTypeDialog>(u"Create or Adjust Type");
  ASSERT_NE(dialog, nullptr);
  dialog->mChannelChoice = 1;
  dialog->mNumberOfSamples = 500;
  EXPECT_TRUE(Key(*dialog, kReturn));
  // Has to hold before Sample() is used below, which dereferences the selected sample; the new one
  // was both added and selected by the dialog.
  ASSERT_NE(mSong->GetSelectedSample(), nullptr);
  EXPECT_EQ(Sample().FrameCount(), 500);
  EXPECT_EQ(Sample().ChannelCount(), 2);
  EXPECT_EQ(UndoSteps(), 1);
}

}  // namespace
