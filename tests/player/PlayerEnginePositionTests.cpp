/*
 * Checks that the engine's clock keeps line, bar, beat, tempo and metronome in step with the
 * samples it has processed. The fixture sets the song's timing and builds an engine from it. The
 * tests then drive that engine on the test thread, either with small blocks or with direct calls
 * made in the Audio role. Edits on the song side and changes on the engine side cross between
 * roles through queues, so a test has to pump them before it looks at the other side. Commands
 * submitted with a sample offset look at or change the engine in the middle of a block.
 */
#include "model/pattern/PatternSequence.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/song/PlayerSong.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs a function when it falls due, on the audio thread.
class TPositionProbe : public TCommand {
public:
  // Most actions capture test locals by reference, so the block that runs the command has to be
  // processed before those locals go out of scope.
  explicit TPositionProbe(std::function<void()> action) : mAction(std::move(action)) {}
  void Execute() override { mAction(); }

private:
  std::function<void()> mAction;
};

}  // namespace

class PlayerEnginePositionTest : public PlayerEngineTest {
protected:
  // 120 BPM, 4 lines per beat, 12 ticks per line unless a test sets others before MakeClock.
  void SetUp() override {
    // The base goes first because it makes the song that Song() returns.
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    Song().GlobalSongData().mTicksPerLine = 12;
  }
  // The pair counts and block size match mNone and mOutputs, which Block passes on. A test that
  // wants larger blocks needs buffers of its own.
  TPlayerEngine& MakeClock() {
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, 64);
    SetPairs(engine, 0, 1);
    return engine;
  }
  // `frames` must not exceed 64, the length of the output buffers. Without a host record the
  // transport keeps the state an earlier block gave it.
  void Block(TPlayerEngine& engine, int frames, const THostTimeInfo* host = nullptr) {
    ProcessBlock(engine, mNone, mOutputs, frames, host);
  }
  // The block has no frames, so the transport starts while the position stays at the very start of
  // the first line.
  void StartPlaying(TPlayerEngine& engine) {
    const THostTimeInfo playing = PlayState(true);
    Block(engine, 0, &playing);
  }
  // Walks `frames` in 64-frame blocks and calls `visit` after each.
  void Walk(TPlayerEngine& engine, int frames, const std::function<void()>& visit = {}) {
    // The last block is cut to what is left, so the walk covers exactly `frames` samples.
    for (int done = 0; done < frames; done += 64) {
      Block(engine, std::min(64, frames - done));
      if (visit) {
        visit();
      }
    }
  }

private:
  TEngineTestChannels mNone{0, 0};
  TEngineTestChannels mOutputs{1, 64};
};

TEST_F(PlayerEnginePositionTest, TheLineWrapsAtTheEndOfEveryBarOfTheHostsSignature) {
  struct BarCase {
    int mNumerator;
    int mDenominator;
    int mLinesPerBeat;
    int mLinesPerBar;
  };
  // Lines per bar are numerator * lines per beat * 4 / denominator: 7/8 at 8 lines gives 7 * 8 * 4
  // / 8 = 28. The zero denominator gives the same 16 lines as 4/4.
  const BarCase cases[] = {{4, 4, 4, 16}, {6, 8, 4, 12}, {3, 4, 4, 12}, {7, 8, 8, 28}, {4, 0, 4, 16}};
  for (const BarCase& bar : cases) {
    TGlobalSongData& data = Song().GlobalSongData();
    data.mSignatureNumerator = bar.mNumerator;
    data.mSignatureDenominator = bar.mDenominator;
    data.mLinesPerBeat = bar.mLinesPerBeat;
    TPlayerEngine& engine = MakeClock();
    EXPECT_EQ(engine.LinesPerBar(), bar.mLinesPerBar) << bar.mNumerator << "/" << bar.mDenominator;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }

  // The last case left a denominator of 0 in the song, so 4/4 is put back before the engine is
  // made.
  Song().GlobalSongData().mSignatureNumerator = 4;
  Song().GlobalSongData().mSignatureDenominator = 4;
  Song().GlobalSongData().mLinesPerBeat = 4;
  TPlayerEngine& engine = MakeClock();
  StartPlaying(engine);
  std::vector<int> lines = {engine.CurrentLine()};
  std::vector<double> lineStarts = {engine.LineStartBeats()};
  // 18 lines of 5512.5 samples.
  Walk(engine, 18 * 5512, [&] {
    if (engine.CurrentLine() != lines.back()) {
      lines.push_back(engine.CurrentLine());
      lineStarts.push_back(engine.LineStartBeats());
    }
  });
  const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
  EXPECT_EQ(lines, expected);
  EXPECT_DOUBLE_EQ(lineStarts[15], 15 * 0.25);
  // The bar's wrap starts the beats again at the pattern start.
  EXPECT_DOUBLE_EQ(lineStarts[16], 0.0);
  EXPECT_DOUBLE_EQ(lineStarts[17], 0.25);
}

TEST_F(PlayerEnginePositionTest, ATempoChangeInTheEventPassReachesBothRecordsAtItsSampleAndOneBetweenBlocksAtOnce) {
  TPlayerEngine& engine = MakeClock();
  SetBlockSize(engine, 256);
  // The fixture's output buffers hold 64 frames, too few for this block of 256.
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 256);
  std::vector<std::pair<float, float>> seen;
  const auto record = [&] { seen.emplace_back(engine.mTimeInfo.mTempo.Load(), engine.mCompensatedTimeInfo.mTempo.Load()); };
  // The probes stand on both sides of the tempo change at sample 100: the one at 32 must read 120
  // and the one at 200 must read 150, in both records.
  engine.ScheduleAutomationCommand(new TPositionProbe(record), 32);
  engine.ScheduleAutomationCommand(new TPositionProbe(record), 200);
  engine.SubmitCommand(new TPositionProbe([&] { engine.SetTempo(150.0f, 150.0f, true); }), 100);

  ProcessBlock(engine, none, outputs, 256, nullptr);

  const std::vector<std::pair<float, float>> expected = {{120.0f, 120.0f}, {150.0f, 150.0f}};
  EXPECT_EQ(seen, expected);
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 150.0f);

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetTempo(90.0f, 90.0f, false);
  }
  EXPECT_FLOAT_EQ(engine.mTimeInfo.mTempo.Load(), 90.0f);
  EXPECT_FLOAT_EQ(engine.mCompensatedTimeInfo.mTempo.Load(), 90.0f);
  // 44100 * 60 / 90 / 4 = 7350 samples, so the line length follows the tempo without another
  // block.
  EXPECT_DOUBLE_EQ(engine.mTimeInfo.mSamplesPerLine.Load(), 44100.0 * 60.0 / 90.0 / 4.0);
}

TEST_F(PlayerEnginePositionTest, ATempoFromTheGuiReachesTheEngineAndTheEnginesOwnTempoNotifiesTheSongOnce) {
  TPlayerEngine& engine = MakeClock();
  Song().GlobalSongData().mBeatsPerMin = 140.0f;
  // The edit is still waiting in a queue, so the engine keeps 120 until the pump delivers it.
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 120.0f);
  PumpUntilIdle();
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 140.0f);
  EXPECT_FLOAT_EQ(engine.mTimeInfo.mTempo.Load(), 140.0f);

  const TPtr<TRecordingObserver> songSide(new TRecordingObserver(kThreadRoleGui));
  Song().GlobalSongData().mBeatsPerMin.AddNotifier(songSide.Get(), &TRecordingObserver::OnNotify);
  // Drops whatever was recorded up to here, so that the codes below come from the engine's change
  // alone.
  songSide->Clear();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetTempo(150.0f, 150.0f, false);
  }
  // The engine's own tempo must not post a command back to its own role. The song hears of it
  // through the pump that follows.
  EXPECT_FALSE(Communicator().Queue(kThreadRoleAudio, kThreadRoleAudio).IsPending());
  PumpUntilIdle();
  EXPECT_EQ(songSide->Codes(), (std::vector<int>{2, 3}));
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 150.0f);
  EXPECT_FLOAT_EQ(Song().GlobalSongData().mBeatsPerMin.Value(), 150.0f);

  // Requests clamp to 20 .. 999 and apply at once without blocks.
  engine.RequestTempo(5000.0f, 3.0f);
  PumpUntilIdle();
  // The nominal and the effective tempo are clamped separately: 5000 falls to 999 while 3 rises to
  // 20.
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 999.0f);
  EXPECT_FLOAT_EQ(engine.EffectiveBpm(), 20.0f);
}

TEST_F(PlayerEnginePositionTest, TheSamplesToTheNextBarStartAreNoneInsideAFreshLineAtABarStart) {
  TPlayerEngine& engine = MakeClock();
  std::vector<int> untilBar;
  std::vector<int> untilBeat;
  const auto measure = [&] {
    untilBar.push_back(engine.SamplesUntilNext(TPlayerEngine::kUntilNextBar));
    untilBeat.push_back(engine.SamplesUntilNext(TPlayerEngine::kUntilNextBeat));
  };
  // A start inside the intake, and a question right after it in the same intake.
  engine.SubmitCommand(new TPlaySongRequest(0, 0, true, true), 0);
  // Both commands are due at sample 0, so the probe relies on running after the start submitted
  // before it. It then finds a fresh line on a bar and reads 0 for both questions.
  engine.SubmitCommand(new TPositionProbe(measure), 0);
  Block(engine, 64);
  EXPECT_TRUE(engine.IsPlaying());
  // Later in the first line, the next bar lies 16 lines after its start.
  engine.SubmitCommand(new TPositionProbe(measure), 0);
  Block(engine, 64);
  // One block of 64 has passed since the start, which leaves 88200 - 64 = 88136 samples to the bar
  // and 22050 - 64 = 21986 to the beat.
  const std::vector<int> expectedBar = {0, static_cast<int>(16 * 5512.5 - 64)};
  const std::vector<int> expectedBeat = {0, static_cast<int>(4 * 5512.5 - 64)};
  EXPECT_EQ(untilBar, expectedBar);
  EXPECT_EQ(untilBeat, expectedBeat);
  EXPECT_EQ(engine.SamplesUntilNext(1), 0);
}

TEST_F(PlayerEnginePositionTest, SettingTheLineAtALineStartMakesItFreshAndAsksForAChaseAndASeek) {
  TPlayerEngine& engine = MakeClock();
  Block(engine, 64);
  EXPECT_FALSE(engine.IsRechaseRequested());
  EXPECT_FALSE(engine.Autoseek().IsRequested());
  // Taken after Block, which enters the Audio role by itself, and held to the end because the
  // calls below go straight to the engine.
  const TScopedThreadRole audio(kThreadRoleAudio);

  // Inside a line the new line is not fresh; a line past the pattern is its last.
  engine.SetLine(1000);
  // The pattern has 64 lines, so 1000 is cut to 63.
  EXPECT_EQ(engine.CurrentLine(), 63);
  EXPECT_FALSE(engine.IsFreshLine());

  // Puts the tick counter back at the start of a line. Without this the next SetLine would land
  // inside a line again and not be fresh.
  engine.TickTimeCounter().RestartLine();
  engine.SetLine(5);
  EXPECT_EQ(engine.CurrentLine(), 5);
  EXPECT_TRUE(engine.IsFreshLine());
  EXPECT_TRUE(engine.IsRechaseRequested());
  EXPECT_TRUE(engine.Autoseek().IsRequested());
  EXPECT_DOUBLE_EQ(engine.LineStartBeats(), 5 * 0.25);
  // The jump is published once.
  engine.PublishTimeInfo();
  EXPECT_TRUE(engine.mTimeInfo.mRelocated.Load());
  engine.PublishTimeInfo();
  EXPECT_FALSE(engine.mTimeInfo.mRelocated.Load());
}

TEST_F(PlayerEnginePositionTest, TheMetronomeClicksEveryBeatWithTheAccentOnTheBar) {
  Prefs().mMetronomeIsOn = true;
  TPlayerEngine& engine = MakeClock();
  const float volume = Song().GlobalSongData().mMetronomeVolume.Value();
  StartPlaying(engine);
  struct Click {
    int mLine;
    int mNote;
    float mVolume;
    int mColumn;
    // EXPECT_EQ on the vectors needs this. It compares the volumes exactly.
    bool operator==(const Click&) const = default;
  };
  std::vector<Click> clicks;
  int count = 0;
  // 16 * 5512 = 88192 samples stop 8 short of the next bar at 88200, which keeps that bar's click
  // out of the list.
  Walk(engine, 16 * 5512, [&] {
    const TPlayerSong& song = engine.PlayerSong();
    // The counter tells a new click from the last one, which stays readable. Beats lie 22050
    // samples apart, so a block of 64 cannot hide two clicks.
    if (song.DirectSampleTriggerCount() != count) {
      count = song.DirectSampleTriggerCount();
      const TPlayerSong::TDirectSampleTrigger& click = song.LastDirectSampleTrigger();
      clicks.push_back({engine.CurrentLine(), click.mNote, click.mVolume, click.mColumn});
      EXPECT_EQ(click.mInstrument, -2);
      EXPECT_EQ(click.mSample, 0);
      EXPECT_EQ(click.mTrack, song.MasterTrackIndex());
    }
  });
  const std::vector<Click> expected = {
      {0, 60, volume, 9}, {4, 48, volume * 0.5f, 9}, {8, 48, volume * 0.5f, 9}, {12, 48, volume * 0.5f, 9}};
  EXPECT_EQ(clicks, expected);
}

TEST_F(PlayerEnginePositionTest, LinesPerBeatAndTicksPerLineFromEitherSideReachTheRecordsAndTheSong) {
  TPlayerEngine& engine = MakeClock();
  Song().GlobalSongData().mLinesPerBeat = 8;
  PumpUntilIdle();
  EXPECT_EQ(engine.LinesPerBeat(), 8);
  EXPECT_EQ(engine.mTimeInfo.mLinesPerBeat.Load(), 8);
  EXPECT_DOUBLE_EQ(engine.mTimeInfo.mSamplesPerLine.Load(), 44100.0 * 60.0 / 120.0 / 8.0);
  // The bar grows with the lines per beat: 4 beats of 8 lines.
  EXPECT_EQ(engine.LinesPerBar(), 32);

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetTicksPerLine(6, false);
    // Below 1 counts as 1.
    engine.SetLinesPerBeat(0, false);
  }
  EXPECT_EQ(engine.mTimeInfo.mTicksPerLine.Load(), 6);
  EXPECT_EQ(engine.mCompensatedTimeInfo.mTicksPerLine.Load(), 6);
  EXPECT_EQ(engine.LinesPerBeat(), 1);
  // With 1 line per beat a line lasts the whole beat of 22050 samples, and 6 ticks make 3675
  // samples each.
  EXPECT_DOUBLE_EQ(engine.TickTimeCounter().mSamplesPerTick, 44100.0 * 60.0 / 120.0 / 1.0 / 6.0);
  PumpUntilIdle();
  EXPECT_EQ(Song().GlobalSongData().mTicksPerLine.Value(), 6);
  // The song receives the value the engine settled on, 1, and not the 0 that was asked for.
  EXPECT_EQ(Song().GlobalSongData().mLinesPerBeat.Value(), 1);
}
