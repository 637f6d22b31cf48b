/*
 * Runs the commands that play and stop prehear and preview notes against an engine that only
 * records, and checks which track, column, volume and time they ask for. Some commands are
 * executed directly; others are sent by the handler and run once the test pumps the audio role.
 * All of them work on the handler's shared counters, which keep the track and column of the last
 * prehear note and the stop that is still pending. Commands the engine defers are executed by the
 * tests by hand.
 */
#include "base/threads/ThreadCommunicator.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/views/FileHandlerTestSupport.h"
#include "views/files/FileHandlerCommands.h"

#include <cmath>

namespace {

// The engine's side of prehear and preview notes: a playing song of three sequencer tracks,
// the master and a send; notes, stops and scheduled commands are recorded.
class TNoteTestEngine : public TFakePlayerEngine {
public:
  // Compared as a whole, volume included, with exact float equality; that works because the
  // volumes used, 0.25 and 1.0, have exact float values. Panning has no field here and is checked
  // when the note arrives.
  struct TNote {
    int mInstrument;
    int mSample;
    int mTrack;
    int mColumn;
    int mNote;
    float mVolume;
    bool operator==(const TNote&) const = default;
  };
  // Two different offsets, so that a test can tell from the recorded number which quantisation was
  // asked for.
  int64_t QuantisedStartOffset(int quantisation) const override { return quantisation == 3 ? 4096 : 512; }
  void SubmitCommandAtOffset(TCommand* command, int64_t offset) override {
    // The list holds a reference to the command. Clearing the list gives it up, which is how a
    // test plays an engine that drops its commands.
    mScheduled.push_back({TPtr<TCommand>(command), offset});
  }
  // Tracks 0 to 2 are sequencer tracks, 3 is the master and 4 the send, five in all.
  int PlayingSequencerTrackCount() const override { return 3; }
  int PlayingTrackCount() const override { return 5; }
  int PlayingSelectedTrackIndex() const override { return mSelectedTrack; }
  // Depends on the track, so the column shows where it came from: track 1 gives 3, while the
  // master would give 5.
  int LiveInputNoteColumn(int track) const override { return track + 2; }
  void TriggerSampleNote(int instrument, int sample, int track, int column, int note, float volume,
                         float panning) override {
    mNotes.push_back({instrument, sample, track, column, note, volume});
    EXPECT_FLOAT_EQ(panning, 0.5f);
  }
  void StopNote(int track, int column) override { mStops.emplace_back(track, column); }

  int mSelectedTrack = 1;
  std::vector<TNote> mNotes;
  std::vector<std::pair<int, int>> mStops;
  std::vector<std::pair<TPtr<TCommand>, int64_t>> mScheduled;
};

class FileHandlerCommandsTest : public FileHandlerTest {
protected:
  void SetUp() override {
    FileHandlerTest::SetUp();
    Prefs().mPrehearSampleFilesOnMaster = false;
    // Differs from the 1.0 that a prehear command plays with, so a preview note's 0.25 can only
    // come from this preference.
    Prefs().mPrehearSampleVolume = 0.25f;
  }
  const TPtr<TSampleLoadCounters>& Counters() const { return Handler().Counters(); }
  static TDoor<TEnginePreviewNotes> Notes() { return Handler().Doors().mPreviewNotes; }
};

TEST_F(FileHandlerCommandsTest, PrehearNotesPlayOnTheSelectedSequencerTrackOrOnTheMaster) {
  TNoteTestEngine engine;
  struct TPlaceCase {
    const char* mName;
    bool mOnMaster;
    int mSelected;
    int mTrack;
    int mColumn;
  };
  // Selections 0 to 2 would stay on their own track, while 3, 4 and 9 fall back to the master at
  // index 3. Column 11 there is not the engine's live column, which would be 5.
  for (const TPlaceCase& test : {TPlaceCase{"sequencer track", false, 1, 1, 3}, TPlaceCase{"on master", true, 1, 3, 11},
                                 TPlaceCase{"master selected", false, 3, 3, 11},
                                 TPlaceCase{"send selected", false, 4, 3, 11},
                                 TPlaceCase{"beyond the tracks", false, 9, 3, 11}}) {
    SCOPED_TRACE(test.mName);
    Prefs().mPrehearSampleFilesOnMaster = test.mOnMaster;
    engine.mSelectedTrack = test.mSelected;
    engine.mNotes.clear();
    const TPtr<TFileHandlerTriggerPrehearSampleCommand> command(
        new TFileHandlerTriggerPrehearSampleCommand(Counters(), Notes(), -1, 0, 0));
    command->Execute();
    EXPECT_EQ(engine.mNotes, (std::vector<TNoteTestEngine::TNote>{{-1, 0, test.mTrack, test.mColumn, 48, 1.0f}}));
    EXPECT_EQ(Counters()->mPrehearTrack.load(), test.mTrack);
    EXPECT_EQ(Counters()->mPrehearColumn.load(), test.mColumn);
  }
}

TEST_F(FileHandlerCommandsTest, QuantisedStartsWaitForTheirBeatOrBarWhilePlaying) {
  TNoteTestEngine engine;
  // The same quantisation as the command further down, but with the engine not playing: there is
  // no beat to wait for, so the note sounds at once.
  const TPtr<TFileHandlerTriggerPrehearSampleCommand> stopped(
      new TFileHandlerTriggerPrehearSampleCommand(Counters(), Notes(), -1, 0, 3));
  stopped->Execute();
  EXPECT_EQ(engine.mNotes.size(), 1u);
  EXPECT_TRUE(engine.mScheduled.empty());

  engine.mPlaying = true;
  engine.mNotes.clear();
  const TPtr<TFileHandlerTriggerPrehearSampleCommand> bar(
      new TFileHandlerTriggerPrehearSampleCommand(Counters(), Notes(), -1, 0, 3));
  bar->Execute();
  EXPECT_TRUE(engine.mNotes.empty());
  ASSERT_EQ(engine.mScheduled.size(), 1u);
  EXPECT_EQ(engine.mScheduled[0].first.Get(), bar.Get());
  EXPECT_EQ(engine.mScheduled[0].second, 4096);
  // At its offset it plays at once.
  engine.mScheduled[0].first->Execute();
  // The same command object runs twice. The second run plays its note and does not schedule itself
  // again, or the list would hold two entries.
  EXPECT_EQ(engine.mNotes.size(), 1u);
  EXPECT_EQ(engine.mScheduled.size(), 1u);
}

TEST_F(FileHandlerCommandsTest, APreviewThatKeepsSoundingStopsAfterItsTimeUnlessAnotherFollows) {
  TNoteTestEngine engine;
  engine.mSampleRate = 48000.0;
  Handler().TriggerInstrumentPreview(2, true, 0);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(engine.mNotes, (std::vector<TNoteTestEngine::TNote>{{2, -1, 1, 3, 48, 0.25f}}));
  ASSERT_EQ(engine.mScheduled.size(), 1u);
  // A second and a half in sample frames: 48000 / 1000 * 1500 = 72000.
  EXPECT_EQ(engine.mScheduled[0].second, std::llround(48000.0 / 1000.0 * 1500.0));
  auto* firstStop = dynamic_cast<TFileHandlerStopInstrumentPreviewCommand*>(engine.mScheduled[0].first.Get());
  ASSERT_NE(firstStop, nullptr);
  EXPECT_EQ(Counters()->mPendingPreviewStop.load(), firstStop);

  // A second preview takes the note over: the first stop is cancelled.
  Handler().TriggerInstrumentPreview(2, true, 0);
  PumpRole(kThreadRoleAudio);
  ASSERT_EQ(engine.mScheduled.size(), 2u);
  EXPECT_TRUE(firstStop->IsCancelled());
  // The engine still holds the cancelled stop and runs it when its time comes. It must then do
  // nothing, or it would cut off the second preview's note on the same track and column.
  firstStop->Execute();
  EXPECT_TRUE(engine.mStops.empty());
  engine.mScheduled[1].first->Execute();
  EXPECT_EQ(engine.mStops, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(Counters()->mPendingPreviewStop.load(), nullptr);

  // A preview that ends by itself queues no stop.
  Handler().TriggerInstrumentPreview(3, false, 0);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(engine.mScheduled.size(), 2u);
  // A pending stop that the engine drops forgets itself.
  Handler().TriggerInstrumentPreview(3, true, 0);
  PumpRole(kThreadRoleAudio);
  ASSERT_EQ(engine.mScheduled.size(), 3u);
  EXPECT_NE(Counters()->mPendingPreviewStop.load(), nullptr);
  // Releasing the list drops the queued stop before it ran; the pending pointer has to become null
  // with it, so that it does not point at a command that is gone.
  engine.mScheduled.clear();
  EXPECT_EQ(Counters()->mPendingPreviewStop.load(), nullptr);
}

TEST_F(FileHandlerCommandsTest, WithoutAnEngineOrWhileItIsSetUpNothingPlays) {
  {
    // No engine exists in this block, so executing both commands must simply return. The engine
    // for the second half is made only after the block ends.
    const TPtr<TFileHandlerTriggerPrehearSampleCommand> command(
        new TFileHandlerTriggerPrehearSampleCommand(Counters(), Notes(), -1, 0, 0));
    command->Execute();
    const TPtr<TFileHandlerStopInstrumentPreviewCommand> stop(
        new TFileHandlerStopInstrumentPreviewCommand(Counters(), Notes(), 0, 0));
    stop->Execute();
  }
  TNoteTestEngine engine;
  engine.mSettingUp = true;
  Handler().TriggerInstrumentPreview(1, true, 0);
  PumpRole(kThreadRoleAudio);
  const TPtr<TFileHandlerStopInstrumentPreviewCommand> stop(
      new TFileHandlerStopInstrumentPreviewCommand(Counters(), Notes(), 0, 0));
  stop->Execute();
  EXPECT_TRUE(engine.mNotes.empty());
  EXPECT_TRUE(engine.mStops.empty());
  EXPECT_TRUE(engine.mScheduled.empty());
}

}  // namespace
