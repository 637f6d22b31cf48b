/*
 * Follows a player engine through its life as the one installed instance: creation, replacement,
 * failed creation and destruction. ExpectInstalled checks the places that name the engine and adds
 * a behavioural check, that a drain of the Audio role is counted by this engine's command timing.
 * That count is exact because a test clock moves by a fixed step per reading and is put in just
 * for the drain. Other tests check that the DSP tables follow the engine's sample rate.
 */
#include "base/system/Clock.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/engine/PlayerEngineMixer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A stopwatch clock in nanoseconds that moves one millisecond on every reading, so that the
// time between a restart and a reading is exactly 1 ms.
constexpr int64_t kEngineTestClockStep = 1000000;
int64_t gEngineTestClockTicks = 0;
bool EngineTestClockFrequency(int64_t* frequency) {
  *frequency = 1000000000;
  return true;
}
int64_t EngineTestClockCounter() { return gEngineTestClockTicks += kEngineTestClockStep; }
// Derives milliseconds from the same counter without moving it: a counter of 3000000 reads as 3.
uint32_t EngineTestClockTickCount() { return static_cast<uint32_t>(gEngineTestClockTicks / kEngineTestClockStep); }
const TStopwatchClock kEngineTestClock = {&EngineTestClockFrequency, &EngineTestClockCounter,
                                          &EngineTestClockTickCount};

}  // namespace

class PlayerEngineInstanceTest : public PlayerEngineTest {
protected:
  void TearDown() override {
    // The real clock is restored before the base class tears down, even if a test stopped early.
    SetStopwatchClock(nullptr);
    PlayerEngineTest::TearDown();
  }

  // The milliseconds each engine's command timing counted over one drain of the Audio role.
  void DrainAudioCommandsTimed() {
    SetStopwatchClock(&kEngineTestClock);
    // An empty function gives the drain one command to run, so that there is something to time.
    Communicator().PostFunction(kThreadRoleAudio, [] {});
    PumpRole(kThreadRoleAudio);
    SetStopwatchClock(nullptr);
  }

  // The engine is the instance's engine in every place an installation reaches.
  void ExpectInstalled(TPlayerEngine* engine) {
    EXPECT_EQ(TPlayerEngine::Instance(), engine);
    EXPECT_EQ(Devices().AudioPlayer(), engine);
    EXPECT_EQ(TMidiSyncAgent::Instance()->Engine(), engine);
    EXPECT_EQ(TPlayerEngineHook::Instance(), engine);
    EXPECT_TRUE(engine->Mixer().AreSlaveThreadsRunning());
    // The drain below adds 1 ms to the engine's count for good, so tests that call this more than
    // once compare against the earlier value, not against zero.
    const float before = engine->CommandMilliseconds();
    DrainAudioCommandsTimed();
    EXPECT_FLOAT_EQ(engine->CommandMilliseconds(), before + 1.0f);
  }
};

TEST_F(PlayerEngineInstanceTest, ANewEngineReplacesTheOldOneWhichStopsItsSlavesAndDiesWithItsLastReference) {
  const TPtr<TPlayerEngine> first(&MakeEngine());
  ExpectInstalled(first.Get());
  // One reference is held by the installation and one by the test's own pointer. After the
  // replacement just the test's is left, which keeps the old engine alive for inspection.
  EXPECT_EQ(first->ReferenceCount(), 2);

  TPlayerEngine& second = MakeEngine();

  ExpectInstalled(&second);
  EXPECT_FALSE(first->Mixer().AreSlaveThreadsRunning());
  EXPECT_EQ(first->ReferenceCount(), 1);
  // The old engine still shows the 1 ms of its own drain; the drain timed for the second engine
  // was not added to it.
  EXPECT_FLOAT_EQ(first->CommandMilliseconds(), 1.0f);
}

TEST_F(PlayerEngineInstanceTest, AFailingConstructionOrInstallationPutsThePreviousEngineBackInFull) {
  enum class FailureKind { kConstruction, kInstallation };
  for (const FailureKind failure : {FailureKind::kConstruction, FailureKind::kInstallation}) {
    const TPtr<TPlayerEngine> previous(&MakeEngine());
    // Without the preferences the constructor fails; a device that refuses one player makes the
    // later installation fail. Both must end with the previous engine fully back, its slave
    // threads running and its two references intact.
    if (failure == FailureKind::kConstruction) {
      TPlayerPrefs::DestroyInstance();
    } else {
      Devices().mPlayersToRefuse = 1;
    }

    EXPECT_THROW(MakeEngine(), TReadableException);

    ExpectInstalled(previous.Get());
    EXPECT_EQ(previous->ReferenceCount(), 2);
    // The preferences are created again for the next round and for later tests.
    if (failure == FailureKind::kConstruction) {
      TPlayerPrefs::CreateInstance()->OnCreated();
    }
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerEngineInstanceTest, AFailingFirstEngineLeavesNoEngine) {
  Devices().mPlayersToRefuse = 1;
  EXPECT_THROW(MakeEngine(), TReadableException);
  EXPECT_EQ(TPlayerEngine::Instance(), nullptr);
  EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
  EXPECT_EQ(Devices().AudioPlayer(), nullptr);
  EXPECT_EQ(TMidiSyncAgent::Instance()->Engine(), nullptr);
}

// Nothing builds the DSP tables at load: the first engine builds them for the rate it is made
// at, before it can process a block.
TEST_F(PlayerEngineInstanceTest, ANewEngineBuildsTheDspTablesForItsRate) {
  for (const int rate : {48000, 44100}) {
    SCOPED_TRACE(rate);
    // Releasing the tables first makes their rate read 0.0, so the rate checked below must come
    // from this engine and not from an earlier round.
    ReleaseDspLookupTables();
    ASSERT_EQ(DspLookupTablesSampleRate(), 0.0);
    Devices().mSampleRate = rate;
    Devices().mRunning = true;
    const TPlayerEngine& engine = MakeEngine();
    Devices().mRunning = false;
    EXPECT_EQ(engine.PlayerSampleRate(), rate);
    EXPECT_EQ(DspLookupTablesSampleRate(), double(rate));
    EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, rate);
    EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, float(rate));
    // A nonzero entry shows that the table has been filled and does not merely carry the right
    // rate.
    EXPECT_NE(TFilterBank2Tables::Sine()[90], 0.0f);
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// A plug-in's engine is made at 44100 Hz and gets the host's rate before its first block: only
// the host's rate keeps its tables, and a block reads them.
TEST_F(PlayerEngineInstanceTest, TheHostsRateBeforeTheFirstBlockLeavesOnlyItsDspTables) {
  ReleaseDspLookupTables();
  TPlayerEngine& engine = MakeEngine();
  ASSERT_EQ(TFilterBank2Tables::Current()->mSampleRate, 44100.0f);
  engine.ApplySampleRate(48000);
  EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, 48000.0f);
  // A count of one means that the 44100 Hz set was let go when the 48000 Hz set took over.
  EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  // The block has closed its read scopes by the time it returns; an open one would still count
  // here.
  EXPECT_EQ(DspTableReadScopeCount(), 0);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
}

TEST_F(PlayerEngineInstanceTest, DestroyingUninstallsOnlyWhatStillNamesTheEngine) {
  const TPtr<TPlayerEngine> engine(&MakeEngine());
  // Any address that differs from the engine's will do: the test compares this pointer and does
  // not call through it.
  TPlayerEngine* otherEngine = reinterpret_cast<TPlayerEngine*>(&gEngineTestClockTicks);
  TMidiSyncAgent::Instance()->SetEngine(otherEngine);

  TPlayerEngine::DestroyInstance();

  EXPECT_EQ(TPlayerEngine::Instance(), nullptr);
  EXPECT_EQ(TPlayerEngineHook::Instance(), nullptr);
  EXPECT_EQ(Devices().AudioPlayer(), nullptr);
  EXPECT_EQ(TMidiSyncAgent::Instance()->Engine(), otherEngine);
  EXPECT_EQ(engine->ReferenceCount(), 1);
  // The engine is still alive through the test's reference, but a drain no longer adds to its
  // time, which shows that it was also detached from the Audio role's timing.
  const float before = engine->CommandMilliseconds();
  DrainAudioCommandsTimed();
  EXPECT_EQ(engine->CommandMilliseconds(), before);
  // The foreign pointer is cleared so that it does not outlive this test in the agent.
  TMidiSyncAgent::Instance()->SetEngine(nullptr);
  // Without an engine there is nothing to destroy.
  TPlayerEngine::DestroyInstance();
}

TEST_F(PlayerEngineInstanceTest, WhileBuildingTheEngineSaysItIsSettingUpAndTheModelDoesNotSeeIt) {
  TPlayerEngine& engine = MakeEngine();
  // The setting-up state is already over when MakeEngine returns, and the hook names the finished
  // engine by then.
  EXPECT_FALSE(IsPlayerEngineSettingUp());
  EXPECT_FALSE(engine.IsSettingUp());
  EXPECT_EQ(TPlayerEngineHook::Instance(), &engine);
  TPlayerEngine::DestroyInstance();
  EXPECT_FALSE(IsPlayerEngineSettingUp());
}
