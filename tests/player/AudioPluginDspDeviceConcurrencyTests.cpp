/*
 * Parks a fake plug-in inside its process call on a second thread while the test thread runs the
 * device. The fake's three atomic flags order the two threads: `mHold` makes the call spin,
 * `mInside` says that it has begun, `mRelease` lets it finish. The device's block has to return
 * before `mRelease` is set, so a device that waited for the plug-in would hang the test.
 */
#include "player/plugins/AudioPluginDspDevice.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int kPluginConcurrencyFrames = 128;

}  // namespace

using AudioPluginDspDeviceConcurrencyTest = PlayerEngineTest;

// While another thread is inside the plug-in's process call, the device's block gets silence
// at once instead of waiting for the plug-in.
TEST_F(AudioPluginDspDeviceConcurrencyTest, APluginBusyOnAnotherThreadGivesASilentBlockWithoutWaiting) {
  TPtr<TFakeAudioPlugin> plugin(new TFakeAudioPlugin());
  plugin->mOutput = TFakeAudioPlugin::TOutput::kTone;
  TPtr<TAudioPluginDevice> document(new TAudioPluginDevice());
  document->SetPluginInstance(plugin.Get());
  TPtr<TAudioPluginDspDevice> device;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    plugin->Open();
    device = TPtr<TAudioPluginDspDevice>(new TAudioPluginDspDevice(document.Get()));
    device->ChangeMaxBlockSize(kPluginConcurrencyFrames);
  }
  // Set before the thread starts, or the call could run through before the device's block comes.
  plugin->mHold = true;
  std::thread busy([&] {
    std::vector<float> in(kPluginConcurrencyFrames, 0.0f);
    std::vector<float> outLeft(kPluginConcurrencyFrames, 0.0f);
    std::vector<float> outRight(kPluginConcurrencyFrames, 0.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    plugin->ProcessBlock(inputs, outputs, nullptr, kPluginConcurrencyFrames);
  });
  while (!plugin->mInside) {
    std::this_thread::yield();
  }
  // Filled with 9, so that silence has to be written and cannot be left over.
  TDspDeviceTestBlock block(kPluginConcurrencyFrames, 9.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kPluginConcurrencyFrames);
  }
  // Stays set, so the later block passes the fake's hold loop although `mHold` is still true.
  plugin->mRelease = true;
  busy.join();
  EXPECT_EQ(block.mLeft, std::vector<float>(kPluginConcurrencyFrames, 0.0f));
  EXPECT_EQ(block.mRight, std::vector<float>(kPluginConcurrencyFrames, 0.0f));
  // Once the other call is over, the plug-in is heard again.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kPluginConcurrencyFrames);
  }
  EXPECT_FLOAT_EQ(block.mLeft[0], 0.5f * TAudioPluginDspDevice::kFromPluginScale);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Destroyed in the Audio role as it was made, while document and plug-in still exist.
    device = nullptr;
  }
}
