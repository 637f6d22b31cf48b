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
  const TPtr<TRebuildingPlugin> plugin(new TRebuildingPlugin());
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->SetPluginInstance(plugin.Get());
  device->SyncParameters();
  std::atomic<bool> done{false};
  std::thread automation([&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    int i = 0;
    while (!done.load()) {
      plugin->NotifyAutomated(i % 8, static_cast<float>(i % 100) / 100.0f);
      ++i;
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    plugin->mCount = round % 2 == 0 ? 4 : 8;
    plugin->ParameterSetChangedObservable().Notify(TObservable::kWillChange);
    plugin->ParameterSetChangedObservable().Notify(TObservable::kDidChange);
  }
  done = true;
  automation.join();
  EXPECT_EQ(device->MirrorParameterCount(), 8);
  EXPECT_EQ(device->InboundChangeCount(), 0);
}
