#include "base/threads/CommandScheduler.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kDspDeviceSchedulers = 2;
constexpr int kDspDeviceCommandsPerScheduler = 2000;
constexpr int kDspDeviceConcurrencyFrames = 256;

class TDspDeviceConcurrencyCommand : public TCommand {
public:
  explicit TDspDeviceConcurrencyCommand(std::atomic<int>* runs) : mRuns(runs) {}
  void Execute() override { mRuns->fetch_add(1, std::memory_order_relaxed); }

private:
  std::atomic<int>* mRuns;
};

}  // namespace

using DspDeviceConcurrencyTest = PlayerEngineTest;

// Two mixing threads (no role) schedule into one device under its spin lock while a GUI
// thread reads the view's queries; the Audio role then runs every command exactly once.
TEST_F(DspDeviceConcurrencyTest, MixingThreadsScheduleIntoOneDeviceWhileTheViewReadsItsQueries) {
  TPtr<TSpyDspDocument> document(new TSpyDspDocument());
  TPtr<TSpyDspDevice> device;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device = TPtr<TSpyDspDevice>(new TSpyDspDevice(document.Get(), TDspDevice::kSleepAfterTwoSeconds));
    device->mTakesSideChain = true;
    device->ChangeMaxBlockSize(kDspDeviceConcurrencyFrames);
  }
  std::atomic<int> runs{0};
  std::atomic<bool> stopReading{false};
  std::atomic<int> reads{0};
  std::atomic<int> answersOutOfRange{0};
  std::thread reader([&] {
    const TScopedThreadRole gui(kThreadRoleGui);
    while (!stopReading.load()) {
      const float load = document->DspLoadPercent();
      if (load != -1.0f && (load < 0.0f || load > 99.9f)) {
        answersOutOfRange.fetch_add(1, std::memory_order_relaxed);
      }
      if (document->IsSideChainInputConnected()) {
        reads.fetch_add(1, std::memory_order_relaxed);
      }
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::vector<std::thread> schedulers;
  for (int thread = 0; thread < kDspDeviceSchedulers; ++thread) {
    schedulers.emplace_back([&, thread] {
      for (int i = 0; i < kDspDeviceCommandsPerScheduler; ++i) {
        device->ScheduleCommandAtFrame(new TDspDeviceConcurrencyCommand(&runs), 16 + (i * 7 + thread) % 1000);
      }
    });
  }
  for (std::thread& thread : schedulers) {
    thread.join();
  }
  {
    // The Audio role advances the device while the view keeps reading.
    const TScopedThreadRole audio(kThreadRoleAudio);
    TDspDeviceTestBlock block(kDspDeviceConcurrencyFrames);
    std::vector<float> sender(kDspDeviceConcurrencyFrames, 1.0f);
    for (int i = 0; i < 8; ++i) {
      device->MixIntoSideChainInput(sender.data(), sender.data(), kDspDeviceConcurrencyFrames, 0, 1.0f, 1.0f, 1.0f);
      RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceConcurrencyFrames);
    }
  }
  while (reads.load() == 0) {
    std::this_thread::yield();
  }
  stopReading = true;
  reader.join();
  EXPECT_EQ(runs.load(), kDspDeviceSchedulers * kDspDeviceCommandsPerScheduler);
  EXPECT_EQ(answersOutOfRange.load(), 0);
  EXPECT_FALSE(device->HasPendingCommands());
  device = nullptr;
  PumpUntilIdle();
}

// Devices are made on the Audio role and die on the GUI role at the same time; the first and
// the last of them make and free the shared buffers.
TEST_F(DspDeviceConcurrencyTest, DevicesMadeOnTheAudioRoleDieOnTheGuiRole) {
  TPtr<TSpyDspDocument> document(new TSpyDspDocument());
  const int before = TDspDevice::LiveDeviceCount();
  std::atomic<bool> made{false};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    for (int i = 0; i < 200; ++i) {
      TPtr<TSpyDspDevice> device(new TSpyDspDevice(document.Get(), TDspDevice::kSleepAtOnce));
      device->ChangeMaxBlockSize(64 + i);
      // The last release off the GUI role posts the deletion there.
      device = nullptr;
    }
    made = true;
  });
  {
    TServingRoleThread gui(kThreadRoleGui);
    while (!made.load()) {
      std::this_thread::yield();
    }
    audio.join();
  }
  PumpUntilIdle();
  EXPECT_EQ(TDspDevice::LiveDeviceCount(), before);
}
