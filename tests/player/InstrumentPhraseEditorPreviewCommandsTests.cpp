// The phrase preview commands against the real engine, run in the Audio role on the test
// thread: quantised commands run at once while stopped and hand themselves back once while
// playing, Play/Stop toggles, Play restarts, a master or send selection plays on the last
// sequencer track, and the pending-start counter always returns to 0.

#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/engine/InstrumentPhraseEditorPreviewCommands.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts its runs: a deferred command runs once more at its quantisation point.
class TCountedPlayStop : public TInstrumentPhraseEditorPlayStopPreviewCommand {
public:
  TCountedPlayStop(int* runs, int startLine, int quantisation)
      : TInstrumentPhraseEditorPlayStopPreviewCommand(0, 0, 48, startLine, quantisation), mRuns(runs) {}
  void Execute() override {
    ++*mRuns;
    TInstrumentPhraseEditorPlayStopPreviewCommand::Execute();
  }

private:
  int* mRuns;
};

class InstrumentPhraseEditorPreviewCommandsTest : public PlayerEngineTest {
protected:
  // One instrument with a 64-line phrase; tracks 0..2, the master (3), a send track (4).
  void SetUp() override {
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Phrases");
    ASSERT_TRUE(instrument->SampleGenerator().Samples().At(0)->CreateSampleBuffer(100, 1, 16, 44100));
    instrument->PhraseGenerator().InsertPhrase(0);
    instrument->PhraseGenerator().SelectPhrase(0);
    for (int track = 0; track < 3; ++track) {
      InsertTrack(Song(), track, u"T");
    }
    const TPtr<TSequencerTrack> send(new TSequencerSendTrack());
    Song().Tracks().InsertNode(send.Get(), Song().Tracks().Count());
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    SetBlockSize(*mpEngine, 64);
    SetPairs(*mpEngine, 0, 1);
    PumpUntilIdle();
    Block();
  }
  void Block(const THostTimeInfo* host = nullptr) { ProcessBlock(*mpEngine, mNone, mOutputs, 64, host); }
  void Run(TCommand* command) {
    mpEngine->SubmitCommand(command, 0);
    Block();
  }
  void StartSong() {
    mpEngine->SubmitCommand(new TPlaySongRequest(0, 0, true, true), 0);
    Block();
    Block();
    ASSERT_TRUE(mpEngine->IsPlaying());
  }
  void WalkFrames(int frames) {
    for (int done = 0; done < frames; done += 64) {
      Block();
    }
  }
  TPlayerSong& PlayerSong() const { return mpEngine->PlayerSong(); }
  bool Previewing(int track) const { return PlayerSong().IsPhrasePreviewPlaying(track); }
  std::vector<int32_t> Lines(int track) const {
    std::vector<int32_t> lines;
    return PlayerSong().PhrasePlayPositions(lines, track, 0, 0);
  }

  TPlayerEngine* mpEngine = nullptr;
  TEngineTestChannels mNone{0, 0};
  TEngineTestChannels mOutputs{1, 64};
};

}  // namespace

TEST_F(InstrumentPhraseEditorPreviewCommandsTest, AStoppedSongRunsAQuantisedCommandAtOnce) {
  for (const int quantisation : {1, 2, 3}) {
    int runs = 0;
    Run(new TCountedPlayStop(&runs, 0, quantisation));
    EXPECT_EQ(runs, 1) << quantisation;
    EXPECT_TRUE(Previewing(0)) << quantisation;
    Run(new TInstrumentPhraseEditorStopPreviewCommand());
    Block();
    EXPECT_FALSE(Previewing(0)) << quantisation;
  }
}

TEST_F(InstrumentPhraseEditorPreviewCommandsTest, APlayingSongRunsItOnceMoreAtTheNextBeat) {
  StartSong();
  // A little into the first beat, so that its next beat lies ahead.
  WalkFrames(640);
  const int untilBeat = mpEngine->SamplesUntilQuantizationPoint(2);
  ASSERT_GT(untilBeat, 64);
  int runs = 0;
  Run(new TCountedPlayStop(&runs, 0, 2));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Previewing(0));
  WalkFrames(untilBeat - 128);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Previewing(0));
  WalkFrames(128);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(Previewing(0));
  WalkFrames(6000);
  EXPECT_EQ(runs, 2);
}

TEST_F(InstrumentPhraseEditorPreviewCommandsTest, PlayStopTwiceStartsThenStopsAndPlayRestartsFromLineZero) {
  Run(new TInstrumentPhraseEditorPlayStopPreviewCommand(0, 0, 48, 0, 0));
  EXPECT_TRUE(Previewing(0));
  Run(new TInstrumentPhraseEditorPlayStopPreviewCommand(0, 0, 48, 0, 0));
  Block();
  EXPECT_FALSE(Previewing(0));

  // From the cursor's line, then Play starts it over from its start.
  Run(new TInstrumentPhraseEditorPlayStopPreviewCommand(0, 0, 48, 5, 0));
  EXPECT_EQ(Lines(0), std::vector<int32_t>{5});
  const TPtr<TInstrumentPhrasePreviewStartCounter> counter(new TInstrumentPhrasePreviewStartCounter());
  Run(new TInstrumentPhraseEditorStartPreviewCommand(counter, 0, 0, 48, 0, 0));
  EXPECT_TRUE(Previewing(0));
  EXPECT_EQ(Lines(0), std::vector<int32_t>{0});
  EXPECT_EQ(counter->Pending(), 0);
}

TEST_F(InstrumentPhraseEditorPreviewCommandsTest, AMasterOrSendSelectionPlaysOnTheLastSequencerTrack) {
  ASSERT_EQ(PlayerSong().MasterTrackIndex(), 3);
  for (const auto& [selected, expected] : {std::pair{4, 2}, std::pair{3, 2}, std::pair{1, 1}}) {
    Song().mSelectedTrackIndex = selected;
    PumpUntilIdle();
    Block();
    ASSERT_EQ(PlayerSong().SelectedTrackIndex(), selected);
    Run(new TInstrumentPhraseEditorPlayStopPreviewCommand(0, 0, 48, 0, 0));
    EXPECT_TRUE(Previewing(expected)) << selected;
    Run(new TInstrumentPhraseEditorStopPreviewCommand());
    Block();
    EXPECT_FALSE(Previewing(expected)) << selected;
  }
}

TEST_F(InstrumentPhraseEditorPreviewCommandsTest, TheStartCounterReturnsToZeroWhetherTheCommandRanOrNot) {
  const TPtr<TInstrumentPhrasePreviewStartCounter> counter(new TInstrumentPhrasePreviewStartCounter());
  {
    const TPtr<TCommand> discarded(new TInstrumentPhraseEditorStartPreviewCommand(counter, 0, 0, 48, 0, 2));
    const TPtr<TCommand> second(new TInstrumentPhraseEditorStartPreviewCommand(counter, 0, 0, 48, 0, 2));
    EXPECT_EQ(counter->Pending(), 2);
  }
  EXPECT_EQ(counter->Pending(), 0);

  // While playing, a deferred start stays pending until it ran at the beat.
  StartSong();
  WalkFrames(640);
  mpEngine->SubmitCommand(new TInstrumentPhraseEditorStartPreviewCommand(counter, 0, 0, 48, 0, 2), 0);
  Block();
  EXPECT_EQ(counter->Pending(), 1);
  WalkFrames(mpEngine->SamplesUntilQuantizationPoint(2) + 64);
  EXPECT_EQ(counter->Pending(), 0);
  EXPECT_TRUE(Previewing(0));

  // Without an engine the start only gives its count back.
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TPtr<TCommand> start(new TInstrumentPhraseEditorStartPreviewCommand(counter, 0, 0, 48, 0, 0));
    start->Execute();
    EXPECT_EQ(counter->Pending(), 0);
  }
  EXPECT_EQ(counter->Pending(), 0);
}
