/*
 * Runs block processing on one thread while another automates parameters and switches processing
 * off and on, all on one plug-in instance. The fake plug-in's processing reads one cached
 * parameter and reports it as a change of the next, so both threads work on the parameter cache at
 * once. The expectations look only at the end state, once the audio thread has been joined.
 */
#include "model/devices/AudioPlugin.h"

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A plug-in whose processing reads the parameter cache and writes changes back, as a kind's
// process call reporting automation does.
class TCacheTouchingPlugin : public TAudioPlugin {
public:
  bool Instantiate(const TString&, const TString&, int) override { return true; }
  int OutputBusCount() const override { return 1; }
  int OutputBusChannelCount(int) const override { return 1; }
  int ParameterCount() const override { return 8; }
  float ParameterValue(int index) const override { return mValues[static_cast<std::size_t>(index)].load(); }
  void ApplyParameterValue(int index, float value) override { mValues[static_cast<std::size_t>(index)].store(value); }

  std::atomic<int> mBlocks{0};
  std::vector<std::atomic<float>> mValues = std::vector<std::atomic<float>>(8);

protected:
  void Process(float* const*, float* const* outputs, int frames) override {
    // The read and written indices stay one apart and wrap at 8: block 7 reads parameter 7 and
    // reports its value for parameter (7 + 1) % 8 = 0.
    const float value = CachedParameterValue(mBlocks % 8);
    HandlePluginParameterChange((mBlocks + 1) % 8, value);
    for (int i = 0; i < frames; ++i) {
      outputs[0][i] = value;
    }
    ++mBlocks;
  }
};

TEST(AudioPluginConcurrency, ProcessingRacesNeitherParameterChangesNorSwitching) {
  const TPtr<TCacheTouchingPlugin> plugin(new TCacheTouchingPlugin());
  ASSERT_TRUE(plugin->Open(TString(u"/p.so"), TString(), nullptr, 1, 44100, 64));
  plugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    float buffer[64];
    float* outputs[] = {buffer};
    while (!stop.load()) {
      plugin->ProcessBlock(nullptr, outputs, nullptr, 64);
    }
  });
  {
    const TScopedThreadRole role(kThreadRoleGui);
    // 2000 rounds give 20 stops and restarts, at i = 0, 100 and so on up to 1900, each while the
    // other thread may be calling ProcessBlock.
    for (int i = 0; i < 2000; ++i) {
      plugin->HandleParameterAutomated(i % 8, static_cast<float>(i % 100) / 100.0f);
      if (i % 100 == 0) {
        plugin->SetProcessing(false);
        plugin->SetProcessing(true, TAudioPlugin::kProcessingFlagsGiven);
        plugin->Reset();
      }
    }
  }
  // Has to come before the join, as the audio loop ends on nothing else.
  stop.store(true);
  audio.join();
  plugin->SetProcessing(false);
  EXPECT_FALSE(plugin->IsActive());
  EXPECT_EQ(plugin->ProcessingState(), TAudioPlugin::TProcessingState::kStopped);
}

}  // namespace
