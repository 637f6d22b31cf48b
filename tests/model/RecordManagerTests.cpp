// The song's record manager: the recorder's state table, starting a take, takes posted block by
// block as the player posts them and loaded as one undo step, the WAV a take writes, the
// device-change rules, cancelling, and the backup offered when a take cannot be loaded.

#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/threads/ThreadCommunicator.h"
#include "formats/audio/AudioFile.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "model/song/RecordManager.h"
#include "model/song/RecordManagerCommands.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string RecordUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The device layer with a recording side.
class TRecordingDevices : public TFakeAudioAndMidiDevices {
public:
  // Open from the start, so that a test gets a usable recorder without further setup.
  TRecordingDevices() { mAudioDeviceOpen = true; }
  bool HasRecordingInputDevice() const override { return mHasInputDevice; }
  // A closed device reports no pairs whatever mInputPairs says, so a test can close the device
  // with one flag and leave the pair count alone.
  int InputPairCount() const override { return mAudioDeviceOpen ? mInputPairs : 0; }
  int AudioDeviceSampleRate() const override { return mSampleRate; }
  int AudioDeviceInputSampleFormat() const override { return mInputFormat; }

  bool mHasInputDevice = true;
  int mInputPairs = 1;
  int mSampleRate = 48000;
  int mInputFormat = 3;
};

// Loads synchronously with the sample's own reader, as the file handler does.
class TTakeLoadingFileHandler : public TFileHandlerHook {
public:
  // Being a member of the fixture, the handler is registered before SetUp creates the song and
  // unregistered after TearDown has released it.
  TTakeLoadingFileHandler() { Register(this); }
  ~TTakeLoadingFileHandler() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  TStringDeque FileExtensions(int) const override { return {}; }
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override {
    // Refuses before the sample is touched, which is how the tests bring about a take that was
    // written well but cannot be loaded.
    if (mFail) {
      return false;
    }
    sample.LoadFromFile(folder.Path() + fileName, false);
    return true;
  }
  bool mFail = false;
};

// The save dialog's answer.
class TChosenSavePath : public TSystemDialogs {
public:
  bool Run(const TFileDialogRequest& request, TStringDeque& paths, int& filterIndex) override {
    // Noted before the answer is decided, so a cancelled dialog is counted too. An empty mPath
    // stands for the user cancelling.
    mTitles.push_back(RecordUtf8(request.mTitle));
    mProposedNames.push_back(RecordUtf8(request.mProposedName));
    if (mPath.empty()) {
      return false;
    }
    paths = {TString(mPath.c_str())};
    filterIndex = 1;
    return true;
  }
  int AskYesNoCancel(const TString&, const TString&, TNativeWindowHandle) override { return 1; }
  void ShowWarning(const TString&, const TString&, TNativeWindowHandle) override {}

  std::string mPath;
  std::vector<std::string> mTitles;
  std::vector<std::string> mProposedNames;
};

// What `sox --i` says of a file, one field: "-r" rate, "-c" channels, "-b" bits, "-e" encoding.
std::string SoxInfo(const std::string& path, const char* field) {
  // Tests also ask for "-s", the length in samples per channel: 160 for a stereo take of 160
  // frames. The error output is dropped, so an unreadable file shows as a mismatch in the compared
  // text.
  return CommandOutput(std::string("sox --i ") + field + " '" + path + "' 2>/dev/null");
}

// Gives each test a song with one unnamed instrument, whose single empty sample is selected, and
// an open recorder. The tests play the part of the player: they post its reports as commands from
// the audio role, and pumping the GUI queue lets the record manager act on them.
class RecordManagerTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mBoxes.push_back(RecordUtf8(caption) + ": " + RecordUtf8(text));
      // The first button is taken as Yes and the last as No. A box that comes without buttons is
      // noted but gets no answer.
      if (!buttons.empty()) {
        result = mAnswerYes ? buttons.front() : buttons.back();
      }
    });
    SetSystemDialogs(&mDialogs);
    mSong = NewSong();
    AppendInstrument(*mSong, u"");
    mSong->SetSelectedInstrumentIndex(0);
    Generator().SelectSample(0);
    Manager().SetRecorderOpen(true);
    // The setup's own edits and messages are dropped, so that the step counts and status messages
    // seen in a test belong to its take.
    mSong->ClearUndoHistory();
    TakeStatusMessages();
  }
  void TearDown() override {
    // The song has to go while the base fixture is still set up; as a member it would otherwise
    // live on past SongTest::TearDown.
    mSong = nullptr;
    SetSystemDialogs(nullptr);
    SetMessageBoxHandler(nullptr);
    SongTest::TearDown();
  }

  // Looked up through mSong on each call, so the helpers follow when a test replaces the song with
  // another one.
  TRecordManager& Manager() const { return mSong->RecordManager(); }
  TInstrumentSampleGenerator& Generator() const { return mSong->Instruments().At(0)->SampleGenerator(); }
  // Empty once the manager has let go of the file, which it does after loading the take. Tests
  // that need the path later must read it while the take runs.
  std::string TakePath() const {
    return Manager().RecordFile() ? RecordUtf8(Manager().RecordFile()->Path()) : std::string();
  }

  // As the player posts them: from the audio thread to the GUI role.
  static void PostFromPlayer(TCommand* command) {
    // The role holds for this one post. The command then waits in the queue and has no effect
    // until the test pumps.
    const TScopedThreadRole audio(kThreadRoleAudio);
    TThreadCommunicator::Instance()->PostCommand(kThreadRoleGui, command);
  }
  // True reports that the player has begun to capture, false that it has ended.
  void PostStartOrEnd(bool recording) const {
    PostFromPlayer(new TPlayerRecordManagerRecordingStartedOrFinishedCommand(&Manager(), recording));
  }
  // A block of `frames` frames whose frame i holds `first + i` in the left and its negation
  // in the right channel.
  void PostBlock(int channels, int frames, float first, int sequence) const {
    // The sequence counts from 0, and the manager keeps the number of the last block it wrote: 2
    // after three blocks.
    const TPtr<TRecordManager::TRecordAudioBuffer> block =
        TRecordManager::TRecordAudioBuffer::Create(channels, frames, sequence);
    for (int i = 0; i < frames; ++i) {
      block->ChannelData(0)[i] = first + static_cast<float>(i);
      if (channels > 1) {
        // With the sign as the only difference, swapped or doubled channels show up in a single
        // value.
        block->ChannelData(1)[i] = -(first + static_cast<float>(i));
      }
    }
    PostFromPlayer(new TPlayerRecordManagerSendRecordBufferCommand(&Manager(), block));
  }
  // Start, the player's start report, three blocks of 100, 50 and 10 frames, stop, its end
  // report; all pumped.
  void RecordThreeBlocks(int channels) {
    Manager().StartRecording();
    ASSERT_TRUE(Manager().mRecordingStarted.Value());
    // Read here because the manager no longer has the file once the take is loaded, while the
    // tests want to inspect it afterwards.
    mTakePath = TakePath();
    PostStartOrEnd(true);
    // Each block starts where the one before ended, at 0, 100 and 150, so in the finished take
    // frame n holds the value n. A lost or misplaced block would shift what follows.
    PostBlock(channels, 100, 0.0f, 0);
    PostBlock(channels, 50, 100.0f, 1);
    PostBlock(channels, 10, 150.0f, 2);
    PumpUntilIdle();
    // Stopping comes before the player's end report, the usual order when the user ends a take.
    // The end report is the last thing the manager waits for.
    Manager().StopRecording();
    PostStartOrEnd(false);
    PumpUntilIdle();
  }

  TRecordingDevices mDevices;
  TTakeLoadingFileHandler mFiles;
  TChosenSavePath mDialogs;
  TPtr<TKorvaneSong> mSong;
  // Each entry reads "caption: text", in the order the boxes appeared.
  std::vector<std::string> mBoxes;
  bool mAnswerYes = false;
  std::string mTakePath;
};

TEST_F(RecordManagerTest, TheToggleFollowsTheRecorderTheDeviceAndTheTakeState) {
  struct TCase {
    const char* name;
    bool open, deviceOpen, inputDevice;
    int pairs;
    bool started, recording;
    bool expected;
  };
  // With an open recorder, an open device, an input device and at least one pair, the toggle is
  // free when the two take flags agree: both off means idle, both on means capturing. When they
  // differ, a start or stop still waits for the player, and the toggle is locked until its report
  // arrives.
  const TCase cases[] = {
      {"idle", true, true, true, 1, false, false, true},
      {"recorder closed", false, true, true, 1, false, false, false},
      {"device closed", true, false, true, 1, false, false, false},
      {"no recording device", true, true, false, 1, false, false, false},
      {"no input pair", true, true, true, 0, false, false, false},
      {"armed: synchronised start pending", true, true, true, 1, true, false, false},
      {"capturing", true, true, true, 1, true, true, true},
      {"stopping: synchronised stop pending", true, true, true, 1, false, true, false},
  };
  for (const TCase& test : cases) {
    mDevices.mAudioDeviceOpen = test.deviceOpen;
    mDevices.mHasInputDevice = test.inputDevice;
    mDevices.mInputPairs = test.pairs;
    // The flags are set directly, without StartRecording, so no file and no player report is
    // involved.
    Manager().mRecorderOpen = test.open;
    Manager().mRecordingStarted = test.started;
    Manager().mRecording = test.recording;
    EXPECT_EQ(Manager().CanToggleRecording(), test.expected) << test.name;
  }
  // No take stands behind these flags, so they are cleared before the song is torn down.
  Manager().mRecordingStarted = false;
  Manager().mRecording = false;
}

TEST_F(RecordManagerTest, ChoosingTheLinkedTrackSelectsIt) {
  InsertTrack(*mSong, 0, u"Guitar");
  InsertTrack(*mSong, 1, u"Vocals");
  // Starts from the other track, so that a selection of 1 can only come from the link.
  mSong->SetSelectedTrackIndex(0);
  Manager().SetLinkedTrackIndex(1);
  EXPECT_EQ(Manager().mLinkedTrackIndex.Value(), 1);
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 1);
  Manager().SetLinkedTrackIndex(-1);
  EXPECT_EQ(Manager().mLinkedTrackIndex.Value(), -1);
  EXPECT_EQ(mSong->mSelectedTrackIndex.Value(), 1) << "\"No FX\" selects nothing";
}

TEST_F(RecordManagerTest, AStartThatCannotCreateItsFileChangesNoFlag) {
  // The song's temporary folder is replaced by a plain file: nothing can be created in it
  // (whoever the test runs as).
  const std::string probe = RecordUtf8(mSong->NewTempSampleRefPath(TString(u".probe")));
  const std::filesystem::path folder = std::filesystem::path(probe).parent_path();
  std::filesystem::remove_all(folder);
  std::ofstream(folder.string()) << "not a folder";

  Manager().StartRecording();
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Failed to create a temporary sample file. Recording was aborted.", 2}}));
  // A failed start leaves the manager idle, not cancelled, so the next attempt begins from a
  // normal state.
  EXPECT_FALSE(Manager().mRecordingStarted.Value());
  EXPECT_FALSE(Manager().mRecordingCancelled.Value());
  EXPECT_EQ(Manager().RecordFile(), nullptr);
  // The one path counted here is the probe's own, taken above.
  EXPECT_EQ(mSong->TempSampleRefPaths().size(), 1u) << "the failed take's path is not kept";
  std::filesystem::remove(folder);
}

TEST_F(RecordManagerTest, AStartNeverTakesOverAFileThatIsThere) {
  // The next path the song hands out is planted first.
  const std::string probe = RecordUtf8(mSong->NewTempSampleRefPath(TString(u".probe")));
  // The probe used up number 1, so the take would get number 2. The test depends on this naming:
  // with another name planted, the start would succeed and the first check below would fail.
  const std::string planted = std::filesystem::path(probe).parent_path().string() + "/TempSampleRef2.wav";
  std::ofstream(planted) << "someone else's";
  Manager().StartRecording();
  EXPECT_FALSE(Manager().mRecordingStarted.Value());
  EXPECT_EQ(TakeStatusMessages().size(), 1u);
  std::ifstream kept(planted);
  // Reading the content back shows that the start neither truncated nor replaced the file; it gave
  // up instead of choosing another name.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
}

TEST_F(RecordManagerTest, ATakeOfThreeBlocksIsOneRecordSampleStep) {
  RecordThreeBlocks(2);
  EXPECT_FALSE(Manager().IsTakeActive());
  // 100 + 50 + 10 frames. Block numbers start at 0, so the third block is number 2.
  EXPECT_EQ(Manager().mRecordedFrames.Value(), 160);
  EXPECT_EQ(Manager().LastWrittenBlockNumber(), 2);
  EXPECT_EQ(Manager().RecordFile(), nullptr) << "the file belongs to the sample now";
  EXPECT_TRUE(mBoxes.empty()) << mBoxes.front();

  // The WAV the take wrote: 32-bit float at the device's rate, stereo for "L+R".
  EXPECT_EQ(SoxInfo(mTakePath, "-r"), "48000");
  EXPECT_EQ(SoxInfo(mTakePath, "-c"), "2");
  EXPECT_EQ(SoxInfo(mTakePath, "-b"), "32");
  EXPECT_EQ(SoxInfo(mTakePath, "-e"), "Floating Point PCM");
  EXPECT_EQ(SoxInfo(mTakePath, "-s"), "160");

  // Into the selected, empty sample, with the blocks in their order.
  ASSERT_EQ(Generator().Samples().Count(), 1);
  TSample& sample = *Generator().Samples().At(0);
  ASSERT_EQ(sample.FrameCount(), 160);
  EXPECT_EQ(sample.SampleRate(), 48000);
  // Frame 120 is the 21st of the second block, 100 + 20. Frame 159 ends the third, 150 + 9,
  // negated on the right. Together they check the block order and the channels.
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[120], 120.0f);
  EXPECT_FLOAT_EQ(sample.ChannelData(1)[159], -159.0f);
  // The sample refers to the take's own file by its full path behind a prefix; the file was not
  // copied elsewhere.
  EXPECT_EQ(RecordUtf8(sample.mFileName.Value()), "//Temp:" + mTakePath);
  EXPECT_EQ(RecordUtf8(sample.mName.Value()), "Recorded Sample 01");
  EXPECT_EQ(RecordUtf8(mSong->Instruments().At(0)->mName.Value()), "Recorded Sample 01");
  EXPECT_EQ(mSong->GlobalSongData().mRecordSampleNameCounter.Value(), 1);
  EXPECT_EQ(UndoStepCount(*mSong), 1);
  EXPECT_EQ(RecordUtf8(mSong->UndoChain().UndoName()), "Record Sample");

  mSong->Undo();
  // One undo takes back audio, file name, both names and the name counter. The sample object
  // itself stays in the instrument, so the reference taken above remains usable.
  EXPECT_EQ(sample.FrameCount(), 0);
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty());
  EXPECT_TRUE(sample.mName.Value().IsEmpty());
  EXPECT_TRUE(mSong->Instruments().At(0)->mName.Value().IsEmpty());
  EXPECT_EQ(mSong->GlobalSongData().mRecordSampleNameCounter.Value(), 0);

  // A second take into the instrument it named leaves the names alone.
  mSong->Redo();
  ASSERT_EQ(sample.FrameCount(), 160);
  // Posts one-channel blocks while the input mode is still the stereo one.
  RecordThreeBlocks(1);
  EXPECT_EQ(RecordUtf8(sample.mName.Value()), "Recorded Sample 01");
  EXPECT_EQ(mSong->GlobalSongData().mRecordSampleNameCounter.Value(), 1);
  EXPECT_EQ(SoxInfo(mTakePath, "-c"), "2") << "the mode, not the block, decides";
}

TEST_F(RecordManagerTest, ThePlayersCommandsAllocateNothingOnTheAudioThread) {
  Manager().StartRecording();
  // The block is the player's, made ahead.
  TPtr<TRecordManager::TRecordAudioBuffer> block = TRecordManager::TRecordAudioBuffer::Create(2, 256, 0);
  // Marks the last frame, so a block cut short on its way would be noticed at the end.
  block->ChannelData(0)[255] = 5.0f;
  int64_t allocations = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    // Counted from inside both scopes, so that whatever entering them costs is left out. The count
    // covers creating the commands as well as posting them.
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    TThreadCommunicator& communicator = *TThreadCommunicator::Instance();
    communicator.PostCommand(kThreadRoleGui, new TPlayerRecordManagerRecordingStartedOrFinishedCommand(&Manager(), true));
    communicator.PostCommand(kThreadRoleGui, new TPlayerRecordManagerSendRecordBufferCommand(&Manager(), block));
    // The queued command still holds the block, so dropping this reference does not release the
    // audio data; the check of frame 255 below relies on that.
    block = nullptr;
    communicator.PostCommand(kThreadRoleGui, new TPlayerRecordManagerRecordingStartedOrFinishedCommand(&Manager(), false));
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  // The three commands are still queued at this point. The pump then handles start, block and end
  // in one go, and the take has to load just the same.
  Manager().StopRecording();
  PumpUntilIdle();
  ASSERT_EQ(Generator().Samples().At(0)->FrameCount(), 256);
  EXPECT_FLOAT_EQ(Generator().Samples().At(0)->ChannelData(0)[255], 5.0f);
}

TEST_F(RecordManagerTest, AMonoModeTakeWritesOneChannel) {
  // Mode and rate are set before the take begins, since the start already creates the file.
  Prefs().mRecordInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeft);
  mDevices.mSampleRate = 44100;
  RecordThreeBlocks(1);
  EXPECT_EQ(SoxInfo(mTakePath, "-c"), "1");
  EXPECT_EQ(SoxInfo(mTakePath, "-r"), "44100");
  EXPECT_EQ(SoxInfo(mTakePath, "-e"), "Floating Point PCM");
  EXPECT_EQ(Generator().Samples().At(0)->ChannelCount(), 1);
  Prefs().mRecordInputChannelMode.SetEnumValue(TAudioTypes::kChannelMixLeftAndRight);
}

TEST_F(RecordManagerTest, ATakeThePlayerEndsByItselfIsLoadedAndEnded) {
  Manager().StartRecording();
  PostStartOrEnd(true);
  PostBlock(2, 100, 0.0f, 0);
  // Nobody called StopRecording: the end report alone has to load the take and free the toggle.
  PostStartOrEnd(false);
  PumpUntilIdle();
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_TRUE(Manager().CanToggleRecording());
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 100);
}

TEST_F(RecordManagerTest, WithoutASelectedSampleTheTakeGoesIntoANewOne) {
  // Index -1 clears the selection. The existing sample is empty and could hold the take, yet it
  // must stay untouched, and the new sample is added behind it and selected.
  Generator().SelectSample(-1);
  ASSERT_EQ(mSong->GetSelectedSample(), nullptr);
  RecordThreeBlocks(2);
  ASSERT_EQ(Generator().Samples().Count(), 2);
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 0);
  EXPECT_EQ(Generator().Samples().At(1)->FrameCount(), 160);
  EXPECT_EQ(mSong->GetSelectedSample(), Generator().Samples().At(1));
  // Adding the sample belongs to the same undo step as filling it.
  mSong->Undo();
  EXPECT_EQ(Generator().Samples().Count(), 1);
}

// Slices are samples of their own beside the master: 1 master + 2 markers = 3 samples. Replacing
// the master has to remove the markers and with them the slices, and one undo must bring back all
// of it.
TEST_F(RecordManagerTest, ASlicedInstrumentLosesItsMarkersAndItsFirstSampleIsReplaced) {
  TSample& master = *Generator().Samples().At(0);
  ASSERT_TRUE(master.CreateSampleBuffer(1000, 1, 16, 44100));
  // A value to recognise the old audio by after the undo.
  master.ChannelData(0)[500] = 77.0f;
  master.SliceMarkers().AddMarker(new TSampleSliceMarker(0), true);
  master.SliceMarkers().AddMarker(new TSampleSliceMarker(500), true);
  ASSERT_TRUE(Generator().IsSliced());
  ASSERT_EQ(Generator().Samples().Count(), 3);
  // A slice is selected; the take still replaces the master.
  Generator().SelectSample(2);
  // Written in lower case on purpose: the comparison with the default name ignores case, so the
  // instrument keeps its name and the counter stays at 0.
  mSong->Instruments().At(0)->mName = TString(u"recorded sample 03");
  mSong->ClearUndoHistory();

  RecordThreeBlocks(2);
  EXPECT_EQ(master.SliceMarkers().Count(), 0);
  ASSERT_EQ(Generator().Samples().Count(), 1);
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 160);
  EXPECT_EQ(RecordUtf8(mSong->Instruments().At(0)->mName.Value()), "recorded sample 03") << "names begin so already";
  EXPECT_EQ(mSong->GlobalSongData().mRecordSampleNameCounter.Value(), 0);
  EXPECT_EQ(UndoStepCount(*mSong), 1);

  mSong->Undo();
  EXPECT_EQ(master.SliceMarkers().Count(), 2);
  EXPECT_EQ(Generator().Samples().Count(), 3);
  ASSERT_EQ(Generator().Samples().At(0)->FrameCount(), 1000);
  EXPECT_FLOAT_EQ(Generator().Samples().At(0)->ChannelData(0)[500], 77.0f);
}

TEST_F(RecordManagerTest, OnlySongsOfFlag8CreateAnInstrumentForATake) {
  Prefs().mRecordCreateNewInstrument = true;
  // The product's song (flags 4): the take goes into the selected instrument.
  mSong = TPtr<TKorvaneSong>(new TLumboSong(4));
  AppendInstrument(*mSong, u"Drums");
  mSong->SetSelectedInstrumentIndex(0);
  mSong->SelectSample(0);
  // The recorder's open state belongs to the song's own manager, so a new song needs it opened
  // again.
  Manager().SetRecorderOpen(true);
  const int count = mSong->Instruments().Count();
  RecordThreeBlocks(2);
  EXPECT_EQ(mSong->Instruments().Count(), count);
  EXPECT_EQ(mSong->Instruments().At(0)->SampleGenerator().Samples().At(0)->FrameCount(), 160);

  // A song of flag 8 takes the first empty instrument from the selected one on, here a new one.
  mSong = TPtr<TKorvaneSong>(new TKorvaneSong(8));
  AppendInstrument(*mSong, u"Drums");
  // With audio in its only sample, the first instrument no longer counts as empty. The search from
  // index 0 finds no other, so a new instrument is added at index 1.
  ASSERT_TRUE(mSong->Instruments().At(0)->SampleGenerator().Samples().At(0)->CreateSampleBuffer(10, 1, 16, 44100));
  mSong->SetSelectedInstrumentIndex(0);
  Manager().SetRecorderOpen(true);
  RecordThreeBlocks(2);
  ASSERT_EQ(mSong->Instruments().Count(), 2);
  EXPECT_EQ(mSong->mSelectedInstrumentIndex.Value(), 1);
  EXPECT_EQ(mSong->Instruments().At(0)->SampleGenerator().Samples().At(0)->FrameCount(), 10);
  TInstrumentSampleGenerator& added = mSong->Instruments().At(1)->SampleGenerator();
  ASSERT_GE(added.Samples().Count(), 1);
  // The take is expected in the last sample; how many come before it is left open.
  EXPECT_EQ(added.Samples().At(added.Samples().Count() - 1)->FrameCount(), 160);
  // Creating the instrument and loading the take are one step, so a single undo removes both.
  mSong->Undo();
  EXPECT_EQ(mSong->Instruments().Count(), 1);
}

TEST_F(RecordManagerTest, ADeviceChangeDuringATakeCancelsItAndDeletesItsFile) {
  // With four pairs, index 3 is the last valid channel, which becomes invalid on the smaller
  // device below.
  mDevices.mInputPairs = 4;
  Prefs().mRecordInputChannel = 3;
  Manager().StartRecording();
  PostStartOrEnd(true);
  PostBlock(2, 100, 0.0f, 0);
  PumpUntilIdle();
  // Kept for the checks after the cancel, when the manager has no file to ask for.
  const std::string path = TakePath();
  ASSERT_TRUE(std::filesystem::exists(path));

  // The notice arrives before the device changes. The manager has to cancel the take at this point
  // and set the channel to -1, while remembering the 3 for the device that follows.
  mDevices.AudioDeviceChangedObservable().Notify(TObservable::kWillChange);
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_TRUE(Manager().mRecordingCancelled.Value());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Prefs().mRecordInputChannel.Value(), -1);
  // The new device has two pairs: the remembered pair 3 becomes the last one.
  mDevices.mInputPairs = 2;
  mDevices.AudioDeviceChangedObservable().Notify(TObservable::kDidChange);
  // Index 3 clamped to two pairs gives 1.
  EXPECT_EQ(Prefs().mRecordInputChannel.Value(), 1);

  // The player's late reports of the cancelled take change nothing.
  PostBlock(2, 100, 0.0f, 1);
  PostStartOrEnd(false);
  PumpUntilIdle();
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 0);
  EXPECT_EQ(UndoStepCount(*mSong), 0);
  // The late block is not counted: the figure stays at the 100 frames written before the cancel.
  EXPECT_EQ(Manager().mRecordedFrames.Value(), 100);

  // A device that closes leaves no channel; the next open one clamps what it had.
  mDevices.AudioDeviceChangedObservable().Notify(TObservable::kWillChange);
  mDevices.mAudioDeviceOpen = false;
  mDevices.AudioDeviceChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(Prefs().mRecordInputChannel.Value(), -1);
}

// Without pairs the result is -1. Otherwise the channel is brought into 0 to pairs - 1: of two
// pairs, -1 becomes 0 and 2 becomes 1, and 7 of one pair becomes 0.
TEST_F(RecordManagerTest, TheInputChannelRule) {
  struct TCase {
    int channel, pairs, expected;
  };
  const TCase cases[] = {{-1, 2, 0}, {-1, 0, -1}, {0, 2, 0}, {1, 2, 1}, {2, 2, 1}, {7, 1, 0}, {3, 0, -1}};
  for (const TCase& test : cases) {
    EXPECT_EQ(TRecordManager::ClampInputChannel(test.channel, test.pairs), test.expected)
        << test.channel << " of " << test.pairs;
  }
  // A new song clamps the preference to the open device.
  Prefs().mRecordInputChannel = 5;
  mDevices.mInputPairs = 2;
  // Creating the song is enough to apply the rule: 5 becomes 1 with two pairs.
  const TPtr<TKorvaneSong> other(new TKorvaneSong(4));
  EXPECT_EQ(Prefs().mRecordInputChannel.Value(), 1);
}

TEST_F(RecordManagerTest, CancellingAndClosingTheRecorderDropTheTake) {
  Manager().StartRecording();
  std::string path = TakePath();
  // False keeps the file on disk, and the take still counts as cancelled.
  Manager().CancelRecording(false);
  EXPECT_TRUE(std::filesystem::exists(path)) << "kept when asked to";
  EXPECT_TRUE(Manager().mRecordingCancelled.Value());
  // The player's late reports are ignored: the toggle stays free.
  PostStartOrEnd(true);
  PumpUntilIdle();
  EXPECT_FALSE(Manager().mRecording.Value());
  EXPECT_TRUE(Manager().CanToggleRecording());
  PostStartOrEnd(false);
  PumpUntilIdle();
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 0);

  // A new start clears the cancel; a second start keeps the take; closing the recorder
  // cancels and deletes.
  Manager().StartRecording();
  EXPECT_FALSE(Manager().mRecordingCancelled.Value());
  path = TakePath();
  // The take is still armed, so the second call must not create another file or drop the first.
  Manager().StartRecording();
  EXPECT_EQ(TakePath(), path);
  PostStartOrEnd(true);
  PumpUntilIdle();
  Manager().SetRecorderOpen(false);
  EXPECT_FALSE(Manager().mRecorderOpen.Value());
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(UndoStepCount(*mSong), 0);
  EXPECT_TRUE(mBoxes.empty());
}

TEST_F(RecordManagerTest, ATakeThatCannotBeLoadedIsOfferedForACopy) {
  const std::string copy = TemporaryFolder() + "Backup.wav";
  // The take is written as usual; just the loading at its end fails.
  mFiles.mFail = true;
  // Headless (No): nothing is copied, the file stays the song's.
  RecordThreeBlocks(2);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{
                {"Failed to load the recorded sample. Probably you are running out of free memory.", 2}}));
  ASSERT_EQ(mBoxes.size(), 1u);
  // Asking for the text at position 0 compares the beginning only, so the box may say more after
  // it.
  EXPECT_EQ(mBoxes[0].rfind("Backup recorded sample: Loading the recorded sample failed. Would you like to make a "
                            "copy of the recorded sample, so you can try loading it later on again?",
                            0),
            0u)
      << mBoxes[0];
  EXPECT_TRUE(mDialogs.mTitles.empty());
  // The file is kept after a No, so the recording is not lost with the answer.
  EXPECT_TRUE(std::filesystem::exists(mTakePath));

  // Yes, and an existing folder: nothing goes into it.
  mBoxes.clear();
  mAnswerYes = true;
  const std::string folder = TemporaryFolder() + "Chosen";
  std::filesystem::create_directories(folder);
  // The dialog is asked once and answers with a folder instead of a file path.
  mDialogs.mPath = folder;
  RecordThreeBlocks(2);
  EXPECT_EQ(mDialogs.mTitles.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // Yes, and a path: the file is copied there.
  mDialogs.mTitles.clear();
  mDialogs.mProposedNames.clear();
  mDialogs.mPath = copy;
  RecordThreeBlocks(2);
  ASSERT_EQ(mDialogs.mTitles.size(), 1u);
  EXPECT_EQ(mDialogs.mTitles[0], "Make a copy of the recorded sample");
  EXPECT_EQ(mDialogs.mProposedNames[0], "Recorded_Sample Backup");
  EXPECT_EQ(SoxInfo(copy, "-s"), "160");
  // Here the user gets a copy, so the take's own file has to remain.
  EXPECT_TRUE(std::filesystem::exists(mTakePath));
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 0);

  // Headless, with boxes suppressed: nobody is asked, nothing blocks, nothing is copied.
  mBoxes.clear();
  mDialogs.mTitles.clear();
  // Lasts to the end of the test, so this case must come last. While it is in force the fixture's
  // box handler is not called, and without an answer no dialog opens.
  const TScopedMessageBoxSuppression headless;
  RecordThreeBlocks(2);
  EXPECT_TRUE(mBoxes.empty());
  EXPECT_TRUE(mDialogs.mTitles.empty());
}

TEST_F(RecordManagerTest, ABlockThatCannotBeWrittenEndsTheTakeAndOffersToMoveTheFile) {
  const std::string moved = TemporaryFolder() + "Moved.wav";
  mAnswerYes = true;
  mDialogs.mPath = moved;
  Manager().StartRecording();
  const std::string path = TakePath();
  PostStartOrEnd(true);
  // The start report is handled first, so that the block is the only thing left to process under
  // the size limit.
  PumpUntilIdle();
  // 100000 frames of two 4-byte channels make 800000 bytes, far beyond the limit of 4096.
  PostBlock(2, 100000, 0.0f, 0);
  {
    // The block is written when the queue is pumped, not when it is posted, so the limit has to
    // cover no more than the pump.
    const TFileSizeLimit full(4096);
    PumpUntilIdle();
  }
  EXPECT_TRUE(Manager().mRecordingCancelled.Value());
  EXPECT_FALSE(Manager().IsTakeActive());
  EXPECT_EQ(Manager().RecordFile(), nullptr);
  ASSERT_EQ(mBoxes.size(), 1u);
  EXPECT_EQ(mBoxes[0].rfind("Backup recorded sample: Failed to write the recorded sample to disk. Please make sure "
                            "that enough disk space is available for temporary files.",
                            0),
            0u)
      << mBoxes[0];
  // Unlike after a failed load, the file is moved and not copied: it exists at the chosen place,
  // is gone from the old one, and the song forgets its path.
  EXPECT_TRUE(std::filesystem::exists(moved));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(mSong->TempSampleRefPaths().empty()) << "the song lets go of the take";

  // The player's end report changes nothing.
  PostStartOrEnd(false);
  PumpUntilIdle();
  EXPECT_EQ(Generator().Samples().At(0)->FrameCount(), 0);
  EXPECT_EQ(UndoStepCount(*mSong), 0);
}

}  // namespace
