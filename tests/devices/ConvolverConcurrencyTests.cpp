// The "Convolver" while its background thread prepares impulses: the audio thread processes,
// ticks, resets and changes the shaping values as the engine would, engines are swapped in
// under the lock meanwhile, and every posted job ends with the pending count back at 0.

#include "base/system/Clock.h"
#include "devices/delay_reverb/ConvolverDspDevice.h"
#include "document/DocumentByteBag.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Atomic because the audio thread of the test advances the time while other threads may read the
// clock.
std::atomic<int64_t> gConvolverRaceMilliseconds{0};
// A frequency of 1000 makes one tick one millisecond, so the counter serves both time functions
// unscaled. The last one keeps only the lower 32 bits.
const TStopwatchClock kConvolverRaceClock{[](int64_t* frequency) {
                                            *frequency = 1000;
                                            return true;
                                          },
                                          [] { return gConvolverRaceMilliseconds.load(); },
                                          [] { return static_cast<uint32_t>(gConvolverRaceMilliseconds.load()); }};

class ConvolverConcurrencyTest : public NativeDeviceKitTest {
protected:
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    // The time is set before the clock is installed, so no reader sees the value left by an
    // earlier test.
    gConvolverRaceMilliseconds = 1000000;
    SetStopwatchClock(&kConvolverRaceClock);
  }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    NativeDeviceKitTest::TearDown();
  }
};

TEST_F(ConvolverConcurrencyTest, PreparationsRunBesideProcessingAndAllEnd) {
  const TPtr<TConvolverDevice> convolver = CreateAs<TConvolverDevice>("ConvolverDevice");
  ASSERT_TRUE(convolver);
  std::vector<uint8_t> left;
  std::vector<uint8_t> right;
  for (int i = 0; i < 20000; ++i) {
    for (std::vector<uint8_t>* bag : {&left, &right}) {
      // Two decaying sines of different pitch, so the channels carry different impulses.
      const float sample = static_cast<float>(0.3 * std::sin(i * (bag == &left ? 0.01 : 0.013)) * std::exp(-i / 5000.0));
      uint32_t bits = 0;
      std::memcpy(&bits, &sample, 4);
      // Shifting writes the lowest byte first on any host: 0.5f, with the bits 0x3F000000, becomes
      // 00 00 00 3F.
      for (int b = 0; b < 4; ++b) {
        bag->push_back(static_cast<uint8_t>(bits >> (8 * b)));
      }
    }
  }
  convolver->ImpulseDataLeft().SetData(left.data(), left.size());
  convolver->ImpulseDataRight().SetData(right.data(), right.size());
  convolver->mImpulseDataSampleRate.SetValue(48000);
  // Called once both channels and their rate are set, and before the DSP device is created.
  convolver->UpdateImpulseBuffer();
  TPtr<TConvolverDspDevice> dsp = CreateDspAs<TConvolverDspDevice>(*convolver);
  ASSERT_TRUE(dsp);
  ASSERT_TRUE(dsp->HasBackgroundThread());

  // The lambda holds references to the locals, which stay valid because the thread is joined
  // before they go.
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    dsp->OnAttachedToChain();
    TKitStereo block(256, 0.0f, 0.0f);
    for (int i = 0; i < 600; ++i) {
      for (int f = 0; f < 256; ++f) {
        block.mLeft[static_cast<std::size_t>(f)] = KitNoiseSample(0, 0, i * 256 + f);
        block.mRight[static_cast<std::size_t>(f)] = KitNoiseSample(0, 1, i * 256 + f);
      }
      dsp->Process(block.mLeft.data(), block.mRight.data(), block.Frames());
      // The steps 7 and 13 share no factor, so the two changes fall together only every 91 blocks
      // and otherwise meet the preparations separately.
      if (i % 7 == 0) {
        convolver->Gain().AudioValue().SetValue(0.2f + 0.001f * static_cast<float>(i));
      }
      if (i % 13 == 0) {
        convolver->Resample().AudioValue().SetValue(0.3f + 0.0005f * static_cast<float>(i));
      }
      if (i % 50 == 0) {
        dsp->Reset();
      }
      // The time moves on before the tick, so each OnTick sees 150 ms more than the last. The 600
      // blocks cover 90 simulated seconds without waiting for them.
      gConvolverRaceMilliseconds += 150;
      dsp->OnTick();
      if (i % 5 == 0) {
        std::this_thread::yield();
      }
    }
  });
  audio.join();
  // Waits for jobs still running, but for a limited number of rounds, so a job that never ends
  // fails the check below instead of hanging the test.
  for (int i = 0; i < 20000 && convolver->PendingUpdates().load() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(convolver->PendingUpdates().load(), 0);
  // More than one preparation shows that the changes in the loop started new ones.
  EXPECT_GT(dsp->Preparations(), 1);
  EXPECT_TRUE(dsp->HasEngines());
  dsp = nullptr;
  PumpUntilIdle();
}

}  // namespace
