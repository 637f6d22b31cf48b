/*
 * Checks how a sub-chain device lines up its parallel chains, hands latency offsets and broadcasts
 * to its inner devices, and applies macros to their parameters. The tests build the document first
 * and attach the device afterwards, so the device starts from a finished document; some then edit
 * the document and pump to see the device follow. Calls that belong to the audio thread, such as
 * OnTick and SetLatencyOffset, run inside a scoped audio role. Expected values are read from the
 * inner spies or from the device itself.
 */
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/routing/SubChainDspDevice.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/SubChainDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SubChainDspDeviceTest = SubChainDspDeviceTestBase;

// Alignment is measured against the slowest chain. A lone chain is its own slowest, so it gets 0,
// while its 64 samples still count as the device's latency.
TEST_F(SubChainDspDeviceTest, OneChainKeepsNoAlignmentWhateverItsLatency) {
  TSubChainDevice& document = MakeDocument(1, 0);
  AddLatencyDevice(document, 0, 64);
  TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
  EXPECT_EQ(device.ChainAlignment(0), 0);
  EXPECT_EQ(device.LatencyInSamples(), 64);
}

TEST_F(SubChainDspDeviceTest, TheFasterChainIsDelayedToTheSlowerOneAlsoWithoutCompensation) {
  for (const bool compensation : {true, false}) {
    SCOPED_TRACE(compensation);
    // The preference is shared by the whole process, so the test sets it back to true after the
    // loop for the tests that follow.
    TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = compensation;
    PumpUntilIdle();
    TSubChainDevice& document = MakeDocument(2, 0);
    AddLatencyDevice(document, 0, 64);
    AddLatencyDevice(document, 0, 0);
    AddLatencyDevice(document, 1, 0);
    TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      device.SetLatencyOffset(5);
    }
    EXPECT_EQ(device.ChainAlignment(0), 0);
    // Chain 0 takes 64 + 0 samples and chain 1 takes 0, so chain 1 waits 64. This holds with
    // compensation off too, since the chains are mixed together either way.
    EXPECT_EQ(device.ChainAlignment(1), 64);
    EXPECT_EQ(device.LatencyInSamples(), 64);
    EXPECT_EQ(device.Chain(0)->Device(0)->LatencyOffset(), 5);
    // The outer offset 5 plus the 64 samples of the device in front gives 69. Without compensation
    // the inner latency is left out and the outer offset arrives alone.
    EXPECT_EQ(device.Chain(0)->Device(1)->LatencyOffset(), compensation ? 69 : 5);
    // The alignment of 64 does not enter the offset of a device inside the delayed chain.
    EXPECT_EQ(device.Chain(1)->Device(0)->LatencyOffset(), 5);
  }
  TPlayerPrefs::Instance()->mPluginDelayCompensationIsOn = true;
  PumpUntilIdle();
}

// A device's offset leaves out its own latency: the outer 5, then 5 + 10 = 15, then 15 + 20 = 35.
TEST_F(SubChainDspDeviceTest, InnerOffsetsAddTheLatenciesInFront) {
  TSubChainDevice& document = MakeDocument(2, 0);
  AddLatencyDevice(document, 0, 10);
  AddLatencyDevice(document, 0, 20);
  AddLatencyDevice(document, 0, 0);
  TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.SetLatencyOffset(5);
  }
  EXPECT_EQ(device.Chain(0)->Device(0)->LatencyOffset(), 5);
  EXPECT_EQ(device.Chain(0)->Device(1)->LatencyOffset(), 15);
  EXPECT_EQ(device.Chain(0)->Device(2)->LatencyOffset(), 35);
}

TEST_F(SubChainDspDeviceTest, MacroMappingsShapeTheMacroOntoTheirTarget) {
  struct TMappingCase {
    const char* mName;
    float mMin;
    float mMax;
    int mScaling;
    int mDevice;
    float mMacro;
    float mExpected;
  };
  // Macros run from 0 to 100 and are scaled to the range from mMin to mMax, which may be reversed:
  // 25 with 1 to 0 gives 1 - 0.25 = 0.75. The last case aims at device 5 of a chain with one
  // device, so the amount keeps its initial 0.5.
  const TMappingCase cases[] = {
      {"inverted at 0", 1.0f, 0.0f, 2, 0, 0.0f, 1.0f},
      {"inverted at 100", 1.0f, 0.0f, 2, 0, 100.0f, 0.0f},
      {"inverted at 25", 1.0f, 0.0f, 2, 0, 25.0f, 0.75f},
      {"Exp Fast at 50", 0.0f, 1.0f, 4, 0, 50.0f, 1.0f / 15.0f},
      {"a device past the chain", 0.0f, 1.0f, 2, 5, 80.0f, 0.5f},
  };
  for (const TMappingCase& mappingCase : cases) {
    SCOPED_TRACE(mappingCase.mName);
    TSubChainDevice& document = MakeDocument(1, 2);
    AddLatencyDevice(document, 0, 0);
    TSubChainDeviceMacroMapping& mapping = AddMapping(document, 0, 0, mappingCase.mDevice, kSpyAmount);
    mapping.mMin = mappingCase.mMin;
    mapping.mMax = mappingCase.mMax;
    mapping.mScaling.SetEnumValue(static_cast<TAudioTypes::TSignalScaling>(mappingCase.mScaling));
    PumpUntilIdle();
    TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
    // Starting from a different value makes the next call a real change, even when the case asks
    // for 0.
    SetMacro(document, 0, mappingCase.mMacro == 0.0f ? 1.0f : 0.0f);
    SetMacro(document, 0, mappingCase.mMacro);
    EXPECT_NEAR(InnerAmount(device, 0, 0), mappingCase.mExpected, 1e-6f);
  }
}

TEST_F(SubChainDspDeviceTest, ABypassedDeviceMapsNothingButStillPassesResends) {
  TSubChainDevice& document = MakeDocument(1, 1);
  AddLatencyDevice(document, 0, 0);
  TSubChainDeviceMacroMapping& mapping = AddMapping(document, 0, 0, 0, kSpyAmount);
  PumpUntilIdle();
  TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
  SetParameter(*document.IsActiveParameter(), 0.0f);
  SetMacro(document, 0, 30.0f);
  EXPECT_FLOAT_EQ(InnerAmount(device, 0, 0), 0.5f);
  // A changed mapping loses its dirty flag at the next tick, without effect.
  mapping.mMax = 0.5f;
  PumpUntilIdle();
  // The flag must be seen set first, or finding it cleared after the tick would prove nothing.
  ASSERT_TRUE(device.Macro(0).Mapping(0).mDirty);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.OnTick();
  }
  EXPECT_FALSE(device.Macro(0).Mapping(0).mDirty);
  EXPECT_FLOAT_EQ(InnerAmount(device, 0, 0), 0.5f);
  const int resends = Inner(device, 0, 0).mResends;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.ResendAllOutputs();
  }
  // Bypass stops the mapping but not the resend, which still reaches the inner device once.
  EXPECT_EQ(Inner(device, 0, 0).mResends, resends + 1);
  EXPECT_FLOAT_EQ(InnerAmount(device, 0, 0), 0.5f);

  // Active again: a dirty mapping applies at the tick.
  SetParameter(*document.IsActiveParameter(), 1.0f);
  // The macro kept the 30 it was given while bypassed, so the tick now yields 0.3 * 0.8 = 0.24
  // without the macro being moved again.
  mapping.mMax = 0.8f;
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.OnTick();
  }
  EXPECT_NEAR(InnerAmount(device, 0, 0), 0.3f * 0.8f, 1e-6f);
}

TEST_F(SubChainDspDeviceTest, RemovingAnInnerDeviceFiresBothRelaysAndTheLatencyOnce) {
  TSubChainDevice& document = MakeDocument(2, 0);
  AddLatencyDevice(document, 0, 32);
  AddLatencyDevice(document, 1, 0);
  TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
  ASSERT_EQ(device.RegisteredDeviceCount(), 2);
  // The counters are attached after the device is built, so they count the removal alone.
  TPtr<TBangCounter> sends(new TBangCounter());
  TPtr<TBangCounter> modulation(new TBangCounter());
  TPtr<TBangCounter> latency(new TBangCounter());
  device.SendTargetsChangedObservable()->AddNotifier(sends.Get(), &TBangCounter::OnBang);
  device.ModulationTargetsChangedObservable()->AddNotifier(modulation.Get(), &TBangCounter::OnBang);
  device.LatencyChangedObservable().AddNotifier(latency.Get(), &TBangCounter::OnBang);
  document.Chain(0).Devices().RemoveAt(0);
  PumpUntilIdle();
  EXPECT_EQ(device.RegisteredDeviceCount(), 1);
  EXPECT_EQ(sends->mCount, 1);
  EXPECT_EQ(modulation->mCount, 1);
  EXPECT_EQ(latency->mCount, 1);
  // With the 32-sample device gone both chains take 0 samples, so the alignment of chain 1 drops
  // from 32 to 0 as well.
  EXPECT_EQ(device.LatencyInSamples(), 0);
  EXPECT_EQ(device.ChainAlignment(1), 0);
  // The device lives on until TearDown, longer than these local counters, so they are detached by
  // hand.
  device.SendTargetsChangedObservable()->RemoveNotifier(sends.Get(), &TBangCounter::OnBang);
  device.ModulationTargetsChangedObservable()->RemoveNotifier(modulation.Get(), &TBangCounter::OnBang);
  device.LatencyChangedObservable().RemoveNotifier(latency.Get(), &TBangCounter::OnBang);
}

TEST_F(SubChainDspDeviceTest, BroadcastsReachTheInnerDevicesInOrder) {
  TSubChainDevice& document = MakeDocument(2, 0);
  AddLatencyDevice(document, 0, 0);
  AddLatencyDevice(document, 0, 0);
  AddLatencyDevice(document, 1, 0);
  TSubChainDspDevice& device = Attach(new TSubChainDspDevice(&document));
  ASSERT_EQ(device.InnerDeviceCount(), 3);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.OnTick();
    device.OnLineStarted();
  }
  std::vector<std::string> expected;
  for (const char* call : {"tick", "line"}) {
    for (const char* name : {"0.0", "0.1", "1.0"}) {
      expected.push_back(std::string(call) + " " + name);
    }
  }
  // The whole log is compared, so a broadcast sent twice, or one sent while attaching, would fail
  // too. The tick reaches both chains before the line start begins.
  EXPECT_EQ(CallLog(), expected);
}

}  // namespace
