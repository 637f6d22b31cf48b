#include "base/threads/ThreadManager.h"
#include "model/modulation/SampleModulationMonitorTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// An audio-side object whose live value the editor reads through the tap.
struct TMonitoredVoice {
  explicit TMonitoredVoice(float level = 0.0f) : mLevel(level) {}
  std::atomic<int> mReads{0};
  float mLevel;
  static float ReadLevel(void* context) {
    auto* voice = static_cast<TMonitoredVoice*>(context);
    voice->mReads.fetch_add(1, std::memory_order_relaxed);
    return voice->mLevel;
  }
};

}  // namespace

TEST(SampleModulationMonitorTapConcurrencyTest, ATapAnswersZeroUntilACallbackIsInstalled) {
  TSampleModulationMonitorTap tap;
  EXPECT_EQ(tap.Read(), 0.0f);
  TMonitoredVoice voice(0.75f);
  tap.Install(&TMonitoredVoice::ReadLevel, &voice);
  EXPECT_EQ(tap.Read(), 0.75f);
  tap.Reset();
  EXPECT_EQ(tap.Read(), 0.0f);
  // A null callback never leaves the context behind.
  tap.Install(nullptr, &voice);
  EXPECT_EQ(tap.Read(), 0.0f);
  EXPECT_EQ(voice.mReads.load(), 1);
}

// An audio side that goes takes out only its own callback: when a newer one took the tap over
// (the device inserted again while a voice still held the old one), the newer one stays.
TEST(SampleModulationMonitorTapConcurrencyTest, RemovingLeavesANewerCallbackInPlace) {
  TSampleModulationMonitorTap tap;
  TMonitoredVoice older(0.25f);
  TMonitoredVoice newer(0.5f);
  tap.Install(&TMonitoredVoice::ReadLevel, &older);
  tap.Install(&TMonitoredVoice::ReadLevel, &newer);
  tap.Remove(&older);
  EXPECT_EQ(tap.Read(), 0.5f);
  tap.Remove(nullptr);
  EXPECT_EQ(tap.Read(), 0.5f);
  tap.Remove(&newer);
  EXPECT_EQ(tap.Read(), 0.0f);
  EXPECT_EQ(older.mReads.load(), 0);
}

// The audio side installs and removes its callbacks while the editor reads: every read sees a
// callback with its own context, never one voice's callback with the other's data.
TEST(SampleModulationMonitorTapConcurrencyTest, InstallingWhileTheEditorReadsIsSafe) {
  TSampleModulationMonitorTap tap;
  TMonitoredVoice first(1.0f);
  TMonitoredVoice second(2.0f);
  constexpr int kTapInstallRounds = 20000;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const TScopedThreadRole as(kThreadRoleAudio);
    for (int i = 0; i < kTapInstallRounds; ++i) {
      tap.Install(&TMonitoredVoice::ReadLevel, (i % 2) ? &first : &second);
      if (i % 3 == 0) {
        tap.Reset();
      }
    }
    done.store(true);
  });
  const TScopedThreadRole gui(kThreadRoleGui);
  int strange = 0;
  int reads = 0;
  while (!done.load() || reads < 100) {
    const float value = tap.Read();
    if (value != 0.0f && value != 1.0f && value != 2.0f) {
      ++strange;
    }
    ++reads;
  }
  audio.join();
  EXPECT_EQ(strange, 0);
  EXPECT_LE(first.mReads.load() + second.mReads.load(), reads);
}
