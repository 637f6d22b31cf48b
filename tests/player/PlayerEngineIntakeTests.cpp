#include "base/threads/CommandScheduler.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEngineRequests.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What the probes saw, in the order they ran: their name and where in the block they ran.
struct TProbeRun {
  std::string mName;
  int mSamplesDoneInBlock;
  int mRemainingOutputSamples;
  bool operator==(const TProbeRun&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const TProbeRun& run) {
  return stream << run.mName << "@" << run.mSamplesDoneInBlock << "/" << run.mRemainingOutputSamples;
}

class TIntakeProbe : public TCommand {
public:
  TIntakeProbe(std::vector<TProbeRun>* runs, std::string name, std::function<void()> action = {})
      : mRuns(runs), mName(std::move(name)), mAction(std::move(action)) {}
  ~TIntakeProbe() override { ++sReleased; }
  void Execute() override {
    const TPlayerEngine& engine = *TPlayerEngine::Instance();
    mRuns->push_back({mName, engine.mSamplesDoneInBlock, engine.RemainingOutputSamples()});
    if (mAction) {
      mAction();
    }
  }
  static inline int sReleased = 0;

private:
  std::vector<TProbeRun>* mRuns;
  std::string mName;
  std::function<void()> mAction;
};

std::vector<std::string> ProbeNames(const std::vector<TProbeRun>& runs) {
  std::vector<std::string> names;
  for (const TProbeRun& run : runs) {
    names.push_back(run.mName);
  }
  return names;
}

}  // namespace

class PlayerEngineIntakeTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    TIntakeProbe::sReleased = 0;
    mpEngine = &MakeEngine();
    SetBlockSize(*mpEngine, 256);
    SetPairs(*mpEngine, 0, 1);
  }
  TPlayerEngine& Engine() const { return *mpEngine; }
  TIntakeProbe* Probe(const char* name, std::function<void()> action = {}) {
    return new TIntakeProbe(&mRuns, name, std::move(action));
  }
  void Block(int frames, const THostTimeInfo* host = nullptr) { ProcessBlock(Engine(), mNoInputs, mOutputs, frames, host); }

  std::vector<TProbeRun> mRuns;

private:
  TPlayerEngine* mpEngine = nullptr;
  TEngineTestChannels mNoInputs{0, 0};
  TEngineTestChannels mOutputs{1, 256};
};

TEST_F(PlayerEngineIntakeTest, CommandsRunWhereTheirOffsetsPlaceThemInTheBlock) {
  // Ticks of 459.375 samples: the first piece of the block ends at 256.
  Engine().SubmitCommand(Probe("at 100 first"), 100);
  Engine().SubmitCommand(Probe("at 40"), 40);
  Engine().SubmitCommand(Probe("at 100 second"), 100);
  Engine().SubmitCommand(Probe("immediate"), 0);
  Engine().SubmitCommand(Probe("negative from the GUI"), -7);
  Engine().SubmitCommand(Probe("next block"), 300);
  EXPECT_TRUE(mRuns.empty());

  Block(256);
  // The output count the event pass sees is the previous block's (the pairs' set-up: 256).
  const std::vector<TProbeRun> firstBlock = {
      {"immediate", 0, 256}, {"negative from the GUI", 0, 256}, {"at 40", 40, 256}, {"at 100 first", 100, 256},
      {"at 100 second", 100, 256}};
  EXPECT_EQ(mRuns, firstBlock);
  mRuns.clear();
  Block(256);
  EXPECT_EQ(mRuns, (std::vector<TProbeRun>{{"next block", 44, 256}}));
}

TEST_F(PlayerEngineIntakeTest, AnOffsetZeroFromInsideTheEventPassRunsBeforeSubmitReturns) {
  bool ranBeforeReturn = false;
  Engine().SubmitCommand(Probe("outer",
                               [&] {
                                 Engine().SubmitCommand(Probe("inner"), 0);
                                 ranBeforeReturn = mRuns.size() == 2;
                                 // A negative offset on the audio thread runs at once too, and
                                 // one ahead counts from the command's own position.
                                 Engine().SubmitCommand(Probe("negative"), -1);
                                 Engine().SubmitCommand(Probe("ahead"), 10);
                               }),
                         50);
  Block(256);
  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_EQ(ProbeNames(mRuns), (std::vector<std::string>{"outer", "inner", "negative", "ahead"}));
  EXPECT_EQ(mRuns[1].mSamplesDoneInBlock, 50);
  EXPECT_EQ(mRuns.back(), (TProbeRun{"ahead", 60, 256}));
}

// A timed command reads the engine's clock at its own position, and what it schedules counts
// from there: a chain of commands each scheduling the next lands on exact multiples, however
// the block falls into pieces.
TEST_F(PlayerEngineIntakeTest, ATimedCommandSeesTheClockAtItsOwnPosition) {
  const int64_t start = Engine().CommandClock();
  std::vector<int64_t> clocks;
  std::function<void()> next = [&] {
    clocks.push_back(Engine().CommandClock() - start);
    if (clocks.size() < 5) {
      Engine().SubmitCommand(Probe("chain", next), 70);
    }
  };
  Engine().SubmitCommand(Probe("chain", next), 30);
  Block(256);
  Block(256);
  EXPECT_EQ(clocks, (std::vector<int64_t>{30, 100, 170, 240, 310}));
  const std::vector<TProbeRun> runs(mRuns.end() - 1, mRuns.end());
  EXPECT_EQ(runs, (std::vector<TProbeRun>{{"chain", 54, 256}}));
}

TEST_F(PlayerEngineIntakeTest, AutomationBelowSixteenRunsAtOnceAndAboveAtTheSubBlockOfItsGridPosition) {
  Engine().SubmitCommand(Probe("scheduler",
                               [&] {
                                 Engine().ScheduleAutomationCommand(Probe("at +15"), 15);
                                 Engine().ScheduleAutomationCommand(Probe("at +17"), 17);
                                 Engine().ScheduleAutomationCommand(Probe("at +40"), 40);
                               }),
                         -1);
  // From the GUI thread the grid still applies; below 16 it waits for the next piece.
  Engine().ScheduleAutomationCommand(Probe("GUI at +33"), 33);
  Engine().ScheduleAutomationCommand(Probe("GUI at +3"), 3);
  Block(256);
  // In the mixing pass -1 marks the samples done; the sub-blocks split at 16 and 32, and
  // equal grid positions keep their scheduling order.
  const std::vector<TProbeRun> expected = {{"scheduler", 0, 256},      {"at +15", 0, 256},
                                           {"GUI at +3", 0, 256},      {"at +17", -1, 256 - 16},
                                           {"GUI at +33", -1, 256 - 32}, {"at +40", -1, 256 - 32}};
  EXPECT_EQ(mRuns, expected);
}

// An automation command that schedules the next one counts from its own grid position, not
// from where the mixing pass's piece ends.
TEST_F(PlayerEngineIntakeTest, AutomationScheduledByAutomationCountsFromItsOwnPosition) {
  Engine().ScheduleAutomationCommand(
      Probe("at +32", [&] { Engine().ScheduleAutomationCommand(Probe("32 after it"), 32); }), 32);
  Block(256);
  EXPECT_EQ(mRuns, (std::vector<TProbeRun>{{"at +32", -1, 256 - 32}, {"32 after it", -1, 256 - 64}}));
}

TEST_F(PlayerEngineIntakeTest, ARedirectedRequestRunsAtOnceWithoutRunningBlocksElseAtTheNextBlockOrLineStart) {
  struct RedirectCase {
    bool mDeviceRunning;
    bool mLineSynchronised;
    bool mRunsAtOnce;
  };
  const RedirectCase cases[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, false}};
  for (const RedirectCase& redirect : cases) {
    mRuns.clear();
    Devices().mRunning = redirect.mDeviceRunning;
    Engine().PostRequest(Probe("request"), redirect.mLineSynchronised);
    PumpRole(kThreadRoleAudio);
    EXPECT_EQ(mRuns.size(), redirect.mRunsAtOnce ? 1u : 0u) << redirect.mDeviceRunning << redirect.mLineSynchronised;
    // The block starts at a line start: both lists run in it.
    Engine().TickTimeCounter().RestartLine();
    Block(256);
    EXPECT_EQ(ProbeNames(mRuns), std::vector<std::string>{"request"});
  }
  Devices().mRunning = false;
}

TEST_F(PlayerEngineIntakeTest, ARateChangeWhileBlocksRunWaitsForTheNextBlockStart) {
  Devices().mRunning = true;
  {
    const TServingRoleThread audioThread(kThreadRoleAudio);
    Engine().ApplySampleRate(48000);
  }
  EXPECT_EQ(Engine().TickTimeCounter().mSampleRate, 44100);
  EXPECT_EQ(Engine().mTimeInfo.mSampleRate.Load(), 44100);
  // The rate's tables were built before the hand-over, off the audio thread.
  EXPECT_DOUBLE_EQ(DspLookupTablesSampleRate(), 48000.0);

  Block(256);
  EXPECT_EQ(Engine().TickTimeCounter().mSampleRate, 48000);
  EXPECT_EQ(Engine().mTimeInfo.mSampleRate.Load(), 48000);
  Devices().mRunning = false;
  BuildDspLookupTablesForSampleRate(kDspTablesDefaultSampleRate);
}

TEST_F(PlayerEngineIntakeTest, StoppingRemovesPendingStartsAndKeepsTheRestInOrder) {
  const THostTimeInfo playing = PlayState(true);
  const THostTimeInfo stopped = PlayState(false);
  Block(0, &playing);
  ASSERT_TRUE(Engine().IsPlaying());
  Engine().QueueLineCommand(Probe("line 1"));
  Engine().QueueLineCommand(new TPlaySongRequest(0, 0, true, true));
  Engine().QueueLineCommand(new TPlayerEngineCommands::TLineRedirector(new TPlaySongRequest(0, 0, true, true), &Engine()));
  Engine().QueueLineCommand(Probe("line 2"));
  Engine().SubmitCommand(Probe("immediate 1"), 0);
  Engine().SubmitCommand(new TPlaySongRequest(0, 0, true, true), 0);
  Engine().SubmitCommand(Probe("immediate 2"), 0);
  Engine().SubmitCommand(Probe("timed 1"), 10);
  Engine().SubmitCommand(new TDelayedPlaySongRequest(0, 0, true, true), 20);
  Engine().SubmitCommand(Probe("timed 2"), 30);

  Block(0, &stopped);
  EXPECT_FALSE(Engine().IsPlaying());
  Engine().TickTimeCounter().RestartLine();
  Block(256);

  EXPECT_FALSE(Engine().IsPlaying());
  EXPECT_EQ(ProbeNames(mRuns),
            (std::vector<std::string>{"line 1", "line 2", "immediate 1", "immediate 2", "timed 1", "timed 2"}));
}

TEST_F(PlayerEngineIntakeTest, APanicReleasesEveryPendingCommandWithoutRunningIt) {
  Engine().QueueTransportRequest(Probe("transport"));
  Engine().QueueLineCommand(Probe("line"));
  Engine().SubmitCommand(Probe("immediate"), 0);
  Engine().SubmitCommand(Probe("timed"), 10);
  Engine().ScheduleAutomationCommand(Probe("automation"), 32);
  Engine().SubmitAudioTimeAutomation(Probe("audio-time"));
  Engine().PostRequest(new TPanicRequest(false), false);
  PumpRole(kThreadRoleAudio);

  Block(256);
  Engine().TickTimeCounter().RestartLine();
  Block(256);
  EXPECT_TRUE(mRuns.empty());
  EXPECT_EQ(TIntakeProbe::sReleased, 6);
}
