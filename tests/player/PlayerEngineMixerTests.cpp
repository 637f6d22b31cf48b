// The engine mixer: slave threads by the preference, the two plans' components and their
// balance, the track steps, the shared-instrument joins, and output that is the same for any
// slave count and either plan.

#include "base/core/LogEntry.h"
#include "base/system/Clock.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/Thread.h"
#include "player/chains/DspDevice.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "tests/player/PlayerEngineMixerTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

bool MixerSamplesAre(const float* samples, int count, float value) {
  return std::all_of(samples, samples + count, [value](float sample) { return sample == value; });
}

std::mutex gMixerLogMutex;
std::vector<std::string> gMixerLog;

void RecordMixerLog(const TString& category, const TString& text) {
  const std::lock_guard<std::mutex> lock(gMixerLogMutex);
  gMixerLog.push_back(category.ToStdString(TString::kEncodingUtf8) + ": " + text.ToStdString(TString::kEncodingUtf8));
}

std::vector<std::string> MixerLogEntries(const std::string& prefix) {
  const std::lock_guard<std::mutex> lock(gMixerLogMutex);
  std::vector<std::string> entries;
  for (const std::string& entry : gMixerLog) {
    if (entry.rfind(prefix, 0) == 0) {
      entries.push_back(entry);
    }
  }
  return entries;
}

std::set<std::string> ThreadNames() {
  std::set<std::string> names;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') {
        continue;
      }
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      names.insert(name);
    }
    closedir(tasks);
  }
  return names;
}

// Threads name themselves once they run and leave the list a little after they said they
// ended: waits (up to ten seconds, however loaded the machine) until the names satisfy `ready`.
template <class TReady>
std::set<std::string> ThreadNamesOnce(TReady ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::set<std::string> names = ThreadNames();
  while (!ready(names) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    names = ThreadNames();
  }
  return names;
}

// The slave loop inside an allocation-trap flag.
void FlaggedSlaveRunner(TPlayerEngineMixer::TSlaveLoop loop, void* argument) {
  const AllocationTrap::TScopedRealtimeThread realtime;
  loop(argument);
}

// A stopwatch clock that stands still but for the work the work devices below add to it, so
// that what the mixer measures is set by the test, not by the machine; it counts the readings
// of the thread that counts them (the test's, which plays the audio thread).
std::atomic<int64_t> gWorkClockNanoseconds{0};
std::atomic<int64_t> gWorkNanosecondsPerRun{0};
std::atomic<int64_t> gWorkClockReadings{0};
thread_local bool tCountsWorkClockReadings = false;

bool WorkClockFrequency(int64_t* frequency) {
  *frequency = 1000000000;
  return true;
}
int64_t ReadWorkClock() {
  if (tCountsWorkClockReadings) {
    gWorkClockReadings.fetch_add(1, std::memory_order_relaxed);
  }
  return gWorkClockNanoseconds.load(std::memory_order_relaxed);
}
uint32_t WorkClockTicks() {
  return static_cast<uint32_t>(gWorkClockNanoseconds.load(std::memory_order_relaxed) / 1000000);
}
constexpr TStopwatchClock kWorkClock{WorkClockFrequency, ReadWorkClock, WorkClockTicks};

// Takes gWorkNanosecondsPerRun of the work clock's time whenever it runs, on any thread, and
// leaves the sound as it is.
class TWorkDspDevice : public TDspDevice {
public:
  explicit TWorkDspDevice(TFilterDevice* document) : TDspDevice(document, kNeverSleep) {}
  void Process(float* left, float* right, int frames) override { Work(); }
  void ProcessWithoutBuffers(int frames) override { Work(); }

private:
  static void Work() {
    gWorkClockNanoseconds.fetch_add(gWorkNanosecondsPerRun.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
  }
};

const char* gCrashBackupThread = nullptr;
void RecordCrashBackup(const char* thread) { gCrashBackupThread = thread; }

class PlayerEngineMixerPlanTest : public PlayerEngineMixerTest {
protected:
  void SetUp() override {
    PlayerEngineMixerTest::SetUp();
    // The process start-up's look-up of the thread naming call.
    LookUpOptionalThreadFunctions();
    const std::lock_guard<std::mutex> lock(gMixerLogMutex);
    gMixerLog.clear();
    SetLogEntryObserver(&RecordMixerLog);
  }
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    PlayerEngineMixerTest::TearDown();
  }
  TPlayerEngine& EngineWithThreads(int threads) {
    SetThreads(threads);
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 2);
    SetBlockSize(engine, 256);
    return engine;
  }
  static void Replan(TPlayerEngine& engine) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.Mixer().mNeedsReplan = true;
    engine.Mixer().Replan(false);
  }
  // What one render of the tone song with the handover's worth judged as set did.
  struct TCountedRun {
    std::vector<float> mRendered;
    int64_t mSubBlocks = 0;
    int64_t mHandedOver = 0;
    bool mIdle = false;
  };
  // How the handover's worth is judged (the mixer's settings; negative: the default).
  struct TJudgement {
    float mLeastWork = 0.0f;
    float mClearFactor = -1.0f;
    float mLeastGain = -1.0f;
  };
  TCountedRun RenderCounted(int threads, int blocks, int frames, const TJudgement& judgement) {
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(judgement.mLeastWork);
    TPlayerEngineMixer::SetClearSlaveWorkFactor(judgement.mClearFactor);
    TPlayerEngineMixer::SetLeastSlaveGain(judgement.mLeastGain);
    TPlayerEngine& engine = EngineWithThreads(threads);
    SetPairs(engine, 1, 3);
    AttachToneChains(engine);
    TCountedRun run;
    const int64_t subBlocks = engine.Mixer().SubBlockCount();
    const int64_t handedOver = engine.Mixer().HandedOverSubBlockCount();
    run.mRendered = RenderThreePairs(engine, blocks, frames);
    run.mSubBlocks = engine.Mixer().SubBlockCount() - subBlocks;
    run.mHandedOver = engine.Mixer().HandedOverSubBlockCount() - handedOver;
    run.mIdle = engine.Mixer().AreSlavesIdle();
    DestroyToneEngine();
    TPlayerEngineMixer::SetLeastSlaveGain(-1.0f);
    TPlayerEngineMixer::SetClearSlaveWorkFactor(-1.0f);
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(0.0f);
    return run;
  }
  static void ExpectSameBits(const TCountedRun& run, const TCountedRun& reference) {
    ASSERT_EQ(run.mRendered.size(), reference.mRendered.size());
    EXPECT_EQ(std::memcmp(run.mRendered.data(), reference.mRendered.data(), reference.mRendered.size() * sizeof(float)),
              0);
  }
};

}  // namespace

TEST_F(PlayerEngineMixerPlanTest, NoSlavesBelowTwoThreadsAndNamedSlavesAbove) {
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  for (int threads : {0, 1}) {
    TPlayerEngine& engine = EngineWithThreads(threads);
    EXPECT_EQ(engine.Mixer().SlaveCount(), 0);
    EXPECT_TRUE(MixerLogEntries("Player: Creating slave").empty());
    for (int plan = 0; plan < TPlayerEngineMixer::kPlanCount; ++plan) {
      for (int track = 0; track < engine.PlayerSong().TrackCount(); ++track) {
        EXPECT_EQ(engine.Mixer().ThreadOfTrack(plan, track), -1);
      }
    }
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
  TPlayerEngine& engine = EngineWithThreads(3);
  EXPECT_EQ(engine.Mixer().SlaveCount(), 3);
  const std::string enabled =
      "Player: 3 threads enabled. " + std::to_string(ProcessorCounts().mLogicalProcessors) + " CPUs are available.";
  EXPECT_EQ(MixerLogEntries("Player: Creating slave threads..."), std::vector<std::string>{"Player: Creating slave threads..."});
  EXPECT_EQ(MixerLogEntries("Player: 3 threads"), std::vector<std::string>{enabled});
  const std::set<std::string> names = ThreadNamesOnce([](const std::set<std::string>& listed) {
    return listed.count("Audio Slave 01") && listed.count("Audio Slave 02") && listed.count("Audio Slave 03");
  });
  SCOPED_TRACE(testing::PrintToString(names));
  for (const char* name : {"Audio Slave 01", "Audio Slave 02", "Audio Slave 03"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
  // On a slave the role is -1 and its name "AUDIO Slaves".
  AttachToneChains(engine);
  Replan(engine);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  // The audio thread claims components beside the slaves: blocks until a slave took one.
  bool someRanOnSlave = false;
  for (int block = 0; block < 2000 && !someRanOnSlave; ++block) {
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
    for (TToneDspDevice* tone : mTones) {
      if (tone && tone->mRanOnSlave) {
        someRanOnSlave = true;
        EXPECT_EQ(tone->mSlaveRole, -1);
        EXPECT_STREQ(tone->mSlaveRoleName, "AUDIO Slaves");
      }
    }
  }
  EXPECT_TRUE(someRanOnSlave);
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  EXPECT_EQ(ThreadNamesOnce([](const std::set<std::string>& listed) { return !listed.count("Audio Slave 01"); })
                .count("Audio Slave 01"),
            0u);
}

TEST_F(PlayerEngineMixerPlanTest, GroupsJoinTheirMembersInPlanZeroAndTheMasterInPlanOne) {
  // 0 and 1 into group 2, 3 plain, then the master (4).
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  InsertTrackOfKind(2, new TSequencerGroupTrack());
  InsertTrack(Song(), 3, u"C");
  Song().Tracks().At(0)->SetGroupNestingLevel(1);
  Song().Tracks().At(1)->SetGroupNestingLevel(1);
  Song().Tracks().At(0)->mTrackRouting = -1;
  Song().Tracks().At(1)->mTrackRouting = -1;
  PumpUntilIdle();
  TPlayerEngine& engine = EngineWithThreads(2);
  Replan(engine);
  const TPlayerEngineMixer& mixer = engine.Mixer();
  EXPECT_GE(mixer.ComponentOfTrack(0, 0), 0);
  EXPECT_EQ(mixer.ComponentOfTrack(0, 0), mixer.ComponentOfTrack(0, 1));
  EXPECT_EQ(mixer.ComponentOfTrack(0, 0), mixer.ComponentOfTrack(0, 2));
  EXPECT_NE(mixer.ComponentOfTrack(0, 3), mixer.ComponentOfTrack(0, 0));
  EXPECT_EQ(mixer.ComponentOfTrack(0, 4), -1);
  // Plan 1: the group runs with the master, its members spread.
  EXPECT_EQ(mixer.ComponentOfTrack(1, 2), -1);
  EXPECT_GE(mixer.ComponentOfTrack(1, 0), 0);
  EXPECT_NE(mixer.ComponentOfTrack(1, 0), mixer.ComponentOfTrack(1, 1));
  // Equal costs: plan 0 is kept.
  EXPECT_EQ(mixer.ActivePlan(), 0);
}

TEST_F(PlayerEngineMixerPlanTest, TracksWithoutMultiProcessingShareOneThread) {
  for (int index = 0; index < 4; ++index) {
    InsertTrack(Song(), index, u"T");
  }
  TPlayerEngine& engine = EngineWithThreads(2);
  AttachToneChains(engine, {0, 3});
  Replan(engine);
  for (int plan = 0; plan < TPlayerEngineMixer::kPlanCount; ++plan) {
    EXPECT_EQ(engine.Mixer().ComponentOfTrack(plan, 0), engine.Mixer().ComponentOfTrack(plan, 3));
    EXPECT_NE(engine.Mixer().ComponentOfTrack(plan, 1), engine.Mixer().ComponentOfTrack(plan, 2));
  }
}

TEST_F(PlayerEngineMixerPlanTest, FiveEqualComponentsAlternateOverTwoSlaves) {
  for (int index = 0; index < 5; ++index) {
    InsertTrack(Song(), index, u"T");
  }
  TPlayerEngine& engine = EngineWithThreads(2);
  Replan(engine);
  std::vector<int> threads;
  for (int track = 0; track < 5; ++track) {
    threads.push_back(engine.Mixer().ThreadOfTrack(0, track));
  }
  EXPECT_EQ(threads, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(engine.Mixer().SlaveComponentCount(0), 5);
}

TEST_F(PlayerEngineMixerPlanTest, AnInstrumentPlayedOnTwoTracksJoinsThemFromTheNextBlock) {
  // A sample that sounds through the blocks below.
  ASSERT_TRUE(AppendInstrument(Song(), u"Shared")->SampleGenerator().Samples().At(0)->CreateSampleBuffer(20000, 1, 16,
                                                                                                      44100));
  for (int index = 0; index < 3; ++index) {
    InsertTrack(Song(), index, u"T");
  }
  TPlayerEngine& engine = EngineWithThreads(2);
  Replan(engine);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  TPlayerSong& song = engine.PlayerSong();
  EXPECT_NE(engine.Mixer().ComponentOfTrack(0, 0), engine.Mixer().ComponentOfTrack(0, 2));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.Track(0)->DirectSamplePlayer()->TriggerNote(48, 0, 1.0f, 0.5f, false, false);
    song.Track(2)->DirectSamplePlayer()->TriggerNote(50, 0, 1.0f, 0.5f, false, false);
  }
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  EXPECT_EQ(engine.Mixer().SharedInstruments().size(), 1u);
  EXPECT_EQ(engine.Mixer().ComponentOfTrack(0, 0), engine.Mixer().ComponentOfTrack(0, 2));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.Track(2)->DirectSamplePlayer()->StopAll();
  }
  // The stopped voices fade out over the next blocks; the block after that plans alone.
  for (int block = 0; block < 6; ++block) {
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  EXPECT_FALSE(song.Track(2)->DirectSamplePlayer()->IsActive());
  EXPECT_TRUE(engine.Mixer().SharedInstruments().empty());
  EXPECT_NE(engine.Mixer().ComponentOfTrack(0, 0), engine.Mixer().ComponentOfTrack(0, 2));
}

TEST_F(PlayerEngineMixerPlanTest, VoicesPlayingIntoASampleEffectChainReachTheOutput) {
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Chained");
  TSample* sample = instrument->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(sample->CreateSampleBuffer(20000, 1, 16, 44100));
  std::fill_n(sample->ChannelData(0), 20000, 8000.0f);
  instrument->SampleGenerator().InsertDeviceChain(0);
  sample->mDeviceChainIndex = 0;
  InsertTrack(Song(), 0, u"T");
  PumpUntilIdle();
  TPlayerEngine& engine = EngineWithThreads(1);
  TPlayerSong& song = engine.PlayerSong();
  const int index = song.InstrumentCount() - 1;
  ASSERT_EQ(song.Instrument(index)->SampleGenerator().DeviceChainCount(), 1);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  EXPECT_TRUE(MixerSamplesAre(outputs.LeftChannel(0), 256, 0.0f));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.Track(0)->DirectSamplePlayer()->TriggerNote(48, index, 1.0f, 0.5f, false, false);
  }
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  // The voices went into the chain; the chain's result, through the track and the master,
  // into the first pair.
  ASSERT_EQ(engine.Mixer().InstrumentOutputs().size(), 1u);
  EXPECT_EQ(engine.Mixer().InstrumentOutputs()[0].mGenerator, &song.Instrument(index)->SampleGenerator());
  EXPECT_FALSE(MixerSamplesAre(outputs.LeftChannel(0), 256, 0.0f));
  EXPECT_TRUE(MixerSamplesAre(outputs.LeftChannel(1), 256, 0.0f));
}

TEST_F(PlayerEngineMixerPlanTest, AMutedTrackRunsItsChainAndReportsSilenceForGood) {
  InsertTrack(Song(), 0, u"Muted");
  Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateMute);
  PumpUntilIdle();
  TPlayerEngine& engine = EngineWithThreads(1);
  AttachToneChains(engine);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  TPlayerTrack& track = *engine.PlayerSong().Track(0);
  EXPECT_GT(mTones[0]->mProcessCalls, 0);
  EXPECT_FALSE(track.mRoutesOutput);
  EXPECT_TRUE(track.MeterFlag());
}

TEST_F(PlayerEngineMixerPlanTest, ARoutingBeyondThePairsLandsInTheLastPair) {
  InsertTrack(Song(), 0, u"Out");
  Song().Tracks().At(0)->mTrackRouting = 3;
  PumpUntilIdle();
  TPlayerEngine& engine = EngineWithThreads(1);
  // Only track 0 sounds.
  AttachToneChains(engine, {}, {1});
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  EXPECT_TRUE(MixerSamplesAre(outputs.LeftChannel(0), 256, 0.0f));
  EXPECT_FALSE(MixerSamplesAre(outputs.LeftChannel(1), 256, 0.0f));
}

TEST_F(PlayerEngineMixerPlanTest, TheMastersHeadroomAppliesOnlyWithInputOrSound) {
  TPlayerEngine& engine = EngineWithThreads(1);
  TPlayerTrack& master = *engine.PlayerSong().MasterTrack();
  const float headroom = engine.PlayerSong().GlobalSongData().mGlobalTrackHeadroom.Value();
  ASSERT_NE(headroom, 1.0f);
  std::vector<float> left(64, 2.0f);
  std::vector<float> right(64, 2.0f);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_FALSE(engine.Mixer().ReceiveTrackInputs(master, false, left.data(), right.data(), 64));
  EXPECT_EQ(left[10], 2.0f);
  EXPECT_TRUE(engine.Mixer().ReceiveTrackInputs(master, true, left.data(), right.data(), 64));
  EXPECT_FLOAT_EQ(left[10], 2.0f * headroom);
}

// With and without sends from tracks spread over the slaves (plan 1) or joined with their send
// tracks (plan 0): the send tracks' inputs are summed in source-track order on any thread.
TEST_F(PlayerEngineMixerPlanTest, SixteenTracksRenderTheSameForAnySlaveCountAndPlan) {
  BuildSixteenTrackSong();
  constexpr int kBlocks = 200;
  constexpr int kFrames = 256;
  // Sequencer and group tracks into the two send tracks, two of them into the same one from
  // neighbouring tracks, and the first send track into the second.
  const std::vector<std::pair<int, float>> sends = {{0, 0.0f}, {1, 0.0f}, {2, 1.0f}, {5, 0.0f},
                                                    {8, 1.0f}, {9, 0.0f}, {12, 1.0f}, {14, 1.0f}};
  // withSends: the send tracks' mixers, and the sends from `sources`.
  const auto render = [&](int threads, int plan, bool withSends, const std::vector<std::pair<int, float>>& sources) {
    TPlayerEngine& engine = EngineWithThreads(threads);
    SetPairs(engine, 1, 3);
    AttachToneChains(engine);
    if (withSends) {
      AttachSends(engine, sources);
    }
    engine.Mixer().ForcePlan(plan);
    const std::vector<float> rendered = RenderThreePairs(engine, kBlocks, kFrames);
    // Without slaves both plans are the same single-thread plan 0.
    EXPECT_EQ(engine.Mixer().ActivePlan(), threads > 1 ? plan : 0);
    EXPECT_EQ(engine.Mixer().SlaveCount(), threads > 1 ? threads : 0);
    if (threads > 1 && plan == 1) {
      // The senders run on slaves, their send tracks with the master.
      EXPECT_GE(engine.Mixer().ThreadOfTrack(1, 0), 0);
      EXPECT_EQ(engine.Mixer().ThreadOfTrack(1, 14), -1);
    }
    DestroyToneEngine();
    return rendered;
  };
  for (const bool withSends : {false, true}) {
    const std::vector<float> reference = render(0, 0, withSends, sends);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(kBlocks * kFrames * 6));
    EXPECT_FALSE(MixerSamplesAre(reference.data(), kFrames, 0.0f));
    if (withSends) {
      // The sends are heard: they add tones of a thousand or so to the send tracks.
      const std::vector<float> unsent = render(0, 0, true, {});
      float difference = 0.0f;
      for (std::size_t at = 0; at < unsent.size(); ++at) {
        difference = std::max(difference, std::fabs(reference[at] - unsent[at]));
      }
      EXPECT_GT(difference, 100.0f);
    }
    for (int threads : {0, 1, 3, 7}) {
      for (int plan : {0, 1}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, plan " + std::to_string(plan) +
                     (withSends ? ", with sends" : ""));
        const std::vector<float> rendered = render(threads, plan, withSends, sends);
        ASSERT_EQ(rendered.size(), reference.size());
        EXPECT_EQ(std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)), 0);
      }
    }
  }
}

// Too little work to hand over: after the first rebalance the audio thread runs the slaves'
// components itself, to the same bits; once the work of a few sub-blocks in a row reaches the
// least worth handing over, the slaves take it again, and no rebalance idles them soon after.
TEST_F(PlayerEngineMixerPlanTest, SlavesWithTooLittleWorkStayParkedAndTheMixIsTheSame) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  // Past the first rebalance (one second of samples) and some blocks beyond.
  const int blocks = 44100 / kFrames + 30;
  const auto render = [&](int threads, float leastWork, bool& idle) {
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(leastWork);
    TPlayerEngine& engine = EngineWithThreads(threads);
    SetPairs(engine, 1, 3);
    AttachToneChains(engine);
    const std::vector<float> rendered = RenderThreePairs(engine, blocks, kFrames);
    idle = engine.Mixer().AreSlavesIdle();
    if (idle) {
      // Any work now reaches the least: the slaves are back once it lasted a few sub-blocks
      // (one slow sub-block is not enough) and stay through a rebalance.
      TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(0.0f);
      RenderThreePairs(engine, TPlayerEngineMixer::kSustainedSlaveWorkSubBlocks - 1, kFrames);
      EXPECT_TRUE(engine.Mixer().AreSlavesIdle());
      RenderThreePairs(engine, 1, kFrames);
      EXPECT_FALSE(engine.Mixer().AreSlavesIdle());
      TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(1.0e9f);
      engine.Mixer().Replan(true);
      EXPECT_FALSE(engine.Mixer().AreSlavesIdle());
    }
    DestroyToneEngine();
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(-1.0f);
    return rendered;
  };
  bool idle = false;
  const std::vector<float> reference = render(0, -1.0f, idle);
  EXPECT_FALSE(idle);
  EXPECT_FALSE(MixerSamplesAre(reference.data(), kFrames, 0.0f));
  const std::vector<float> parked = render(3, 1.0e9f, idle);
  EXPECT_TRUE(idle);
  ASSERT_EQ(parked.size(), reference.size());
  EXPECT_EQ(std::memcmp(parked.data(), reference.data(), reference.size() * sizeof(float)), 0);
  const std::vector<float> handedOver = render(3, 0.0f, idle);
  EXPECT_FALSE(idle);
  ASSERT_EQ(handedOver.size(), reference.size());
  EXPECT_EQ(std::memcmp(handedOver.data(), reference.data(), reference.size() * sizeof(float)), 0);
}

// Work below the least runs quiet from the song's first block on (the block of its replan):
// the mixer reads no clock of its own (the engine's two readings per block are all there are,
// as without slaves) and hands nothing over. Work that
// grows well past the least, within a block that still runs quiet, is measured from the next
// block on, and the slaves take it once it lasted the sub-blocks in a row that bring them
// back. The clock is the test's, so that the work is what the test sets on any machine. The
// same bits as without slaves throughout.
TEST_F(PlayerEngineMixerPlanTest, QuietIdleSubBlocksMeasureAgainAndHandOverOnceTheWorkGrows) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  constexpr float kLeastWork = 100.0f;
  // Four microseconds per track and sub-block: the whole song's block (sixteen tracks, the
  // master's included) above half the least and below the least; then a millisecond per
  // track, clearly worth a handover whatever the slaves' share.
  constexpr int64_t kTinyWorkNanoseconds = 4000;
  static_assert(16 * kTinyWorkNanoseconds > 500 * static_cast<int64_t>(kLeastWork) &&
                16 * kTinyWorkNanoseconds < 1000 * static_cast<int64_t>(kLeastWork));
  constexpr int64_t kGrownWorkNanoseconds = 1000000;
  // Past the song's first blocks, the work grows in this block; all well inside the first
  // second (no periodic rebalance).
  constexpr int kGrowsAt = 30;
  constexpr int kBlocks = kGrowsAt + 2 * TPlayerEngineMixer::kSustainedSlaveWorkSubBlocks + 4;
  static_assert(kBlocks * kFrames < 44100);
  struct TBlock {
    int64_t mReadings = 0;
    int64_t mSubBlocks = 0;
    int64_t mHandedOver = 0;
    bool mIdle = false;
  };
  struct TRun {
    std::vector<float> mRendered;
    std::vector<TBlock> mBlocks;
  };
  const auto render = [&](int threads) {
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(kLeastWork);
    gWorkClockNanoseconds.store(0);
    gWorkNanosecondsPerRun.store(kTinyWorkNanoseconds);
    // Before the engine's stopwatches start.
    SetStopwatchClock(&kWorkClock);
    TRun run;
    {
      TPlayerEngine& engine = EngineWithThreads(threads);
      SetPairs(engine, 1, 3);
      AttachToneChains(engine);
      std::vector<TPtr<TWorkDspDevice>> workDevices;
      {
        const TScopedThreadRole audio(kThreadRoleAudio);
        TPlayerSong& song = engine.PlayerSong();
        for (int index = 0; index < song.TrackCount(); ++index) {
          TPlayerDspDeviceChain& chain = *song.Track(index)->DeviceChain();
          mDocuments.emplace_back(new TSpyDspDocument());
          workDevices.emplace_back(new TWorkDspDevice(mDocuments.back().Get()));
          chain.InsertDevice(workDevices.back().Get(), chain.DeviceCount());
          workDevices.back()->WakeUp();
        }
        engine.Mixer().mNeedsReplan = true;
      }
      tCountsWorkClockReadings = true;
      for (int block = 0; block < kBlocks; ++block) {
        if (block == kGrowsAt) {
          gWorkNanosecondsPerRun.store(kGrownWorkNanoseconds);
        }
        TBlock counted;
        counted.mReadings = gWorkClockReadings.load();
        counted.mSubBlocks = engine.Mixer().SubBlockCount();
        counted.mHandedOver = engine.Mixer().HandedOverSubBlockCount();
        const std::vector<float> rendered = RenderThreePairs(engine, 1, kFrames);
        run.mRendered.insert(run.mRendered.end(), rendered.begin(), rendered.end());
        counted.mReadings = gWorkClockReadings.load() - counted.mReadings;
        counted.mSubBlocks = engine.Mixer().SubBlockCount() - counted.mSubBlocks;
        counted.mHandedOver = engine.Mixer().HandedOverSubBlockCount() - counted.mHandedOver;
        counted.mIdle = engine.Mixer().AreSlavesIdle();
        run.mBlocks.push_back(counted);
      }
      tCountsWorkClockReadings = false;
      workDevices.clear();
      DestroyToneEngine();
    }
    SetStopwatchClock(nullptr);
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(-1.0f);
    return run;
  };
  const TRun reference = render(0);
  EXPECT_FALSE(MixerSamplesAre(reference.mRendered.data(), kFrames, 0.0f));
  const TRun run = render(3);
  ASSERT_EQ(run.mBlocks.size(), static_cast<std::size_t>(kBlocks));
  for (int block = 0; block < kBlocks; ++block) {
    // One sub-block per block (no automation splits them): the blocks count the sub-blocks.
    ASSERT_EQ(run.mBlocks[block].mSubBlocks, 1) << block;
    EXPECT_EQ(reference.mBlocks[block].mHandedOver, 0) << block;
  }
  // Quiet from the first block through the block in which the work grew.
  static_assert(kGrowsAt > TPlayerEngineMixer::kDeferredPlanBlocks);
  for (int block = 0; block <= kGrowsAt; ++block) {
    SCOPED_TRACE("quiet block " + std::to_string(block));
    EXPECT_EQ(run.mBlocks[block].mReadings, reference.mBlocks[block].mReadings);
    EXPECT_EQ(run.mBlocks[block].mHandedOver, 0);
    EXPECT_TRUE(run.mBlocks[block].mIdle);
  }
  // The next block measures the slaves' components again.
  EXPECT_GT(run.mBlocks[kGrowsAt + 1].mReadings, reference.mBlocks[kGrowsAt + 1].mReadings);
  // The slaves take the work after the sub-blocks in a row that bring them back.
  int firstHandedOver = -1;
  for (int block = kGrowsAt + 1; block < kBlocks && firstHandedOver < 0; ++block) {
    if (run.mBlocks[block].mHandedOver > 0) {
      firstHandedOver = block;
    }
  }
  ASSERT_GT(firstHandedOver, kGrowsAt);
  EXPECT_LE(firstHandedOver, kGrowsAt + 1 + TPlayerEngineMixer::kSustainedSlaveWorkSubBlocks);
  EXPECT_FALSE(run.mBlocks[firstHandedOver].mIdle);
  ASSERT_EQ(run.mRendered.size(), reference.mRendered.size());
  EXPECT_EQ(std::memcmp(run.mRendered.data(), reference.mRendered.data(), reference.mRendered.size() * sizeof(float)),
            0);
}

// A song just loaded into idle slaves (its tracks measured nothing yet) mixes its first block
// as without slaves, and the sub-blocks after it judge alone: work clearly worth a handover
// goes to the slaves from within the second block's first sub-block, work never worth one is
// never handed over. The same bits either way, also for that sub-block, whose components ran
// partly here and partly on the slaves.
TEST_F(PlayerEngineMixerPlanTest, ASongJustLoadedIsHandedOverFromItsFirstSubBlockOnlyWhenWorthIt) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  // Well inside the first second: no periodic rebalance judges anything.
  constexpr int kBlocks = 40;
  const auto render = [&](int threads, float leastWork) {
    return RenderCounted(threads, kBlocks, kFrames, {leastWork});
  };
  const TCountedRun reference = render(0, 0.0f);
  EXPECT_FALSE(MixerSamplesAre(reference.mRendered.data(), kFrames, 0.0f));
  ASSERT_GE(reference.mSubBlocks, kBlocks);
  {
    SCOPED_TRACE("never worth it");
    const TCountedRun run = render(3, 1.0e9f);
    EXPECT_EQ(run.mHandedOver, 0);
    EXPECT_TRUE(run.mIdle);
    ExpectSameBits(run, reference);
  }
  {
    SCOPED_TRACE("any measured work is clearly worth it");
    const TCountedRun run = render(3, 1.0e-6f);
    // The first block mixes alone. The slaves wake within the second block's first sub-block;
    // its rest goes to them only when it promises work of its own, which a component
    // pre-empted on a loaded machine does not (its time exceeds what the quickest run promises
    // for all), and then they take from the next one on.
    EXPECT_GE(run.mHandedOver, run.mSubBlocks - 2);
    EXPECT_LT(run.mHandedOver, run.mSubBlocks);
    EXPECT_FALSE(run.mIdle);
    ExpectSameBits(run, reference);
  }
}

// Work not clearly worth a handover is compared: handed-over sub-blocks alternate with ones
// mixed alone, and the slaves stay only when most handed-over ones were faster by the least
// gain. A comparison lost idles them after a few sub-blocks, and each one lost makes the next
// wait longer; one won keeps them. The same bits every time.
TEST_F(PlayerEngineMixerPlanTest, WorkNotClearlyWorthAHandoverIsComparedWithTheWorkAlone) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  constexpr int kBlocks = 100;
  // Any work reaches the least, none is clearly worth a handover.
  const auto render = [&](int threads, float leastGain) {
    return RenderCounted(threads, kBlocks, kFrames, {1.0e-6f, 1.0e20f, leastGain});
  };
  const TCountedRun reference = render(0, 0.0f);
  ASSERT_GE(reference.mSubBlocks, kBlocks);
  {
    SCOPED_TRACE("the handover never wins");
    const TCountedRun run = render(3, 1.0e9f);
    // Comparisons lost after half their pairs, ever further apart: the sub-blocks handed over
    // are a few comparisons' halves.
    EXPECT_GT(run.mHandedOver, 0);
    EXPECT_EQ(run.mHandedOver % (TPlayerEngineMixer::kSlaveTrialSubBlocks / 2), 0);
    EXPECT_LE(run.mHandedOver, 6 * (TPlayerEngineMixer::kSlaveTrialSubBlocks / 2));
    EXPECT_TRUE(run.mIdle);
    ExpectSameBits(run, reference);
  }
  {
    SCOPED_TRACE("the handover always wins");
    const TCountedRun run = render(3, 0.0f);
    // Handed over from the first comparison on, but for the few sub-blocks mixed alone to
    // compare.
    EXPECT_GT(run.mHandedOver, run.mSubBlocks / 2);
    EXPECT_LT(run.mHandedOver, run.mSubBlocks);
    EXPECT_FALSE(run.mIdle);
    ExpectSameBits(run, reference);
  }
}

// Slaves whose handover gains too little over the work alone (a loaded machine, slaves beside
// busy processors) are left idle from the first rebalance after the trial's hold on, to the
// same bits.
TEST_F(PlayerEngineMixerPlanTest, SlavesThatGainTooLittleAreLeftIdle) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  // Past the second rebalance (the first one holds the slaves that took the work at the
  // second block), by fewer sub-blocks than would bring idle slaves back.
  static_assert(TDspLoadMeter::kHistorySize < 2 * 44100 / kFrames);
  const int blocks = 2 * ((44100 + kFrames - 1) / kFrames) + 2;
  static_assert(TPlayerEngineMixer::kSustainedSlaveWorkSubBlocks > 2);
  const auto render = [&](int threads, float leastGain, bool& idle) {
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(1.0e-3f);
    TPlayerEngineMixer::SetLeastSlaveGain(leastGain);
    TPlayerEngine& engine = EngineWithThreads(threads);
    SetPairs(engine, 1, 3);
    AttachToneChains(engine);
    const std::vector<float> rendered = RenderThreePairs(engine, blocks, kFrames);
    idle = engine.Mixer().AreSlavesIdle();
    DestroyToneEngine();
    TPlayerEngineMixer::SetLeastSlaveGain(-1.0f);
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(-1.0f);
    return rendered;
  };
  bool idle = false;
  const std::vector<float> reference = render(0, 0.0f, idle);
  EXPECT_FALSE(MixerSamplesAre(reference.data(), kFrames, 0.0f));
  for (const float gain : {1.0e9f, 0.0f}) {
    SCOPED_TRACE(gain);
    const std::vector<float> rendered = render(3, gain, idle);
    EXPECT_EQ(idle, gain > 1.0f);
    ASSERT_EQ(rendered.size(), reference.size());
    EXPECT_EQ(std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)), 0);
  }
}

// Waiting slaves spin only for a bounded time and then park, and not at all when the mixing
// threads (three slaves and the audio thread) outnumber the processors the process may use:
// there a spinning slave would hold the processor the audio thread needs. The mix is the same.
TEST_F(PlayerEngineMixerPlanTest, WaitingSlavesParkAndSpinOnlyWithAProcessorToSpare) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  constexpr int kBlocks = 40;
  const TProcessorCounts saved = ProcessorCounts();
  const auto render = [&](int threads, int processors, int64_t& spin) {
    SetProcessorCounts({processors, processors, 1});
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(0.0f);
    TPlayerEngine& engine = EngineWithThreads(threads);
    SetPairs(engine, 1, 3);
    AttachToneChains(engine);
    const std::vector<float> rendered = RenderThreePairs(engine, kBlocks, kFrames);
    spin = engine.Mixer().SpinNanoseconds();
    // Between blocks every slave ends up parked in the kernel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine.Mixer().SleepingSlaveCount() < engine.Mixer().SlaveCount() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_EQ(engine.Mixer().SleepingSlaveCount(), engine.Mixer().SlaveCount());
    DestroyToneEngine();
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(-1.0f);
    SetProcessorCounts(saved);
    return rendered;
  };
  int64_t spin = 0;
  const std::vector<float> reference = render(0, 8, spin);
  EXPECT_FALSE(MixerSamplesAre(reference.data(), kFrames, 0.0f));
  struct TCase {
    int mProcessors;
    bool mSpins;
  };
  for (const TCase c : {TCase{8, true}, TCase{4, true}, TCase{3, false}, TCase{1, false}}) {
    SCOPED_TRACE(std::to_string(c.mProcessors) + " processors");
    const std::vector<float> rendered = render(3, c.mProcessors, spin);
    EXPECT_EQ(spin > 0, c.mSpins);
    EXPECT_LE(spin, int64_t{100000});
    ASSERT_EQ(rendered.size(), reference.size());
    EXPECT_EQ(std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)), 0);
  }
}

TEST_F(PlayerEngineMixerPlanTest, ProcessAndReplansAllocateNothingOnTheAudioThreadOrTheSlaves) {
  BuildSixteenTrackSong();
  TPlayerEngineMixer::SetSlaveRunner(&FlaggedSlaveRunner);
  TPlayerEngine& engine = EngineWithThreads(3);
  SetPairs(engine, 1, 3);
  AttachToneChains(engine);
  // Sends from tracks on the slaves (plan 1) into the send tracks' shares.
  AttachSends(engine, {{0, 0.0f}, {1, 1.0f}, {9, 0.0f}});
  engine.Mixer().ForcePlan(1);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(3, 256);
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  const int64_t slavesBefore = AllocationTrap::RealtimeAllocationCount();
  const int64_t audio = AudioRoleAllocations([&] {
    for (int block = 0; block < 20; ++block) {
      engine.ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(), 256, nullptr);
      engine.Mixer().mNeedsReplan = true;
      engine.Mixer().Replan(false);
      engine.Mixer().Replan(true);
    }
  });
  EXPECT_EQ(audio, 0);
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount() - slavesBefore, 0);
}

TEST_F(PlayerEngineMixerPlanTest, AThrowingSlaveEndsMultiThreadedMixingWithACrashBackup) {
  for (int index = 0; index < 4; ++index) {
    InsertTrack(Song(), index, u"T");
  }
  gCrashBackupThread = nullptr;
  TPlayerEngineMixer::SetCrashBackupHook(&RecordCrashBackup);
  TPlayerEngine& engine = EngineWithThreads(2);
  AttachToneChains(engine);
  for (TToneDspDevice* tone : mTones) {
    tone->mThrowOnSlave = true;
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(2, 256);
  // The audio thread claims components beside the slaves: blocks until a slave took one.
  std::vector<int> callsBefore(mTones.size(), 0);
  for (int block = 0; block < 2000 && engine.Mixer().SlaveCount() > 0; ++block) {
    for (std::size_t index = 0; index < mTones.size(); ++index) {
      callsBefore[index] = mTones[index]->mProcessCalls;
    }
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  EXPECT_EQ(engine.Mixer().SlaveCount(), 0);
  // In the block that failed, the audio thread processed every track the slaves did not:
  // only the step that threw is missing (at most one per slave).
  int failed = 0;
  for (std::size_t index = 0; index < mTones.size(); ++index) {
    if (mTones[index]->mProcessCalls == callsBefore[index]) {
      ++failed;
      EXPECT_FALSE(mTones[index]->mThrowOnSlave);
    }
  }
  EXPECT_GE(failed, 1);
  EXPECT_LE(failed, 2);
  // The report reaches the GUI role, once, not the audio thread.
  EXPECT_EQ(gCrashBackupThread, nullptr);
  PumpUntilIdle();
  ASSERT_NE(gCrashBackupThread, nullptr);
  EXPECT_STREQ(gCrashBackupThread, "AUDIO SLAVES");
  // The audio thread carries on alone.
  ProcessBlock(engine, inputs, outputs, 256, nullptr);
  for (int track = 0; track < engine.PlayerSong().TrackCount(); ++track) {
    EXPECT_EQ(engine.Mixer().ThreadOfTrack(0, track), -1);
  }
}

namespace {

// FNV-1a over the bits of every output pair's samples.
uint64_t MixerOutputHash(uint64_t hash, TEngineTestChannels& outputs, int pairs, int frames) {
  for (int pair = 0; pair < pairs; ++pair) {
    for (const float* channel : {outputs.LeftChannel(pair), outputs.RightChannel(pair)}) {
      for (int frame = 0; frame < frames; ++frame) {
        uint32_t bits = 0;
        std::memcpy(&bits, &channel[frame], sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) {
          hash = (hash ^ ((bits >> shift) & 0xffu)) * 1099511628211ull;
        }
      }
    }
  }
  return hash;
}

}  // namespace

// Blocks of 16 tracks sounding 8 sample voices each, with 0, 2 and 3 slaves: nothing allocates
// on the audio thread or a slave, the periodic rebalance and full replans included.
TEST_F(PlayerEngineMixerPlanTest, MixingVoicesAllocatesNothingForEverySlaveSetting) {
  BuildVoiceSong(16);
  TPlayerEngineMixer::SetSlaveRunner(&FlaggedSlaveRunner);
  for (const int threads : {0, 2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TPlayerEngine& engine = EngineWithThreads(threads);
    StartVoices(engine, 16, 8);
    TEngineTestChannels inputs(1, 256);
    TEngineTestChannels outputs(2, 256);
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
    const int64_t slavesBefore = AllocationTrap::RealtimeAllocationCount();
    const int64_t audio = AudioRoleAllocations([&] {
      for (int block = 0; block < 200; ++block) {
        engine.ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(), 256, nullptr);
        if (block % 50 == 0) {
          engine.Mixer().mNeedsReplan = true;
        }
      }
    });
    EXPECT_EQ(audio, 0);
    // The audio thread's allocations are counted there; what is left is the slaves'.
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount() - slavesBefore - audio, 0);
    EXPECT_FALSE(MixerSamplesAre(outputs.LeftChannel(0), 256, 0.0f));
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

// Sample voices on every track, mixed with 0, 2 and 3 slaves: the master's output is the same
// to the bit.
TEST_F(PlayerEngineMixerPlanTest, SampleVoicesMixTheSameToTheBitForAnySlaveSetting) {
  constexpr int kBlocks = 64;
  constexpr int kFrames = 128;
  BuildVoiceSong(64);
  for (const int tracks : {4, 16, 64}) {
    for (const int voices : {1, 8, 32, 128}) {
      uint64_t reference = 0;
      for (const int threads : {0, 2, 3}) {
        SCOPED_TRACE(std::to_string(tracks) + " tracks, " + std::to_string(voices) + " voices, " +
                     std::to_string(threads) + " threads");
        TPlayerEngine& engine = EngineWithThreads(threads);
        SetBlockSize(engine, kFrames);
        StartVoices(engine, tracks, voices);
        TEngineTestChannels inputs(1, kFrames);
        TEngineTestChannels outputs(2, kFrames);
        uint64_t hash = 14695981039346656037ull;
        for (int block = 0; block < kBlocks; ++block) {
          outputs.Fill(0.0f);
          ProcessBlock(engine, inputs, outputs, kFrames, nullptr);
          hash = MixerOutputHash(hash, outputs, 2, kFrames);
        }
        EXPECT_FALSE(MixerSamplesAre(outputs.LeftChannel(0), kFrames, 0.0f));
        EXPECT_EQ(engine.Mixer().SlaveCount(), threads > 1 ? threads : 0);
        if (threads == 0) {
          reference = hash;
        } else {
          EXPECT_EQ(hash, reference);
        }
        TPlayerEngine::DestroyInstance();
        PumpUntilIdle();
      }
    }
  }
}

// The host's buffers are the host's once a block returns: a chain that runs between blocks
// (a bench, a preview) finds no bus to add to instead of writing into freed memory.
TEST_F(PlayerEngineMixerPlanTest, TheHostsChannelsAreForgottenWhenABlockEnds) {
  BuildSixteenTrackSong();
  TPlayerEngine& engine = EngineWithThreads(1);
  SetPairs(engine, 1, 3);
  {
    TEngineTestChannels inputs(1, 256);
    TEngineTestChannels outputs(3, 256);
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (int pair = 0; pair < 3; ++pair) {
    EXPECT_EQ(engine.OutputLeft(pair), nullptr) << pair;
    EXPECT_EQ(engine.OutputRight(pair), nullptr) << pair;
  }
  EXPECT_EQ(engine.InputLeft(0), nullptr);
  EXPECT_EQ(engine.InputRight(0), nullptr);
}
