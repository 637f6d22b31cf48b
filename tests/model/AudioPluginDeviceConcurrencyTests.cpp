#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPluginDevice.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A plug-in whose parameter set the GUI rebuilds while its own thread automates parameters.
class TRebuildingPlugin : public TAudioPlugin {
public:
  int ParameterCount() const override { return mCount.load(); }
  TAudioPluginParameterInfo ParameterInfo(int index) const override {
    TAudioPluginParameterInfo info;
    info.mName = TString(u"P");
    return info;
  }
  std::atomic<int> mCount{8};

protected:
  void Process(float* const*, float* const*, int) override {}
};

class AudioPluginDeviceConcurrencyTest : public SongTest {};

}  // namespace

TEST_F(AudioPluginDeviceConcurrencyTest, AutomationFromThePluginsThreadDuringARebuildIsSafe) {
  constexpr int kRounds = 200;
  // Each automation's event ends in the GUI role, which drains only after the loop: a few per
  // round stay within the audio thread's command pool, where an unbounded stream would use it
  // up and leave the rest of the events alive for good.
  constexpr int kAutomationsPerRound = 16;
  const TPtr<TRebuildingPlugin> plugin(new TRebuildingPlugin());
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->SetPluginInstance(plugin.Get());
  device->SyncParameters();
  std::atomic<bool> done{false};
  std::atomic<int> rebuildRound{0};
  std::atomic<bool> automating{false};
  std::thread automation([&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    int i = 0;
    for (int round = 0; !done.load(); round = rebuildRound.load()) {
      for (int k = 0; k < kAutomationsPerRound && rebuildRound.load() == round; ++k, ++i) {
        plugin->NotifyAutomated(i % 8, static_cast<float>(i % 100) / 100.0f);
        automating.store(true);
      }
      while (!done.load() && rebuildRound.load() == round) {
        std::this_thread::yield();
      }
    }
  });
  while (!automating.load()) {
    std::this_thread::yield();
  }
  for (int round = 0; round < kRounds; ++round) {
    plugin->mCount = round % 2 == 0 ? 4 : 8;
    plugin->ParameterSetChangedObservable().Notify(TObservable::kWillChange);
    plugin->ParameterSetChangedObservable().Notify(TObservable::kDidChange);
    rebuildRound.store(round + 1);
  }
  done = true;
  automation.join();
  EXPECT_EQ(device->MirrorParameterCount(), 8);
  EXPECT_EQ(device->InboundChangeCount(), 0);
}
