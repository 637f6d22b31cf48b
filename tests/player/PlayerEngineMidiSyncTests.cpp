/*
 * Checks which MIDI sync messages the engine sends when it starts, plays and stops. The fixture
 * gives a fake device layer a named sync output and four send switches; each test then builds an
 * engine, feeds it blocks and looks at what the fake recorded. Messages are turned into hex text
 * in sending order, so whole sequences, flushes included, can be compared at once. The record
 * keeps growing until it is taken, so tests empty it before the stretch they want to judge.
 */
#include "model/pattern/PatternSequence.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineRequests.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the output got as text: "FA", "F0 7F 0D 06 02 F7", "flush".
std::vector<std::string> SentMidiTexts(const std::vector<TFakeDeviceLayer::TSentMidi>& sent) {
  std::vector<std::string> texts;
  for (const TFakeDeviceLayer::TSentMidi& message : sent) {
    if (message.mFlush) {
      texts.push_back("flush");
      continue;
    }
    std::string text;
    for (int index = 0; index < message.mCount; ++index) {
      // A later byte such as " 7F" needs a space, two digits and the terminating null, which fills
      // these four chars exactly.
      char byte[4];
      std::snprintf(byte, sizeof(byte), index == 0 ? "%02X" : " %02X", message.mBytes[index]);
      text += byte;
    }
    texts.push_back(text);
  }
  return texts;
}

int CountOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// A tempo change made inside the event pass, as a pattern's tempo command makes it.
class TPlayerEngineTestTempoChange : public TCommand {
public:
  explicit TPlayerEngineTestTempoChange(TPlayerEngine* engine) : mEngine(engine) {}
  void Execute() override { mEngine->SetTempo(130.0f, 130.0f, true); }

private:
  TPlayerEngine* mEngine;
};

}  // namespace

class PlayerEngineMidiSyncTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    // The sync output is second in the list, so finding it by name gives index 1, which cannot be
    // confused with a fallback to the first device.
    Devices().mMidiOutputs = {TString(u"Other"), TString(u"Sync Out")};
    Devices().mSyncOutDeviceName = TString(u"Sync Out");
    Devices().mSyncSendClock = true;
    Devices().mSyncSendMMC = true;
    Devices().mSyncSendSPP = true;
    Devices().mSyncSendStartStop = true;
    // Room for every message of a test, so that recording one does not grow the vector inside the
    // stretch where allocations are counted.
    Devices().mSentMidi.reserve(4096);
  }
  TPlayerEngine& MakeSyncedEngine(int ticksPerLine) {
    Song().GlobalSongData().mTicksPerLine = ticksPerLine;
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, 1024);
    SetPairs(engine, 0, 1);
    return engine;
  }
  void Walk(TPlayerEngine& engine, int frames, const THostTimeInfo* first = nullptr) {
    // 44100 frames become 43 blocks of 1024 and a last one of 68. Only the first block carries the
    // host's time info.
    for (int done = 0; done < frames; done += 1024) {
      ProcessBlock(engine, mNone, mOutputs, std::min(1024, frames - done), done == 0 ? first : nullptr);
    }
  }
  std::vector<std::string> TakeSent() {
    std::vector<std::string> texts = SentMidiTexts(Devices().mSentMidi);
    // clear() keeps the capacity reserved in SetUp.
    Devices().mSentMidi.clear();
    return texts;
  }

  TEngineTestChannels mNone{0, 0};
  TEngineTestChannels mOutputs{1, 1024};
};

TEST_F(PlayerEngineMidiSyncTest, AStartSendsStartAndMmcPlayToTheSyncOutputAsTheEngine) {
  TPlayerEngine& engine = MakeSyncedEngine(6);
  ASSERT_EQ(engine.SyncOutputDevice(), 1);
  const THostTimeInfo playing = PlayState(true);
  // A block of zero frames takes in the play state but covers no tick, so no F8 clock mixes into
  // the expected list although clocks are switched on.
  ProcessBlock(engine, mNone, mOutputs, 0, &playing);
  // FA is MIDI Start; the second message is the MMC command 02, play. The stop below sends FC and
  // MMC command 01.
  const std::vector<std::string> start = {"FA", "F0 7F 0D 06 02 F7", "flush"};
  EXPECT_EQ(SentMidiTexts(Devices().mSentMidi), start);
  for (const TFakeDeviceLayer::TSentMidi& sent : Devices().mSentMidi) {
    if (!sent.mFlush) {
      EXPECT_EQ(sent.mDevice, 1);
      EXPECT_EQ(sent.mSender, &engine);
      EXPECT_EQ(sent.mTimingKind, 2);
      EXPECT_FALSE(sent.mRendering);
    }
  }
  TakeSent();

  const THostTimeInfo stopped = PlayState(false);
  ProcessBlock(engine, mNone, mOutputs, 0, &stopped);
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"FC", "F0 7F 0D 06 01 F7", "flush"}));
}

TEST_F(PlayerEngineMidiSyncTest, AStopSendsStopAndMmcStopOnlyWithASyncDeviceAndItsSwitch) {
  // One flush closes whatever was sent; with nothing sent, the expected list is empty and holds no
  // flush either.
  struct StopCase {
    bool mSyncDevice;
    bool mStartStop;
    bool mMmc;
    std::vector<std::string> mSent;
  };
  const StopCase cases[] = {
      {true, true, true, {"FC", "F0 7F 0D 06 01 F7", "flush"}},
      {true, true, false, {"FC", "flush"}},
      {true, false, true, {"F0 7F 0D 06 01 F7", "flush"}},
      {true, false, false, {}},
      {false, true, true, {}},
  };
  for (const StopCase& stop : cases) {
    Devices().mSyncOutDeviceName = stop.mSyncDevice ? TString(u"Sync Out") : TString(u"Elsewhere");
    Devices().mSyncSendStartStop = stop.mStartStop;
    Devices().mSyncSendMMC = stop.mMmc;
    // Clock and song position stay off, so only the two switches under test can add messages.
    Devices().mSyncSendClock = false;
    Devices().mSyncSendSPP = false;
    TPlayerEngine& engine = MakeSyncedEngine(6);
    EXPECT_EQ(engine.SyncOutputDevice(), stop.mSyncDevice ? 1 : -1);
    const THostTimeInfo playing = PlayState(true);
    ProcessBlock(engine, mNone, mOutputs, 0, &playing);
    // Drops what the start sent, leaving only the stop's messages to compare.
    TakeSent();
    const THostTimeInfo stopped = PlayState(false);
    ProcessBlock(engine, mNone, mOutputs, 0, &stopped);
    EXPECT_EQ(TakeSent(), stop.mSent) << stop.mSyncDevice << stop.mStartStop << stop.mMmc;
  }
}

TEST_F(PlayerEngineMidiSyncTest, ClocksComeTwentyFourToTheBeatWithAFlushAfterTheFirstAndEveryTwentyFourth) {
  struct ClockCase {
    int mTicksPerLine;
    int mClocksInTwoBeats;
  };
  // With 4 lines per beat, 6 ticks per line make 24 ticks a beat, one clock each; 12 make 48, a
  // clock every second tick; 3 make 12, two clocks per tick. Two beats hold 48 clocks every time.
  for (const ClockCase clock : {ClockCase{6, 48}, ClockCase{12, 48}, ClockCase{3, 48}}) {
    TPlayerEngine& engine = MakeSyncedEngine(clock.mTicksPerLine);
    TakeSent();
    // Two beats: 44100 samples at 120 BPM; the tick starting at 44100 falls into the next block.
    Walk(engine, 44100);
    const std::vector<std::string> sent = TakeSent();
    EXPECT_EQ(CountOf(sent, "F8"), clock.mClocksInTwoBeats) << clock.mTicksPerLine;
    std::vector<int> flushAfterClock;
    int clocks = 0;
    for (const std::string& text : sent) {
      clocks += text == "F8" ? 1 : 0;
      if (text == "flush") {
        // Stores how many clocks preceded the flush: 1 for the first, 25 for the one 24 clocks
        // later. The next would follow clock 49, beyond these two beats.
        flushAfterClock.push_back(clocks);
      }
    }
    EXPECT_EQ(flushAfterClock, (std::vector<int>{1, 25})) << clock.mTicksPerLine;
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerEngineMidiSyncTest, AtTwelveTicksAClockGoesOutAtEverySecondTick) {
  TPlayerEngine& engine = MakeSyncedEngine(12);
  TakeSent();
  const TTickTimeCounter& counter = engine.TickTimeCounter();
  std::vector<int> clocksAtTick;
  for (int tick = 0; tick < 6; ++tick) {
    // Each block ends where the current tick ends, so the clocks taken after it belong to one
    // tick.
    const int frames = counter.SamplesLeftInTick();
    ProcessBlock(engine, mNone, mOutputs, frames, nullptr);
    clocksAtTick.push_back(CountOf(TakeSent(), "F8"));
  }
  EXPECT_EQ(clocksAtTick, (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

TEST_F(PlayerEngineMidiSyncTest, TheSongPositionPointerGoesOutAtTheLineStartAfterAStartThere) {
  // Positions count from 0, so position 2 needs a sequence of three.
  Song().PatternSequence().SetSongLength(3);
  TPlayerEngine& engine = MakeSyncedEngine(6);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetSequencePosition(2);
    engine.SetLine(4);
  }
  // Two patterns of 64 lines and four lines: 33 beats, 132 sixteenth notes.
  EXPECT_DOUBLE_EQ(engine.UnshuffledLineStartBeats(), 33.0);
  engine.SubmitCommand(new TPlaySongRequest(2, 4, false, true), 0);
  TakeSent();
  ProcessBlock(engine, mNone, mOutputs, 64, nullptr);
  ProcessBlock(engine, mNone, mOutputs, 64, nullptr);
  std::vector<std::string> sent = TakeSent();
  EXPECT_EQ(CountOf(sent, "FA"), 1);
  // The start came inside the block's intake, after its line start: the pointer waits for the
  // next line start.
  EXPECT_EQ(CountOf(sent, "F2 04 01"), 0);
  // A line lasts 5512.5 samples and 128 have passed, so these frames cross the next line start but
  // not the one after it.
  Walk(engine, 5600);
  sent = TakeSent();
  // The pointer travels as two 7-bit values, low one first: 132 is 1 * 128 + 4, hence 04 01.
  EXPECT_EQ(CountOf(sent, "F2 04 01"), 1);
}

TEST_F(PlayerEngineMidiSyncTest, LineStartsAdvancesEventsClocksAndTempoEventsAllocateNothing) {
  Prefs().mMetronomeIsOn = true;
  TPlayerEngine& engine = MakeSyncedEngine(6);
  // Created before the counting starts, since this allocation is the test's own.
  TPtr<TCommand> tempoChange(new TPlayerEngineTestTempoChange(&engine));
  const THostTimeInfo playing = PlayState(true);
  ProcessBlock(engine, mNone, mOutputs, 0, &playing);
  PumpUntilIdle();
  TakeSent();
  int64_t allocations = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    engine.SubmitCommand(tempoChange.Get(), 300);
    // 40 lines: line starts, line advances and a bar's wrap, metronome clicks, clocks.
    for (int block = 0; block < 220; ++block) {
      engine.ProcessWithoutDenormals(mNone.Left(), mNone.Right(), mOutputs.Left(), mOutputs.Right(), 1024, nullptr);
    }
    // Read before the checks below, whose own allocations must not count.
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  // 220 blocks last about 5.1 seconds, over ten beats and so more than 240 clocks. This and the
  // checks below show that the counted stretch really did the work.
  EXPECT_GT(CountOf(TakeSent(), "F8"), 100);
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 130.0f);
  EXPECT_GT(engine.PlayerSong().DirectSampleTriggerCount(), 8);
}
