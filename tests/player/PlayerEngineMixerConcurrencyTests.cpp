// The engine mixer's slaves under change: the thread count changed every 10 blocks while the
// engine plays, each stop in time, a slave whose processing throws, which hangs nothing, and
// the handover's worth judged while playing, to the same bits.

#include "base/core/LogEntry.h"
#include "tests/player/PlayerEngineMixerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::atomic<int> gMixerConcurrencyTimeouts{0};

void CountMixerTimeouts(const TString& category, const TString& text) {
  if (text.ToStdString(TString::kEncodingUtf8).rfind("Timeout while waiting for slave thread", 0) == 0) {
    ++gMixerConcurrencyTimeouts;
  }
}

std::atomic<int> gMixerConcurrencyBackups{0};
void CountMixerBackups(const char* thread) { ++gMixerConcurrencyBackups; }

using PlayerEngineMixerConcurrencyTest = PlayerEngineMixerTest;

}  // namespace

TEST_F(PlayerEngineMixerConcurrencyTest, TheThreadCountChangesEveryTenBlocksWhilePlaying) {
  BuildSixteenTrackSong();
  SetThreads(3);
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 1, 3);
  SetBlockSize(engine, 256);
  AttachToneChains(engine);
  gMixerConcurrencyTimeouts = 0;
  SetLogEntryObserver(&CountMixerTimeouts);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(3, 256);
  const THostTimeInfo playing = PlayState(true);
  const int counts[] = {2, 4, 1, 3, 0, 5};
  for (int round = 0; round < 6; ++round) {
    for (int block = 0; block < 10; ++block) {
      ProcessBlock(engine, inputs, outputs, 256, &playing);
    }
    SetThreads(counts[round]);
    const int slaves = counts[round] > 1 ? counts[round] : 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(2000);
    // The preference's notification runs the restart in the Audio role. The slave threads post
    // to the GUI role as they start and end, on their own time (a retired one may still post
    // after the restart): the roles are pumped until the restart ran and the queues were empty
    // once.
    do {
      for (EThreadRole role : kThreadRoles) {
        PumpRole(role);
      }
    } while ((AnyCommandPending() || engine.Mixer().SlaveCount() != slaves) &&
             std::chrono::steady_clock::now() < deadline);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(engine.Mixer().SlaveCount(), slaves) << round;
  }
  SetLogEntryObserver(nullptr);
  EXPECT_EQ(gMixerConcurrencyTimeouts, 0);
}

TEST_F(PlayerEngineMixerConcurrencyTest, AThrowingSlaveHangsNothing) {
  BuildSixteenTrackSong();
  SetThreads(4);
  gMixerConcurrencyBackups = 0;
  TPlayerEngineMixer::SetCrashBackupHook(&CountMixerBackups);
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 1, 3);
  SetBlockSize(engine, 256);
  AttachToneChains(engine);
  for (TToneDspDevice* tone : mTones) {
    if (tone) {
      tone->mThrowOnSlave = true;
    }
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(3, 256);
  // The audio thread claims components beside the slaves: blocks until a slave took one.
  for (int block = 0; block < 2000 && engine.Mixer().SlaveCount() > 0; ++block) {
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  for (int block = 0; block < 5; ++block) {
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  EXPECT_EQ(engine.Mixer().SlaveCount(), 0);
  PumpUntilIdle();
  EXPECT_EQ(gMixerConcurrencyBackups, 1);
}

// The handover judged while the engine plays: a song just loaded handed over from within its
// first sub-block, the trial's timed components, compared trials won and lost (handed-over
// sub-blocks alternating with ones mixed alone). Every way mixes the bits of the audio thread
// alone.
TEST_F(PlayerEngineMixerConcurrencyTest, JudgedHandoversMixTheBitsOfTheAudioThreadAlone) {
  BuildSixteenTrackSong();
  constexpr int kFrames = 256;
  constexpr int kBlocks = 80;
  struct TSetting {
    const char* mName;
    float mLeastWork;
    float mClearFactor;
    float mLeastGain;
  };
  const auto render = [&](int threads, const TSetting& setting) {
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(setting.mLeastWork);
    TPlayerEngineMixer::SetClearSlaveWorkFactor(setting.mClearFactor);
    TPlayerEngineMixer::SetLeastSlaveGain(setting.mLeastGain);
    SetThreads(threads);
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 3);
    SetBlockSize(engine, kFrames);
    AttachToneChains(engine);
    std::vector<float> rendered = RenderThreePairs(engine, kBlocks, kFrames);
    const int64_t handedOver = engine.Mixer().HandedOverSubBlockCount();
    DestroyToneEngine();
    TPlayerEngineMixer::SetLeastSlaveGain(-1.0f);
    TPlayerEngineMixer::SetClearSlaveWorkFactor(-1.0f);
    TPlayerEngineMixer::SetLeastSlaveWorkMicroseconds(0.0f);
    return std::make_pair(rendered, handedOver);
  };
  const TSetting alone{"alone", 0.0f, -1.0f, -1.0f};
  const std::vector<float> reference = render(0, alone).first;
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(kBlocks * kFrames * 6));
  for (const TSetting& setting : {TSetting{"clearly worth it", 1.0e-6f, -1.0f, -1.0f},
                                  TSetting{"compared and won", 1.0e-6f, 1.0e20f, 0.0f},
                                  TSetting{"compared and lost", 1.0e-6f, 1.0e20f, 1.0e9f}}) {
    SCOPED_TRACE(setting.mName);
    const auto [rendered, handedOver] = render(3, setting);
    EXPECT_GT(handedOver, 0);
    ASSERT_EQ(rendered.size(), reference.size());
    EXPECT_EQ(std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)), 0);
  }
}
