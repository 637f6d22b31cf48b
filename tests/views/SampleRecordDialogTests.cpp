// The sample recorder over the fake window system and a fake device layer: the status texts
// of the take states, the input pair row, what the keys do without a device, a take recorded
// through the song's record manager from blocks posted as the player posts them (the
// temporary WAV checked with sox), closing while armed, and the stored window position.

#include "views/sample_editor/SampleRecordDialog.h"

#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/UndoChain.h"
#include "formats/audio/AudioFile.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/ProgressBar.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/RecordManager.h"
#include "model/song/RecordManagerCommands.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SampleProcessorTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/OwnFileDialogTestSupport.h"
#include "tests/views/SampleEditorTestSupport.h"
#include "views/common/TrackPopUpMenu.h"
#include "views/devices/AudioMeterView.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The device layer with a recording side.
class TRecorderDevices : public TFakeAudioAndMidiDevices {
public:
  // Starts as an open and running device, so only tests about a missing or stopped device need to
  // change anything.
  TRecorderDevices() {
    mAudioDeviceOpen = true;
    mAudioDeviceRunning = true;
  }
  bool HasRecordingInputDevice() const override { return mHasInputDevice; }
  // A closed device has no pairs whatever the field says, but a stopped one still reports them.
  // The empty menu after a stop must therefore come from the running state and not from this
  // count.
  int InputPairCount() const override { return mAudioDeviceOpen ? mInputPairs : 0; }
  int AudioDeviceSampleRate() const override { return 44100; }
  int AudioDriverType() const override { return mDriverType; }
  // Announces a change as the device layer does.
  void Change() {
    // The fields are plain values, so a dialog that is already open learns of a change only
    // through this notice.
    AudioDeviceChangedObservable().Bang();
  }

  bool mHasInputDevice = true;
  int mInputPairs = 1;
  // The host-driven device's.
  int mDriverType = -1;
};

// Opens the recorder on the record manager of a song it owns and plays the part of the audio
// thread by posting commands. The dialog gets a plain pointer to that manager, so it has to be
// closed before the song is replaced or released. Posted commands take effect when a test pumps
// the GUI role, which lets the tests look at the state in between.
class SampleRecordDialogTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    CopyShippedSkinIcons(mResources, {"SwitchOn.bmp", "SwitchOff.bmp", "ArrowLeft.bmp", "ArrowRight.bmp", "ArrowDown.bmp"});
    RegisterSongTestClasses();
    mFiles.emplace();
    RegisterSampleEditorRestorableStates();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TPlayerPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    MakeSong(4);
  }
  void TearDown() override {
    CloseDialog();
    mSong = nullptr;
    // Runs what is still queued for the GUI role while the prefs and the device factory exist;
    // they are destroyed next.
    PumpRole(kThreadRoleGui);
    TSampleEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    mFiles.reset();
    ReleaseSongModelClasses();
    DialogTest::TearDown();
  }

  void MakeSong(int flags) {
    // An open dialog points into the current song's record manager, so it must go before the
    // assignment below can release that song.
    CloseDialog();
    mSong = WithOneSelectedSample(new TKorvaneSong(flags));
    // Forgets the steps made while the song was prepared, so a count of 1 after a take is the
    // take's own step.
    mSong->ClearUndoHistory();
  }
  // Builds a new dialog each time. Some rows and boxes depend on the song and the device at that
  // moment, so tests change those first and then open again.
  TSampleRecordDialog& Open() {
    CloseDialog();
    mDialog = new TSampleRecordDialog(&Manager(), nullptr, RegisteredEditorDoors().mAudioSettings);
    return *mDialog;
  }
  void CloseDialog() {
    // A key or a test may already have closed the window, leaving the dialog object without one;
    // only a window that still exists is destroyed.
    if (mDialog && mDialog->HasNativeWindow()) {
      mDialog->DestroyNativeWindow();
    }
    mDialog = nullptr;
  }
  TRecordManager& Manager() const { return mSong->RecordManager(); }
  TSampleRecordContentView& Content() const { return *mDialog->ContentView(); }
  std::string Status() const { return SongUtf8(Content().StatusText()); }
  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  static TPlayerPrefs& PlayerPrefs() { return *TPlayerPrefs::Instance(); }

  static void PostFromPlayer(TCommand* command) {
    // The test's own thread takes the audio role just for the post. The role ends with the
    // function, so the pumping that follows is not done under it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    TThreadCommunicator::Instance()->PostCommand(kThreadRoleGui, command);
  }
  void PostStartOrEnd(bool recording) const {
    PostFromPlayer(new TPlayerRecordManagerRecordingStartedOrFinishedCommand(&Manager(), recording));
  }
  // Frame i of the block holds first + i on the left and its negation on the right.
  void PostBlock(int frames, float first, int sequence) const {
    const TPtr<TRecordManager::TRecordAudioBuffer> block = TRecordManager::TRecordAudioBuffer::Create(2, frames, sequence);
    for (int i = 0; i < frames; ++i) {
      block->ChannelData(0)[i] = first + float(i);
      block->ChannelData(1)[i] = -(first + float(i));
    }
    // The manager sees the block only when the GUI role is pumped, so several blocks can be queued
    // and handled in one pass.
    PostFromPlayer(new TPlayerRecordManagerSendRecordBufferCommand(&Manager(), block));
  }
  std::string TakePath() const {
    // Gives an empty text when there is no take file, so a test can assert that recording really
    // began before it uses the path.
    return Manager().RecordFile() ? SongUtf8(Manager().RecordFile()->Path()) : std::string();
  }

  // Declared before the song and the dialog so that it is destroyed after them.
  TRecorderDevices mDevices;
  std::optional<TSampleReloadingHook> mFiles;
  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleRecordDialog> mDialog;
};

TEST_F(SampleRecordDialogTest, EachTakeStateHasItsStatusText) {
  // The cases with a sync mode of 1 need a song that was created with synchronised recording.
  MakeSong(4 | TSampleRecordContentView::kSyncedRecordingFlag);
  Open();
  EXPECT_EQ(SongUtf8(mDialog->Title().Value()), "Sample Recorder");
  EXPECT_EQ(TSampleRecordDialog::Instance(), mDialog.Get());
  // The two flags span the four states: neither is idle, started alone is armed, both are
  // recording, and recording alone is stopping. A started flag that is already off while frames
  // still arrive is what makes the text say "Stopping".
  struct TCase {
    const char* mName;
    bool mStarted;
    bool mRecording;
    int mSyncMode;
    // Counts down to the synchronised start or stop; -1 stands for a song that is not playing.
    // With a sync mode of 0 the text does not use it.
    int mLines;
    // Shown as whole seconds at 44100 frames each. 3723 seconds plus 100 frames read 01:02:03, and
    // 44099 frames, one short of a second, still read 00:00:00.
    int mFrames;
    const char* mText;
  } const cases[] = {
      {"idle", false, false, 0, 0, 0, "Hit start to begin recording..."},
      {"armed", true, false, 0, 0, 0, "Starting... "},
      {"armed, song stopped", true, false, 1, -1, 0, "Start the song to begin recording...\n"},
      {"armed, no lines to go", true, false, 1, 0, 0, "Starting in 0 lines...\n"},
      {"armed, 12 lines to go", true, false, 1, 12, 0, "Starting in 12 lines...\n"},
      {"recording", true, true, 0, 0, 3723 * 44100 + 100, "Recording Sample: 01:02:03"},
      {"recording just begun", true, true, 1, 0, 44099, "Recording Sample: 00:00:00"},
      {"stopping", false, true, 0, 0, 0, "Stopping... "},
      {"stopping, synced", false, true, 1, 5, 0, "Stopping in 5 lines...\n"},
      {"stopping, synced, at once", false, true, 1, 0, 0, "Stopping... "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    PlayerPrefs().mRecordSyncMode.SetValue(c.mSyncMode);
    // The states are written straight into the manager, without a take or a file, so the text can
    // be checked for combinations that would otherwise need a running player.
    Manager().mRecordingStarted = c.mStarted;
    Manager().mRecording = c.mRecording;
    Manager().mLinesUntilStartOrStop = c.mLines;
    Manager().mRecordedFrames = c.mFrames;
    EXPECT_EQ(Status(), c.mText);
    // The button offers to cancel in each state but idle, including the time in which the take is
    // only stopping.
    EXPECT_EQ(SongUtf8(Content().CancelButton()->Text()), c.mStarted || c.mRecording ? "Cancel" : "Done");
    EXPECT_EQ(Content().ShowsHighlightFrame(), c.mRecording || c.mStarted) << "armed blinks on at once";
  }
  // The synchronised countdown shows its progress bar, and the text keeps a line for it.
  Manager().mRecordingStarted = true;
  Manager().mRecording = false;
  PlayerPrefs().mRecordSyncMode.SetValue(1);
  Manager().mLinesUntilStartOrStop = 16;
  // With 16 of 64 lines left the bar stands at (64 - 16) / 64 = 0.75.
  Manager().mSyncSpan = 64;
  Content().OnUpdate();
  EXPECT_TRUE(Content().ProgressBar()->IsVisible());
  EXPECT_FLOAT_EQ(Content().ProgressBar()->mProgress.Value(), 0.75f);
  // The second line break is the one that makes room for the bar; the table's texts, read without
  // an update and without a span, end in one.
  EXPECT_EQ(Status(), "Starting in 16 lines...\n\n");
  // The frame blinks once a second while armed.
  EXPECT_TRUE(Content().IsBlinkOn());
  // Just over a second, so each of the two ticks passes one change of the blinking: first off,
  // then on again.
  Tick(1001);
  Content().OnUpdate();
  EXPECT_FALSE(Content().ShowsHighlightFrame());
  Tick(1001);
  Content().OnUpdate();
  EXPECT_TRUE(Content().ShowsHighlightFrame());
  // Back to idle before the teardown closes the dialog, because closing it while armed would
  // cancel a take that was never begun.
  Manager().mRecordingStarted = false;
}

TEST_F(SampleRecordDialogTest, WithoutAUsableDeviceStartStopIsDisabledAndTheTextSaysWhy) {
  // Each row takes away one thing and leaves the other two in order, so a text can only come from
  // its own cause.
  struct TCase {
    bool mRunning;
    bool mInputDevice;
    int mPairs;
    const char* mText;
  } const cases[] = {
      {false, true, 1, "Recording device is disabled."},
      {true, false, 1, "Select a recording device in the prefs first."},
      {true, true, 0, "Selected recording device has no inputs."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mText);
    mDevices.mAudioDeviceRunning = c.mRunning;
    mDevices.mHasInputDevice = c.mInputDevice;
    mDevices.mInputPairs = c.mPairs;
    // Opened after the device was changed, so the state is found at opening and no change notice
    // is needed.
    Open();
    EXPECT_EQ(Status(), c.mText);
    EXPECT_FALSE(Content().StartStopSwitch()->IsEnabled());
    // The dialog takes both keys, as the true results show, yet neither may arm a take or create a
    // file.
    EXPECT_TRUE(Character(*mDialog, u'r'));
    EXPECT_TRUE(Key(*mDialog, kReturn));
    EXPECT_FALSE(Manager().mRecordingStarted.Value());
    EXPECT_EQ(Manager().RecordFile(), nullptr);
    // "c" while idle closes the window.
    EXPECT_TRUE(Character(*mDialog, u'c'));
    EXPECT_FALSE(mDialog->HasNativeWindow());
    EXPECT_FALSE(Manager().mRecorderOpen.Value());
  }
}

TEST_F(SampleRecordDialogTest, TheInputRowShowsOnlyForMoreThanOnePair) {
  mDevices.mInputPairs = 1;
  Open();
  EXPECT_FALSE(Content().InputChannelRow()->IsVisible());
  // Measured with the row hidden, to prove that the window content grows when the row appears.
  const int oneRowHeight = Content().Height();
  mDevices.mInputPairs = 2;
  mDevices.Change();
  EXPECT_TRUE(Content().InputChannelRow()->IsVisible());
  EXPECT_EQ(Content().InputChannelMenu()->Entries().size(), 2u);
  // Entries are counted from 0 but labelled from 1, so the second pair reads "In 02".
  EXPECT_EQ(SongUtf8(Content().InputChannelMenu()->Entries()[1]), "In 02 (L/R)");
  EXPECT_GT(Content().Height(), oneRowHeight);
  // The frame's background has to follow the content's new size, or the two would no longer fit
  // together.
  EXPECT_EQ(Content().Width(), mDialog->Frame()->Background()->ContentView()->Width());
  // A device that stops leaves no entries.
  mDevices.mAudioDeviceRunning = false;
  mDevices.Change();
  EXPECT_FALSE(Content().InputChannelRow()->IsVisible());
  EXPECT_FALSE(Content().InputChannelMenu()->HasEntries());
}

TEST_F(SampleRecordDialogTest, ATakeIsRecordedIntoTheSelectedSampleAsOneUndoStep) {
  // Keeps both sides, so the negated right channel would show at once if the channels were swapped
  // or mixed.
  PlayerPrefs().mRecordInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeftAndRight);
  Open();
  ASSERT_TRUE(Content().StartStopSwitch()->IsEnabled());
  EXPECT_TRUE(Character(*mDialog, u'r'));
  ASSERT_TRUE(Manager().mRecordingStarted.Value());
  // Kept now because the manager may no longer have a take file when the file is examined at the
  // end.
  const std::string path = TakePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(SongUtf8(Content().CancelButton()->Text()), "Cancel");
  PostStartOrEnd(true);
  PostBlock(300, 0.0f, 0);
  // Goes on at 300, where the first block ended, so a correctly joined take counts from 0 to 499
  // without a step.
  PostBlock(200, 300.0f, 1);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(Status(), "Recording Sample: 00:00:00");
  EXPECT_TRUE(Key(*mDialog, kReturn));
  // Return only takes back the request; the take ends when the player reports it, which the next
  // post does.
  EXPECT_FALSE(Manager().mRecordingStarted.Value());
  PostStartOrEnd(false);
  PumpRole(kThreadRoleGui);
  // The second pass is for commands that were queued while the first one ran.
  PumpRole(kThreadRoleGui);

  ASSERT_EQ(Sample().FrameCount(), 500);
  ASSERT_EQ(Sample().ChannelCount(), 2);
  // Frames 299 and 300 lie on either side of the joint between the two blocks; the others are the
  // ends and a value near the beginning.
  for (int frame : {0, 1, 299, 300, 499}) {
    EXPECT_FLOAT_EQ(Sample().ChannelData(0)[frame], float(frame));
    EXPECT_FLOAT_EQ(Sample().ChannelData(1)[frame], -float(frame));
  }
  // The temporary file holds what was fed: 500 stereo frames whose largest value is 499 of
  // the engine's full scale.
  EXPECT_EQ(CommandOutput("sox --i -s '" + path + "' 2>/dev/null"), "500");
  const std::string stat = CommandOutput("sox '" + path + "' -n stat 2>&1");
  EXPECT_NE(stat.find("Samples read:              1000"), std::string::npos) << stat;
  // The largest value is 499, and 499 / 32768 is 0.015228. The 1000 samples above are 500 frames
  // on two channels.
  EXPECT_NE(stat.find("Maximum amplitude:     0.015228"), std::string::npos) << stat;
  EXPECT_EQ(SongUtf8(Content().CancelButton()->Text()), "Done");
  EXPECT_EQ(mSong->UndoChain().Count(), 1);
  // One undo has to bring back the empty sample, data and length together.
  mSong->Undo();
  EXPECT_EQ(Sample().FrameCount(), 0);
}

TEST_F(SampleRecordDialogTest, TheBackupQuestionOfAFailedWriteReturnsAtOnceAndItsAnswerGoesOnLater) {
  TBaseViewsPrefs::CreateInstance();
  const TOwnFileDialogWindows ownDialogs;
  InstallToolkitMessageBoxHandler();
  const std::string moved = Utf8(DesktopDirectory().Path()) + "Moved.wav";
  // No comes first because it expects that nothing exists at the target path; the Yes pass creates
  // a file there.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    Open();
    ASSERT_TRUE(Character(*mDialog, u'r'));
    const std::string path = TakePath();
    ASSERT_FALSE(path.empty());
    PostStartOrEnd(true);
    // Even at one byte per value these 200000 values are far beyond the limit of 4096 bytes, so
    // the write has to fail.
    PostBlock(100000, 0.0f, 0);
    {
      // The limit covers only the pass that writes the block. It must be gone before the Yes
      // answer moves the file.
      const TFileSizeLimit full(4096);
      PumpRole(kThreadRoleGui);
    }
    // The queue's pass ended with the question shown: no loop held it.
    ASSERT_EQ(Manager().RecordFile(), nullptr) << "the take ended";
    const std::vector<TPtr<TDialog>> open = DialogsWithoutModalLoop();
    ASSERT_EQ(open.size(), 1u);
    auto* box = dynamic_cast<TMessageDialog*>(open[0].Get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ButtonTitles(), (std::vector<TString>{TString(u"Yes"), TString(u"No")}));
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file waits for the answer";

    EXPECT_TRUE(Key(*box, yes ? kReturn : kEscape));
    // The answer's work is queued and not done inside the key press, so the save dialog or the
    // deletion appears only after this pass.
    PumpRole(kThreadRoleGui);
    if (yes) {
      const TPtr<TOpenFileDialog> save = OpenOwnFileDialog();
      ASSERT_NE(save, nullptr);
      EXPECT_EQ(Utf8(save->FileName().Value()), "Recorded_Sample Backup");
      AnswerOwnFileDialog(*save, moved);
      EXPECT_EQ(CommandOutput("sox --i -c '" + moved + "' 2>/dev/null"), "2") << "the take moved there";
    } else {
      EXPECT_TRUE(DialogsWithoutModalLoop().empty()) << "no save dialog after No";
      EXPECT_FALSE(std::filesystem::exists(moved));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the offer's file is gone either way";
    EXPECT_TRUE(mSong->TempSampleRefPaths().empty());
    // The player's own end notice comes after the take has already ended through the failed write;
    // it must add neither frames nor an undo step.
    PostStartOrEnd(false);
    PumpRole(kThreadRoleGui);
    EXPECT_EQ(Sample().FrameCount(), 0);
    EXPECT_EQ(mSong->UndoChain().Count(), 0);
  }
  SetMessageBoxHandler(nullptr);
  TBaseViewsPrefs::DestroyInstance();
}

TEST_F(SampleRecordDialogTest, TheFxChainRowAndTheOptionsFollowTheSongsFeatures) {
  Open();
  EXPECT_EQ(Content().FxChainMenu(), nullptr) << "the plug-in's song has no tracks";
  const int plainHeight = Content().Height();
  MakeSong(4 | TSampleRecordContentView::kTracksAndSlotsFlag);
  for (const char16_t* name : {u"Guitar", u"Vocals"}) {
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    track->mName = TString(name);
    // Inserted at the current number of sequencer tracks, so each new track follows the ones
    // before it and the menu lists Guitar before Vocals.
    mSong->Tracks().InsertNode(track.Get(), mSong->GetSequencerTrackCount());
  }
  mSong->SetSelectedTrackIndex(0);
  Open();
  ASSERT_NE(Content().FxChainMenu(), nullptr);
  EXPECT_GT(Content().Height(), plainHeight);
  EXPECT_EQ(SongUtf8(Content().FxChainMenu()->Entries().front()), "No FX");
  EXPECT_EQ(SongUtf8(Content().FxChainMenu()->Entries()[2]), "02: Vocals");
  // Entry 0 is "No FX", so an entry's number is the track's index plus one: choosing 2 links track
  // 1 and also selects it in the song.
  Content().FxChainMenu()->Choose(2, 0);
  EXPECT_EQ(Manager().mLinkedTrackIndex.Value(), 1);
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 1);
  Content().FxChainMenu()->Choose(0, 0);
  EXPECT_EQ(Manager().mLinkedTrackIndex.Value(), -1);
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 1) << "\"No FX\" selects nothing";
}

TEST_F(SampleRecordDialogTest, AnOwnDeviceAddsTheLatencyOptionsWhoseBoxKeepsTypedKeys) {
  Open();
  EXPECT_FALSE(IsOwnAudioDeviceActive(RegisteredEditorDoors().mAudioSettings));
  EXPECT_EQ(Content().ExtraLatencyBox(), nullptr);
  EXPECT_TRUE(mDialog->ForwardsKeysToParent());
  // -1, the value so far, counts as a device the host drives, and 3 as one of the program's own.
  // The box is created with the dialog, so it appears only after the dialog is opened again.
  mDevices.mDriverType = 3;
  EXPECT_TRUE(IsOwnAudioDeviceActive(RegisteredEditorDoors().mAudioSettings));
  Open();
  TValueBox<int>* box = Content().ExtraLatencyBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Range().Max(), 500);
  EXPECT_TRUE(box->IsEnabled());
  PlayerPrefs().mRecordCompensateLatency = false;
  // The open box follows the pref directly; no update or new dialog is needed in between.
  EXPECT_FALSE(box->IsEnabled());
  PlayerPrefs().mRecordCompensateLatency = true;
  ASSERT_TRUE(box->IsEnabled());
  box->Dragger()->StartTyping(2, 2, 0);
  ASSERT_TRUE(box->Dragger()->IsEditing());
  // While a number is being typed the keys belong to the box, so passing them on to the parent
  // window has to stop.
  EXPECT_FALSE(mDialog->ForwardsKeysToParent());
}

TEST_F(SampleRecordDialogTest, AClickOnTheMeterClearsTheLevelsAndTheClip) {
  Open();
  Manager().SetInputLevel(0, 1000.0f);
  Manager().SetInputLevel(5, 2000.0f);
  Manager().SetInputClipped(true);
  // The meter copies the manager's levels on an update, so without this call it would not show the
  // values set above.
  Content().Meter()->OnUpdate();
  // Levels are kept in pairs: channel 5 is pair 5 / 2 = 2, side 5 % 2 = 1.
  EXPECT_EQ(Content().Meter()->Levels().mValues[2][1], 2000.0f);
  EXPECT_TRUE(Content().Meter()->Levels().mClip);
  // The click has to reach the manager itself; clearing only the meter's copy would bring the old
  // levels back on the next update.
  EXPECT_TRUE(Content().Meter()->OnLeftButtonDown(2, 2, 0));
  EXPECT_EQ(Manager().InputLevel(0), 0.0f);
  EXPECT_EQ(Manager().InputLevel(5), 0.0f);
  EXPECT_FALSE(Manager().InputClipped());
  // The meter's colours follow the prehear switch.
  EXPECT_EQ(Content().MeterColorScheme(), 1);
  PlayerPrefs().mRecordPrehear = true;
  EXPECT_EQ(Content().MeterColorScheme(), 0);
  PlayerPrefs().mRecordPrehear = false;
}

TEST_F(SampleRecordDialogTest, ClosingWhileArmedCancelsTheTakeAndDeletesItsFile) {
  Open();
  EXPECT_TRUE(Character(*mDialog, u'r'));
  const std::string path = TakePath();
  // The file exists as soon as the take is armed, before any block arrives, so a take without
  // audio has something to delete too.
  ASSERT_TRUE(std::filesystem::exists(path));
  mDialog->DestroyNativeWindow();
  // The window was destroyed without stopping the take first; this pass runs what the closing has
  // queued.
  PumpRole(kThreadRoleGui);
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_FALSE(Manager().mRecorderOpen.Value());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Sample().FrameCount(), 0);
  EXPECT_EQ(mSong->UndoChain().Count(), 0);

  // "c" while armed cancels the take but keeps the window.
  Open();
  EXPECT_TRUE(Character(*mDialog, u'r'));
  // Read before the cancel, because afterwards the manager has no take to ask for the path.
  const std::string second = TakePath();
  // The same key closes the window when no take is active, so here the first press may only go as
  // far as ending the take.
  EXPECT_TRUE(Character(*mDialog, u'c'));
  EXPECT_TRUE(mDialog->HasNativeWindow());
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(SampleRecordDialogTest, AStoredPositionOffEveryScreenOpensCentred) {
  TSampleEditorPrefs& prefs = *TSampleEditorPrefs::Instance();
  prefs.mRecordDialogPosition = TPointT<int>(5000, 3000);
  Open();
  // The unusable position is also replaced in the prefs by (-1, -1), so it is not tried again at
  // the next opening.
  EXPECT_EQ(prefs.mRecordDialogPosition.Value(), TPointT<int>(-1, -1));
  EXPECT_EQ(Native(*mDialog).mCentredOnScreen, 1);
  CloseDialog();

  // A position on the screen is kept and used.
  prefs.mRecordDialogPosition = TPointT<int>(100, 120);
  Open();
  EXPECT_EQ(prefs.mRecordDialogPosition.Value(), TPointT<int>(100, 120));
  // This is a new dialog with its own native window, so the count starts at 0 and the centring
  // above does not show in it.
  EXPECT_EQ(Native(*mDialog).mCentredOnScreen, 0);
  EXPECT_EQ(Native(*mDialog).StoredPosition(), TPointT<int>(100, 120));
}

}  // namespace
