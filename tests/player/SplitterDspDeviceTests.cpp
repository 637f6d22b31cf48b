/*
 * Tests the splitter, which divides its input over two inner chains and sums them again, and the
 * Rodudi, which wraps a single inner chain. Signals run through a device in place, block by block,
 * and the whole output is compared with the expected levels. A new splitter rises from silence, so
 * most level checks first let its ramps arrive. Latency inside a chain must delay the other chain
 * and the bypassed signal by the same amount.
 */
#include "dsp/CurveLookups.h"
#include "model/devices/SplitterDevice.h"
#include "player/routing/RodudiDspDevice.h"
#include "player/routing/SplitterDspDevice.h"
#include "model/devices/RodudiDevice.h"
#include "tests/player/SubChainDspDeviceTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSplitterFrames = 256;

class SplitterDspDeviceTest : public SubChainDspDeviceTestBase {
protected:
  void SetUp() override {
    SubChainDspDeviceTestBase::SetUp();
  }
  // The fixture's document list keeps the splitter, so the reference stays good while that list
  // does. The type is set before a player device is built on the document.
  TSplitterDevice& MakeSplitter(TSplitterDevice::TType type) {
    auto* splitter = new TSplitterDevice();
    mDocuments.emplace_back(splitter);
    splitter->mType.SetEnumValue(type);
    return *splitter;
  }
  // Blocks of the signal through the device; the output of all of them, left and right.
  static void Run(TDspDevice& device, const std::vector<float>& inLeft, const std::vector<float>& inRight,
                  std::vector<float>& outLeft, std::vector<float>& outRight) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Processing is in place, so the input is copied to the output first. Both sides must have the
    // same length, because the left one sets the loop. The last block may be short: 44100 frames
    // make 172 full blocks and one of 68.
    outLeft = inLeft;
    outRight = inRight;
    for (std::size_t start = 0; start < outLeft.size(); start += kSplitterFrames) {
      const int frames = static_cast<int>(std::min<std::size_t>(kSplitterFrames, outLeft.size() - start));
      RunDspDeviceChainStep(device, true, outLeft.data() + start, outRight.data() + start, frames);
    }
  }
  // The ramps arrive: some blocks of silence.
  static void Settle(TDspDevice& device) {
    // 40 blocks are 10240 frames. Silence lets the gains settle without leaving signal in filters
    // or delays.
    const std::vector<float> silence(kSplitterFrames * 40, 0.0f);
    std::vector<float> left, right;
    Run(device, silence, silence, left, right);
  }
  static void SetBypassed(TSplitterDevice& document, bool bypassed) {
    // The parameter says whether the device is active, so the flag is turned round: bypassed is 0.
    SetParameter(*document.IsActiveParameter(), bypassed ? 0.0f : 1.0f);
  }
};

TEST_F(SplitterDspDeviceTest, EmptyChainsGiveBackTheInputInParallelAndMidSide) {
  for (const auto type : {TSplitterDevice::kParallel, TSplitterDevice::kMidSide}) {
    SCOPED_TRACE(type);
    TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&MakeSplitter(type)));
    Settle(device);
    // Different sides are needed to test mid/side: 100 and 40 give a mid of 70 and a side of 30,
    // and 70 + 30 and 70 - 30 give the input back.
    const std::vector<float> inLeft(kSplitterFrames, 100.0f), inRight(kSplitterFrames, 40.0f);
    std::vector<float> left, right;
    Run(device, inLeft, inRight, left, right);
    EXPECT_NEAR(left[100], 100.0f, 1e-3f);
    EXPECT_NEAR(right[100], 40.0f, 1e-3f);
  }
}

TEST_F(SplitterDspDeviceTest, WithoutASnapANewSplitterRisesFromSilence) {
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&MakeSplitter(TSplitterDevice::kParallel)));
  const std::vector<float> input(kSplitterFrames, 100.0f);
  std::vector<float> left, right;
  // No settling here, as the rise itself is tested: close to zero at frame 0, higher at 255 than
  // at 10, and still below 100 at the end of the block.
  Run(device, input, input, left, right);
  EXPECT_LT(left[0], 1.0f);
  EXPECT_GT(left[255], left[10]);
  EXPECT_LT(left[255], 100.0f);
}

TEST_F(SplitterDspDeviceTest, FrequencyModeGivesTheFlatAllPassSumAndTheDefaultSplit) {
  TSplitterDevice& document = MakeSplitter(TSplitterDevice::kFrequency);
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&document));
  EXPECT_NEAR(device.Crossover().Cutoff(), LookupExponentialCurve(static_cast<double>(TSplitterDevice::kDefaultSplitFrequency)) * 21988.0 + 12.0, 1e-9);
  EXPECT_NEAR(device.Crossover().Cutoff(), 809.75, 0.1);
  Settle(device);
  // One tone below the split of about 810 Hz, one close to it and one above.
  for (const double frequency : {100.0, 800.0, 3000.0}) {
    SCOPED_TRACE(frequency);
    std::vector<float> input(44100);
    for (std::size_t i = 0; i < input.size(); ++i) {
      input[i] = static_cast<float>(1000.0 * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0));
    }
    std::vector<float> left, right;
    Run(device, input, input, left, right);
    float peak = 0.0f;
    // Only the second half second is measured, after the filters have settled. The peak is
    // compared and not the samples, since an all-pass sum keeps the level but shifts the phase.
    for (std::size_t i = 22050; i < left.size(); ++i) {
      peak = std::max(peak, std::fabs(left[i]));
    }
    EXPECT_NEAR(peak, 1000.0f, 10.0f);
  }
}

TEST_F(SplitterDspDeviceTest, MonitoringTheSecondChainInMidSideGivesTheSideOnBothChannels) {
  TSplitterDevice& document = MakeSplitter(TSplitterDevice::kMidSide);
  document.mMonitorVisibleChain = 1;
  PumpUntilIdle();
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&document));
  Settle(device);
  const std::vector<float> inLeft(kSplitterFrames, 100.0f), inRight(kSplitterFrames, 20.0f);
  std::vector<float> left, right;
  Run(device, inLeft, inRight, left, right);
  // The side is (100 - 20) / 2 = 40, and monitoring puts it on both outputs without turning the
  // sign on the right.
  EXPECT_NEAR(left[50], 40.0f, 1e-3f);
  EXPECT_NEAR(right[50], 40.0f, 1e-3f);
}

// The frame where the left output first holds the impulse sent at frame 0.
int SplitterImpulseArrival(const std::vector<float>& left, float height) {
  // Only the full height counts, within 0.001. If the two chains were out of step, each half of
  // 500 would arrive alone and the result would be -1.
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (std::fabs(left[i] - height) < 1e-3f) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TEST_F(SplitterDspDeviceTest, TheFasterChainWaitsForTheSlowerAlsoWhenBypassed) {
  TSplitterDevice& document = MakeSplitter(TSplitterDevice::kParallel);
  // Only chain 1 gets the latency, so chain 0 has to be held back by 128 frames for the halves to
  // meet.
  AddLatencyDevice(document, 1, 128);
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&document));
  EXPECT_EQ(device.LatencyInSamples(), 128);
  EXPECT_EQ(device.ChainAlignment(0), 128);
  Settle(device);
  std::vector<float> impulse(kSplitterFrames * 2, 0.0f);
  impulse[0] = 1000.0f;
  std::vector<float> left, right;
  Run(device, impulse, impulse, left, right);
  // Half through each chain, both 128 late.
  EXPECT_EQ(SplitterImpulseArrival(left, 1000.0f), 128);

  // Bypassing must not shorten the path, or the signal would jump by 128 frames against the
  // reported latency.
  SetBypassed(document, true);
  Settle(device);
  Run(device, impulse, impulse, left, right);
  EXPECT_EQ(SplitterImpulseArrival(left, 1000.0f), 128);
}

TEST_F(SplitterDspDeviceTest, BypassedWithoutLatencyTheInputPassesExactly) {
  TSplitterDevice& document = MakeSplitter(TSplitterDevice::kFrequency);
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&document));
  // Bypassed before its first block, so the device has no active sound to fade from and the output
  // can be compared exactly, from the first frame on.
  SetBypassed(document, true);
  std::vector<float> input(kSplitterFrames * 2);
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = static_cast<float>(i % 17) * 13.0f - 100.0f;
  }
  std::vector<float> left, right;
  Run(device, input, input, left, right);
  EXPECT_EQ(left, input);
  EXPECT_EQ(right, input);
}

TEST_F(SplitterDspDeviceTest, ATypeChangeClearsTheChainBuffers) {
  TSplitterDevice& document = MakeSplitter(TSplitterDevice::kParallel);
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&document));
  const std::vector<float> input(kSplitterFrames, 100.0f);
  std::vector<float> left, right;
  Run(device, input, input, left, right);
  // The buffer must hold signal first, otherwise finding zeros after the type change would show
  // nothing.
  ASSERT_NE(device.ChainBuffer(0).Left()[10], 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    document.mType.SetEnumValue(TSplitterDevice::kFrequency);
  }
  // The new type and the cleared buffers are checked once the pending messages have been handled.
  PumpUntilIdle();
  EXPECT_EQ(device.Type(), TSplitterDevice::kFrequency);
  EXPECT_EQ(device.ChainBuffer(0).Left()[10], 0.0f);
  EXPECT_EQ(device.ChainBuffer(1).Right()[10], 0.0f);
}

TEST_F(SplitterDspDeviceTest, TheRodudiPassesAudioUnchangedWithLatencyZero) {
  const TPtr<TRodudiDevice> document(new TRodudiDevice());
  TRodudiDspDevice& device = Attach(new TRodudiDspDevice(document.Get()));
  ASSERT_NE(device.InnerChain(), nullptr);
  EXPECT_EQ(device.LatencyInSamples(), 0);
  std::vector<float> input(kSplitterFrames);
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = static_cast<float>(i) - 50.0f;
  }
  std::vector<float> left, right;
  Run(device, input, input, left, right);
  EXPECT_EQ(left, input);
  // With an inner device its processing is the Rodudi's.
  AddLatencyDeviceTo(document->Chain(0), 0, 32);
  EXPECT_EQ(device.LatencyInSamples(), 32);
}

TEST_F(SplitterDspDeviceTest, SubChainProcessingWithASplitSweepAllocatesNothing) {
  TSplitterDevice& splitter = MakeSplitter(TSplitterDevice::kFrequency);
  AddLatencyDevice(splitter, 1, 16);
  TSplitterDspDevice& device = Attach(new TSplitterDspDevice(&splitter));
  const TPtr<TRodudiDevice> rodudiDocument(new TRodudiDevice());
  AddLatencyDeviceTo(rodudiDocument->Chain(0), 0, 0);
  TRodudiDspDevice& rodudi = Attach(new TRodudiDspDevice(rodudiDocument.Get()));
  // The splitter must be awake and at rest before the split moves, so that the change becomes a
  // ramp. The assertion below makes sure the count really covers a sweep.
  Settle(device);
  SetParameter(splitter.SplitFrequency(), 0.8f);
  ASSERT_TRUE(device.mSplitFrequency.IsRamping());
  std::vector<float> left(kSplitterFrames, 10.0f), right(kSplitterFrames, 10.0f);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int block = 0; block < 8; ++block) {
      for (TDspDevice* processed : {static_cast<TDspDevice*>(&device), static_cast<TDspDevice*>(&rodudi)}) {
        RunDspDeviceChainStep(*processed, true, left.data(), right.data(), kSplitterFrames);
      }
      // The bypassed path is called directly in each round as well, so the delay for the 16 frames
      // of latency is counted on both paths.
      device.ProcessBypassed(left.data(), right.data(), kSplitterFrames);
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
