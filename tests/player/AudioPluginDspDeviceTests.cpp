/*
 * Runs the plug-in effect device, the instrument device and the placeholder on one fake plug-in
 * and checks the sound, latency, sleep state and bus switches that result. A test sets the fake's
 * options, has MakeDevice open the plug-in and size the device, sends blocks through RunBlock or
 * Render, then reads the block, the device's buffers or the fake's records. Plug-in and document
 * belong to the fixture, so devices made in one test share them and the records add up. The fake
 * looks at its output mode and NaN frame in each process call, so these can change between blocks.
 */
#include "base/threads/CommandScheduler.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/plugins/AudioPluginDspDevice.h"
#include "player/plugins/AudioPluginDspDeviceCreator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPluginTestFrames = 256;
// A sample of 1000 reaches the plug-in as 1000 / 32767, about 0.0305. Output takes the other
// factor, so expected values are written as the fake's tone times kFromPlugin.
constexpr float kToPlugin = TAudioPluginDspDevice::kToPluginScale;
constexpr float kFromPlugin = TAudioPluginDspDevice::kFromPluginScale;

// Does nothing when executed; it is scheduled only for the cut it makes in the block at its frame.
class TPluginTestCommand : public TCommand {
public:
  void Execute() override {}
};

// Devices are made, notified and processed in the Audio role on the test thread.
class AudioPluginDspDeviceTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpDocument = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpDocument->SetPluginInstance(mpPlugin.Get());
  }
  // The document goes before the plug-in it was given, and both before the base fixture is torn
  // down.
  void TearDown() override {
    mpDocument = nullptr;
    mpPlugin = nullptr;
    PlayerEngineTest::TearDown();
  }

  TFakeAudioPlugin& Plugin() const { return *mpPlugin; }
  TAudioPluginDevice& Document() const { return *mpDocument; }

  // Makes a device of either class on the fixture's current plug-in and document. The plug-in is
  // opened first, so that it is processing when the device meets it. The Audio role ends on
  // return, so later calls that need it open a scope of their own. A test may call this again for
  // a second device on the same plug-in.
  template <class TDevice = TAudioPluginDspDevice>
  TPtr<TDevice> MakeDevice() {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpPlugin->Open();
    TPtr<TDevice> device(new TDevice(mpDocument.Get()));
    device->ChangeMaxBlockSize(kPluginTestFrames);
    return device;
  }

  // One block through the device's protocol, as its chain runs it.
  static void RunBlock(TDspDevice& device, TDspDeviceTestBlock& block, bool signal = true) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(device, signal, block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  // After a silent block (the delay lines' fade-in of a new delay is over then), an impulse of
  // 1000 at frame 0 of a block, then silence; the frames from the impulse until the left
  // output holds it, -1 when it never came.
  static int ImpulseArrival(TAudioPluginDspDevice& device, int blocks, bool bypassed) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = -1; index < blocks; ++index) {
      TDspDeviceTestBlock block(kPluginTestFrames, 0.0f);
      if (index == 0) {
        block.mLeft[0] = 1000.0f;
        block.mRight[0] = 1000.0f;
      }
      device.BeginBlock();
      if (bypassed) {
        device.ProcessBypassed(block.mLeft.data(), block.mRight.data(), block.Frames());
      } else {
        device.Process(block.mLeft.data(), block.mRight.data(), block.Frames());
      }
      device.EndBlock();
      for (int frame = 0; frame < block.Frames() && index >= 0; ++frame) {
        // The impulse is scaled down and up again on its way through the plug-in; half a unit of
        // tolerance absorbs the rounding.
        if (std::fabs(block.mLeft[frame] - 1000.0f) < 0.5f) {
          // An arrival of 265, for example, is frame 9 of block 1: 256 + 9.
          return index * kPluginTestFrames + frame;
        }
      }
    }
    return -1;
  }

  TPtr<TFakeAudioPlugin> mpPlugin;
  TPtr<TAudioPluginDevice> mpDocument;
};

// ---- channel mapping

TEST_F(AudioPluginDspDeviceTest, AMonoMainInputReceivesTheAverageScaledToThePlugin) {
  Plugin().mInputBuses = {{1, TAudioPlugin::kMainBus}};
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  TDspDeviceTestBlock block(64, 0.0f);
  std::fill(block.mLeft.begin(), block.mLeft.end(), 1000.0f);
  std::fill(block.mRight.begin(), block.mRight.end(), 3000.0f);
  RunBlock(*device, block);
  ASSERT_EQ(Plugin().mReceivedMain.size(), 64u);
  // The average is 2000, which arrives as about 0.061. The factor is spelled out here so that this
  // check does not lean on kToPlugin, which the next line verifies.
  EXPECT_FLOAT_EQ(Plugin().mReceivedMain[10], (1000.0f + 3000.0f) * 0.5f * 3.0518509e-05f);
  EXPECT_FLOAT_EQ(kToPlugin, 1.0f / 32767.0f);
}

// `mOutputs` holds the channel count of each output bus; `mLeft` and `mRight` are the samples
// expected in the host's scale.
struct TOutputMappingCase {
  const char* mName;
  std::vector<int> mOutputs;
  float mLeft;
  float mRight;
};

// The fake's tone is 0.5 on even channels and 1.0 on odd ones, so swapped or wrongly copied
// channels show. A mono output has channel 0 alone, hence 0.5 on both sides.
TEST_F(AudioPluginDspDeviceTest, OnlyTheFirstTwoOutputChannelsAreHeardAndAMonoOutputOnBoth) {
  const TOutputMappingCase cases[] = {
      {"mono output", {1}, 0.5f * kFromPlugin, 0.5f * kFromPlugin},
      {"stereo output", {2}, 0.5f * kFromPlugin, 1.0f * kFromPlugin},
      {"eight outputs on one bus", {8}, 0.5f * kFromPlugin, 1.0f * kFromPlugin},
      {"four stereo buses", {2, 2, 2, 2}, 0.5f * kFromPlugin, 1.0f * kFromPlugin},
  };
  for (const TOutputMappingCase& mappingCase : cases) {
    SCOPED_TRACE(mappingCase.mName);
    // A fresh plug-in for each case keeps options and records of the case before out of it. The
    // previous device is already gone, as it lives inside the loop body.
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    Plugin().mOutputBuses = mappingCase.mOutputs;
    Plugin().mOutput = TFakeAudioPlugin::TOutput::kTone;
    TPtr<TAudioPluginDspDevice> device = MakeDevice();
    TDspDeviceTestBlock block(32, 7.0f);
    RunBlock(*device, block);
    EXPECT_FLOAT_EQ(block.mLeft[5], mappingCase.mLeft);
    EXPECT_FLOAT_EQ(block.mRight[5], mappingCase.mRight);
    const std::vector<float*>& outputs = device->OutputPointers();
    // The fake writes to each output channel it declares, so channels from the third on need
    // memory too. They all point to one shared vector.
    for (std::size_t channel = 2; channel < outputs.size(); ++channel) {
      EXPECT_EQ(outputs[channel], device->DiscardVector());
    }
  }
}

TEST_F(AudioPluginDspDeviceTest, OutputsAreClearedBeforeProcessingUnlessThePluginReplacesThem) {
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replaces" : "accumulates");
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    Plugin().mReplacesOutputs = replaces;
    Plugin().mOutput = TFakeAudioPlugin::TOutput::kTone;
    TPtr<TAudioPluginDspDevice> device = MakeDevice();
    TDspDeviceTestBlock first(32, 0.0f);
    RunBlock(*device, first);
    // A plug-in that writes nothing in the next block leaves what the buffer held.
    Plugin().mOutput = TFakeAudioPlugin::TOutput::kNothing;
    TDspDeviceTestBlock second(32, 0.0f);
    RunBlock(*device, second);
    // The first block left 0.5 in the device's output buffer. A replacing plug-in gets the buffer
    // uncleared, so the 0.5 is heard again; otherwise clearing has made it 0.
    EXPECT_FLOAT_EQ(second.mLeft[3], replaces ? 0.5f * kFromPlugin : 0.0f);
  }
}

TEST_F(AudioPluginDspDeviceTest, TheSideChainBusIsActiveWhileASenderIsSeenElseInactiveAndSilent) {
  Plugin().mInputBuses = {{2, TAudioPlugin::kMainBus}, {2, TAudioPlugin::kAuxiliaryBus}};
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  ASSERT_TRUE(device->HasSideChainInput());
  const std::vector<float> side(64, 500.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Stands for the sender: 500 at unit gain from frame 0, mixed in before the block that is to
    // hear it.
    device->MixIntoSideChainInput(side.data(), side.data(), 64, 0, 1.0f, 1.0f, 1.0f);
  }
  TDspDeviceTestBlock block(64, 100.0f);
  RunBlock(*device, block);
  EXPECT_TRUE(device->SideChainBusOn());
  ASSERT_EQ(Plugin().mReceivedSide.size(), 64u);
  EXPECT_FLOAT_EQ(Plugin().mReceivedSide[7], 500.0f * kToPlugin);
  // The next block still sees the sender (silent input), the one after does not.
  RunBlock(*device, block);
  EXPECT_TRUE(device->SideChainBusOn());
  // The record grows by 64 frames a block, so frame 7 of the second block is at 64 + 7 and that of
  // the third at 128 + 7.
  EXPECT_FLOAT_EQ(Plugin().mReceivedSide[64 + 7], 0.0f);
  RunBlock(*device, block);
  EXPECT_FALSE(device->SideChainBusOn());
  EXPECT_FLOAT_EQ(Plugin().mReceivedSide[128 + 7], 0.0f);
  // The document connected the main input when it took the instance.
  const std::vector<TFakeAudioPlugin::TBusSwitch> expected{{0, true}, {1, true}, {1, false}};
  // Only changes reach the plug-in: the first block switches bus 1 on, the third switches it off,
  // and the second adds no entry.
  EXPECT_EQ(Plugin().mBusSwitches, expected);
}

// ---- static buffering, bypass and latency

TEST_F(AudioPluginDspDeviceTest, StaticBufferingReportsAndDelaysByTheLatencyPlusTheBlockLessOne) {
  Plugin().UseStaticBuffers(true);
  Plugin().SetReportedLatency(10);
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  ASSERT_TRUE(device->StaticBuffering());
  // The plug-in runs only once 256 frames are gathered. The impulse at frame 0 therefore waits for
  // frame 255, and the plug-in's own 10 frames come on top: 265 in all.
  EXPECT_EQ(device->LatencyInSamples(), 10 + 255);
  EXPECT_EQ(ImpulseArrival(*device, 4, false), 10 + 255);

  // The bypassed path has to arrive at the same frame as the processed one, or switching bypass
  // would shift the sound in time.
  TPtr<TAudioPluginDspDevice> bypassed = MakeDevice();
  EXPECT_EQ(ImpulseArrival(*bypassed, 4, true), 10 + 255);
}

// Without static buffering no block has to be gathered, so the delay is the plug-in's latency
// alone. Latency 0 is the edge case: the impulse must leave in the frame it came in.
TEST_F(AudioPluginDspDeviceTest, ABypassedDeviceDelaysByExactlyThePluginLatency) {
  struct TBypassCase {
    int mLatency;
    int mArrival;
  };
  for (const TBypassCase bypassCase : {TBypassCase{64, 64}, TBypassCase{0, 0}}) {
    SCOPED_TRACE(bypassCase.mLatency);
    Plugin().SetReportedLatency(bypassCase.mLatency);
    TPtr<TAudioPluginDspDevice> device = MakeDevice();
    EXPECT_EQ(device->LatencyInSamples(), bypassCase.mLatency);
    EXPECT_EQ(ImpulseArrival(*device, 2, true), bypassCase.mArrival);
  }
}

TEST_F(AudioPluginDspDeviceTest, ANonFiniteValueAnywhereSilencesItsBusForTheBlock) {
  struct TNanCase {
    int mFrame;
    std::vector<int> mOutputs;
  };
  // Frame 100 proves that the whole block is looked at and not just its first sample; the mono
  // case proves that both sides fall silent when they share one channel.
  for (const TNanCase& nanCase : {TNanCase{0, {2}}, TNanCase{100, {2}}, TNanCase{100, {1}}}) {
    SCOPED_TRACE(nanCase.mFrame);
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    Plugin().mOutputBuses = nanCase.mOutputs;
    Plugin().mOutput = TFakeAudioPlugin::TOutput::kTone;
    Plugin().mNanFrame = nanCase.mFrame;
    TPtr<TAudioPluginDspDevice> device = MakeDevice();
    TDspDeviceTestBlock block(kPluginTestFrames, 9.0f);
    RunBlock(*device, block);
    // All 256 frames must be 0, also the 100 before the NaN, which held a valid tone.
    EXPECT_EQ(std::count(block.mLeft.begin(), block.mLeft.end(), 0.0f), kPluginTestFrames);
    EXPECT_EQ(std::count(block.mRight.begin(), block.mRight.end(), 0.0f), kPluginTestFrames);
    // The next block without NaN sounds again.
    Plugin().mNanFrame = -1;
    RunBlock(*device, block);
    EXPECT_FLOAT_EQ(block.mLeft[0], 0.5f * kFromPlugin);
  }
}

TEST_F(AudioPluginDspDeviceTest, SubBlocksGiveThePluginConsecutiveTimePositions) {
  TPlayerEngine& engine = MakeEngine();
  engine.mTimeInfo.mFlags = THostTimeInfo::kBeatPositionValid | THostTimeInfo::kSamplePositionValid;
  engine.mTimeInfo.mSamplePosition = 1000.0;
  engine.mOfflineProcessing = true;
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The commands cut the block into frames 0 to 63, 64 to 159 and 160 to 255, so the plug-in is
    // called with 64, 96 and 96 frames. Each call's position is 1000 plus the frames already done:
    // 1000, 1064, 1160.
    device->ScheduleCommandAtFrame(new TPluginTestCommand(), 64);
    device->ScheduleCommandAtFrame(new TPluginTestCommand(), 160);
  }
  TDspDeviceTestBlock block(kPluginTestFrames, 1.0f);
  RunBlock(*device, block);
  EXPECT_EQ(Plugin().mBlockFrames, (std::vector<int>{64, 96, 96}));
  EXPECT_EQ(Plugin().mSamplePositions, (std::vector<double>{1000.0, 1064.0, 1160.0}));
  EXPECT_EQ(device->PluginBlockStart(), kPluginTestFrames);
  engine.mOfflineProcessing = false;
}

// ---- the instrument

class AudioPluginInstrumentTest : public AudioPluginDspDeviceTest {
protected:
  // Turns the fake into a synth with no inputs and two stereo outputs before a device is made.
  // Tests connect the output buses themselves.
  void SetUp() override {
    AudioPluginDspDeviceTest::SetUp();
    Plugin().mSynth = true;
    Plugin().mInputBuses = {};
    Plugin().mOutputBuses = {2, 2};
    Plugin().mOutput = TFakeAudioPlugin::TOutput::kTone;
  }
  // An instrument is handed no block: its sound stays in its own bus buffers, at frames baseOffset
  // to baseOffset + frames - 1. The offset has to be set before the call that uses it.
  static void Render(TAudioPluginInstrumentDspDevice& device, int frames, int baseOffset = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device.SetBaseOffset(baseOffset);
    device.ProcessBlockWithoutBuffers(frames);
  }
};

TEST_F(AudioPluginInstrumentTest, ConnectedBusesRenderAtTheHostPositionWithTheGain) {
  Document().SetOutputBusConnected(0, true);
  TPtr<TAudioPluginInstrumentDspDevice> device = MakeDevice<TAudioPluginInstrumentDspDevice>();
  ASSERT_EQ(device->OutputBusCount(), 2);
  EXPECT_TRUE(device->RenderBuffer(0).mInUse);
  EXPECT_FALSE(device->RenderBuffer(1).mInUse);
  device->SetOutputGain(0.5f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->WakeUp();
  }
  Render(*device, 64, 32);
  const TPluginBusBuffer& render = device->OutputBuffer(0);
  EXPECT_TRUE(render.mHasContent);
  EXPECT_FALSE(device->OutputBuffer(1).mHasContent);
  // 64 frames from offset 32 fill frames 32 to 95; frames 31 and 96 next to them must stay 0. With
  // the gain of 0.5 the left tone becomes 0.25 and the right one 0.5, times kFromPlugin.
  EXPECT_FLOAT_EQ(render.mBuffer.Left()[31], 0.0f);
  EXPECT_FLOAT_EQ(render.mBuffer.Left()[32], 0.5f * 0.5f * kFromPlugin);
  EXPECT_FLOAT_EQ(render.mBuffer.Right()[95], 1.0f * 0.5f * kFromPlugin);
  EXPECT_FLOAT_EQ(render.mBuffer.Left()[96], 0.0f);
}

TEST_F(AudioPluginInstrumentTest, StaticBufferingDeliversAtTheBaseAndCallOffset) {
  Plugin().UseStaticBuffers(true);
  Document().SetOutputBusConnected(0, false);
  Document().SetOutputBusConnected(1, true);
  TPtr<TAudioPluginInstrumentDspDevice> device = MakeDevice<TAudioPluginInstrumentDspDevice>();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->WakeUp();
  }
  // Two host blocks of 128 fill the first static block; the plug-in renders when it is full.
  Render(*device, 128);
  Render(*device, 128);
  EXPECT_EQ(Plugin().mBlockFrames, (std::vector<int>{256}));
  // These 64 frames come from the static block rendered before, so the plug-in is not needed again
  // until the next 256 are full.
  Render(*device, 64, 32);
  const TPluginBusBuffer& delivered = device->OutputBuffer(1);
  // With static buffering the buffer to read is the delivered one, not the one the plug-in renders
  // into.
  ASSERT_EQ(&delivered, &device->DeliveredBuffer(1));
  EXPECT_TRUE(delivered.mHasContent);
  EXPECT_FLOAT_EQ(delivered.mBuffer.Left()[31], 0.0f);
  EXPECT_FLOAT_EQ(delivered.mBuffer.Left()[32], 0.5f * kFromPlugin);
  EXPECT_FLOAT_EQ(delivered.mBuffer.Right()[95], 1.0f * kFromPlugin);
  EXPECT_FALSE(device->DeliveredBuffer(0).mHasContent);
  // The two blocks of 128 completed a static block and the count began again at 0, so only the
  // last 64 frames are in it.
  EXPECT_EQ(device->FillCount(), 64);
}

TEST_F(AudioPluginInstrumentTest, SilentOrDisconnectedOutputSleepsAfterTwoSecondsAndToneKeepsItAwake) {
  // `mAwakeAfter` is the state expected once a little over two seconds have been rendered.
  struct TSleepCase {
    const char* mName;
    bool mConnected;
    TFakeAudioPlugin::TOutput mOutput;
    bool mAwakeAfter;
  };
  const TSleepCase cases[] = {
      {"all disconnected", false, TFakeAudioPlugin::TOutput::kTone, false},
      {"tone with a mean near zero", true, TFakeAudioPlugin::TOutput::kAlternatingTone, false},
      {"steady tone", true, TFakeAudioPlugin::TOutput::kTone, true},
  };
  for (const TSleepCase& sleepCase : cases) {
    SCOPED_TRACE(sleepCase.mName);
    mpDocument = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    Document().SetOutputBusConnected(0, sleepCase.mConnected);
    // The alternating tone is +0.01 and -0.01 in turn, which cancels to a mean of 0 over 256
    // frames, so it counts as silence. The steady tone has the same size but a mean of 0.01, and
    // keeps the device awake.
    Plugin().mOutput = sleepCase.mOutput;
    Plugin().mTone = 0.01f;
    TPtr<TAudioPluginInstrumentDspDevice> device = MakeDevice<TAudioPluginInstrumentDspDevice>();
    ASSERT_EQ(device->SleepMode(), TDspDevice::kSleepAfterTwoSeconds);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      device->ChangeSampleRate(44100);
      device->WakeUp();
    }
    // Two seconds at 44.1 kHz are 344.5 blocks of 256.
    for (int block = 0; block < 346; ++block) {
      Render(*device, kPluginTestFrames);
    }
    EXPECT_EQ(device->IsAwake(), sleepCase.mAwakeAfter);
    // The fake writes its tone in this case too, but with no bus connected none of it may be
    // marked as content.
    if (!sleepCase.mConnected) {
      EXPECT_FALSE(device->OutputBuffer(0).mHasContent);
      EXPECT_FALSE(device->OutputBuffer(1).mHasContent);
    }
  }
}

// ---- the document's commands and the plug-in's notifications

TEST_F(AudioPluginDspDeviceTest, StaticProcessingResizesRebuildsAndTellsTheLatency) {
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  TPtr<TBangCounter> latency(new TBangCounter());
  device->LatencyChangedObservable().AddNotifier(latency.Get(), &TBangCounter::OnBang);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->ChangeMaxBlockSize(512);
  }
  // Without static buffering the processing buffers follow the host's block size and the static
  // ones stay empty.
  EXPECT_EQ(device->MainInput().mBuffer.NumFrames(), 512);
  EXPECT_EQ(device->StaticMain().mBuffer.NumFrames(), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->ChangeStaticProcessing(true);
  }
  // The plug-in now gets blocks of 256 although the host's are up to 512, so the processing
  // buffers shrink and the static ones are allocated.
  EXPECT_EQ(device->MainInput().mBuffer.NumFrames(), 256);
  EXPECT_EQ(device->StaticMain().mBuffer.NumFrames(), 256);
  // Resizing may move the samples, so the pointer lists have to be rebuilt along with the buffers,
  // or the plug-in would be given stale addresses.
  EXPECT_EQ(device->OutputPointers()[0], device->MainOutput().mBuffer.Left());
  EXPECT_EQ(device->InputPointers()[1], device->MainInput().mBuffer.Right());
  EXPECT_EQ(device->FillCount(), 0);
  EXPECT_EQ(device->LatencyInSamples(), 255);
  // Only the switch to static buffering is told, as it moved the latency from 0 to 255; the new
  // block size before it left the latency alone.
  EXPECT_EQ(latency->mCount, 1);
  // The counter is released before the device, being declared after it, so it is detached first.
  device->LatencyChangedObservable().RemoveNotifier(latency.Get(), &TBangCounter::OnBang);
}

TEST_F(AudioPluginDspDeviceTest, MultiProcessingAsksTheMixerToReplan) {
  TPlayerEngine& engine = MakeEngine();
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  // Reset after the device is made, so that only the call below can set it.
  engine.Mixer().mNeedsReplan = false;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->ChangeMultiProcessor(false);
  }
  EXPECT_TRUE(engine.Mixer().mNeedsReplan);
  EXPECT_FALSE(device->SupportsMultiProcessing());
}

TEST_F(AudioPluginDspDeviceTest, BusConnectionsRebuildPointersAndSetBothInUseFlags) {
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  // Written directly instead of through ChangeLayout, so no notification goes out; connecting the
  // bus must pick up the new layout itself. Two main channels and one side-chain channel then give
  // three pointers.
  Plugin().mInputBuses = {{2, TAudioPlugin::kMainBus}, {1, TAudioPlugin::kAuxiliaryBus}};
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->ConnectInputBus(1, true);
  }
  EXPECT_EQ(device->InputPointers().size(), 3u);
  EXPECT_EQ(Plugin().mBusSwitches.back(), (TFakeAudioPlugin::TBusSwitch{1, true}));

  Plugin().mSynth = true;
  Plugin().mOutputBuses = {2, 2, 2};
  TPtr<TAudioPluginInstrumentDspDevice> instrument = MakeDevice<TAudioPluginInstrumentDspDevice>();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    instrument->ConnectOutputBus(2, true);
  }
  // Reading takes the render buffer or the delivered one, depending on static buffering, so both
  // must carry the flag. Bus 1 was never connected and stays unused.
  EXPECT_TRUE(instrument->RenderBuffer(2).mInUse);
  EXPECT_TRUE(instrument->DeliveredBuffer(2).mInUse);
  EXPECT_FALSE(instrument->RenderBuffer(1).mInUse);
  // Every input bus of an instrument is switched off.
  EXPECT_EQ(Plugin().mBusSwitches.back(), (TFakeAudioPlugin::TBusSwitch{1, false}));
}

TEST_F(AudioPluginDspDeviceTest, AProgramChangeWakesAnActiveDevice) {
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  ASSERT_FALSE(device->IsAwake());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The assignment alone reaches the device and wakes it; no block is run in between.
    Document().mActiveProgram = 3;
  }
  EXPECT_TRUE(device->IsAwake());
  EXPECT_EQ(Document().PlayerDevice(), device.Get());
}

TEST_F(AudioPluginDspDeviceTest, ALatencyChangeResetsTheBypassDelaysAndIsTold) {
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  TPtr<TBangCounter> latency(new TBangCounter());
  device->LatencyChangedObservable().AddNotifier(latency.Get(), &TBangCounter::OnBang);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Plugin().SetReportedLatency(64);
  }
  // The delay value is one more than the latency, 65 for 64, yet the impulse below still arrives
  // after 64 frames. A latency of 0 gives 0 and not 1.
  EXPECT_EQ(device->BypassDelay(), 65);
  EXPECT_EQ(device->LatencyInSamples(), 64);
  EXPECT_EQ(ImpulseArrival(*device, 2, true), 64);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Plugin().SetReportedLatency(0);
  }
  EXPECT_EQ(device->BypassDelay(), 0);
  // One notification for the change to 64 and one for the change back to 0.
  EXPECT_EQ(latency->mCount, 2);
  device->LatencyChangedObservable().RemoveNotifier(latency.Get(), &TBangCounter::OnBang);
}

// ---- the creator

TEST_F(AudioPluginDspDeviceTest, TheFactoryBuildsByTheInstrumentFlagAndAPlaceholderWithoutPlugin) {
  TPlayerDspDeviceFactory& factory = *TPlayerDspDeviceFactory::Instance();
  // Held for the whole test, since devices are created, resized, processed and released in it.
  const TScopedThreadRole audio(kThreadRoleAudio);
  Plugin().Open();
  const TPtr<TDspDevice> effect = factory.CreateDevice(mpDocument.Get(), 0);
  const TPtr<TDspDevice> instrument = factory.CreateDevice(mpDocument.Get(), kAudioPluginInstrumentFlag);
  EXPECT_TRUE(dynamic_cast<TAudioPluginDspDevice*>(effect.Get()));
  EXPECT_FALSE(dynamic_cast<TAudioPluginInstrumentDspDevice*>(effect.Get()));
  EXPECT_TRUE(dynamic_cast<TAudioPluginInstrumentDspDevice*>(instrument.Get()));

  // A document that was given no plug-in instance.
  TPtr<TAudioPluginDevice> empty(new TAudioPluginDevice());
  const TPtr<TDspDevice> placeholder = factory.CreateDevice(empty.Get(), 1);
  ASSERT_TRUE(dynamic_cast<TAudioPluginPlaceholderDspDevice*>(placeholder.Get()));
  EXPECT_EQ(placeholder->SleepMode(), TDspDevice::kSleepAtOnce);
  placeholder->ChangeMaxBlockSize(16);
  TDspDeviceTestBlock block(16, 3.0f);
  RunDspDeviceChainStep(*placeholder, true, block.mLeft.data(), block.mRight.data(), 16);
  // The placeholder hands the sound on unchanged, so a missing plug-in does not mute what passes
  // through it.
  EXPECT_EQ(block.mLeft, std::vector<float>(16, 3.0f));
}

TEST_F(AudioPluginDspDeviceTest, ANoSoundInStopPluginSleepsAtOnce) {
  // With this option off, the instrument in the sleep test reports kSleepAfterTwoSeconds instead.
  Plugin().mNoSoundInStop = true;
  TPtr<TAudioPluginDspDevice> device = MakeDevice();
  EXPECT_EQ(device->SleepMode(), TDspDevice::kSleepAtOnce);
}

// ---- real time

TEST_F(AudioPluginDspDeviceTest, ProcessingBypassTheStaticRingAndMappingAllocateNothing) {
  Plugin().mInputBuses = {{1, TAudioPlugin::kMainBus}, {2, TAudioPlugin::kAuxiliaryBus}};
  Plugin().mOutputBuses = {1, 2};
  // The fake records each call while allocations are counted; without room in advance, its own
  // growing vector could be mistaken for an allocation of the device.
  Plugin().mBlockFrames.reserve(1 << 16);
  // Order matters: `direct` is made while static buffers are off, `ring` once they are on.
  TPtr<TAudioPluginDspDevice> direct = MakeDevice();
  Plugin().UseStaticBuffers(true);
  Plugin().SetReportedLatency(16);
  TPtr<TAudioPluginDspDevice> ring = MakeDevice();
  TDspDeviceTestBlock block(kPluginTestFrames, 10.0f);
  const std::vector<float> side(kPluginTestFrames, 5.0f);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 4; ++index) {
      for (TAudioPluginDspDevice* device : {direct.Get(), ring.Get()}) {
        device->MixIntoSideChainInput(side.data(), side.data(), kPluginTestFrames, 0, 1.0f, 1.0f, 1.0f);
        // Uneven sizes make the static block fill up in the middle of a call: after the 100 frames
        // here, it is full 156 frames into the next one.
        RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), 100);
        RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kPluginTestFrames);
        device->BeginBlock();
        device->ProcessBypassed(block.mLeft.data(), block.mRight.data(), kPluginTestFrames);
        device->EndBlock();
      }
    }
  });
  EXPECT_EQ(allocations, 0);
  // Guards the zero above: devices that never reached the plug-in would allocate nothing either.
  EXPECT_GT(Plugin().mBlockFrames.size(), 4u);
}

TEST_F(AudioPluginInstrumentTest, RenderingAllocatesNothing) {
  Document().SetOutputBusConnected(0, true);
  Document().SetOutputBusConnected(1, true);
  TPtr<TAudioPluginInstrumentDspDevice> direct = MakeDevice<TAudioPluginInstrumentDspDevice>();
  Plugin().UseStaticBuffers(true);
  TPtr<TAudioPluginInstrumentDspDevice> ring = MakeDevice<TAudioPluginInstrumentDspDevice>();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    direct->WakeUp();
    ring->WakeUp();
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 6; ++index) {
      direct->SetBaseOffset(0);
      // Six rounds of 200 frames are 1200, so `ring` completes four static blocks of 256 and the
      // measured code includes real rendering. With offset 16 it writes up to frame 215, within
      // the 256 it was sized for.
      direct->ProcessBlockWithoutBuffers(200);
      ring->SetBaseOffset(16);
      ring->ProcessBlockWithoutBuffers(200);
    }
  });
  EXPECT_EQ(allocations, 0);
  // Shows that the static path delivered sound and did not merely stay idle.
  EXPECT_TRUE(ring->OutputBuffer(0).mHasContent);
}

}  // namespace
