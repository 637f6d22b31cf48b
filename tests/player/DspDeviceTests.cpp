/*
 * Drives a spy device block by block under the Audio role and checks the protocol around its
 * Process call: when it wakes and sleeps, where scheduled changes cut a block, and what becomes of
 * side-chain input, meters and shared buffers. Blocks mostly go through the chain step, which asks
 * the device's activity test and calls ProcessBlock when the test agrees. The tests then read the
 * spy's counters, so the exact number and order of blocks matter. Devices within a test mostly
 * share one document, so a test with several cases must bring its parameters back to the state the
 * next case expects.
 */
#include "base/threads/CommandScheduler.h"
#include "player/chains/DspDeviceStopProcessingCommand.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The expected counts rest on this size: 375 blocks of 256 are 96000 frames, exactly two seconds
// at 48 kHz. It is also a multiple of the 16-frame grid on which scheduled changes land.
constexpr int kDspDeviceTestFrames = 256;

// A command that counts its runs.
class TDspDeviceCountingCommand : public TCommand {
public:
  explicit TDspDeviceCountingCommand(int* runs) : mRuns(runs) {}
  void Execute() override { ++*mRuns; }

private:
  // Not owned: the counter belongs to the test and must outlive the command or the flush that
  // drops it. A command dropped without running leaves it unchanged, which is how a test tells the
  // two apart.
  int* mRuns;
};

// Devices are made and notified on the Audio role, as the chains make them; each test acts in
// that role on the test thread.
class DspDeviceTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // A new document for each test, but not for each case within one: a parameter changed by one
    // case is still changed in the next.
    mpDocument = TPtr<TSpyDspDocument>(new TSpyDspDocument());
  }
  void TearDown() override {
    mpDocument = nullptr;
    PlayerEngineTest::TearDown();
  }

  // Takes the Audio role just for the making and the sizing, so callers take the role themselves
  // afterwards for whatever they do with the device.
  TPtr<TSpyDspDevice> MakeDevice(TDspDevice::TSleepMode mode) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TSpyDspDevice> device(new TSpyDspDevice(mpDocument.Get(), mode));
    device->ChangeMaxBlockSize(kDspDeviceTestFrames);
    return device;
  }

  TSpyDspDocument& Document() const { return *mpDocument; }

  // The device's state as the sleep table compares it.
  static std::vector<int> SleepCounts(const TSpyDspDevice& device) {
    // The order is Process, AdvanceIdle, OnSuspended, OnResumed, awake; the expected lists in the
    // sleep table depend on it.
    return {device.mProcessCalls, device.mIdleCalls, device.mSuspended, device.mResumed, device.IsAwake() ? 1 : 0};
  }

  // Blocks of one signal flag, as a chain runs them; the results of the blocks.
  static std::vector<int> RunBlocks(TSpyDspDevice& device, bool signal, int count) {
    // One buffer serves the whole run and is not refilled, so Process doubles the same samples
    // again and again. Use the flags and counts of such a run, not its samples.
    TDspDeviceTestBlock block(kDspDeviceTestFrames);
    std::vector<int> results;
    for (int i = 0; i < count; ++i) {
      results.push_back(RunDspDeviceChainStep(device, signal, block.mLeft.data(), block.mRight.data(),
                                              kDspDeviceTestFrames)
                            ? 1
                            : 0);
    }
    return results;
  }

  // At the rate: one block with signal, then `silentBlocks` without, the awake flag noted,
  // then one more; the counts with that flag appended.
  static std::vector<int> SilenceUntilSleep(TSpyDspDevice& device, int rate, int silentBlocks) {
    device.ChangeSampleRate(rate);
    RunBlocks(device, true, 1);
    RunBlocks(device, false, silentBlocks);
    // Read one block before the end, so that the case pins the moment of sleep to a single block:
    // still awake here, asleep after the next.
    const int awakeBefore = device.IsAwake() ? 1 : 0;
    RunBlocks(device, false, 1);
    std::vector<int> seen = SleepCounts(device);
    seen.push_back(awakeBefore);
    return seen;
  }

private:
  TPtr<TSpyDspDocument> mpDocument;
};

// Each case: the sleep mode, what happens, and the counts afterwards (Process, AdvanceIdle,
// OnSuspended, OnResumed, awake) plus whatever else the case observes.
TEST_F(DspDeviceTest, SleepModesDecideWhenTheDeviceRuns) {
  struct TSleepCase {
    const char* mName;
    TDspDevice::TSleepMode mMode;
    // Returns the counts together with the case's own observations, in the order in which
    // mExpected lists them. Most cases append theirs after the counts; the last two put them in
    // front.
    std::function<std::vector<int>(TSpyDspDevice&)> mRun;
    std::vector<int> mExpected;
  };
  const TSleepCase cases[] = {
      {"at once: the first silent block is skipped, the next signal block wakes it", TDspDevice::kSleepAtOnce,
       [](TSpyDspDevice& device) {
         RunBlocks(device, true, 1);
         const std::vector<int> silent = RunBlocks(device, false, 1);
         // Taken before the signal returns: a value of 1 shows that the silent block did not reach
         // Process, while the total of 2 includes the block that woke the device again.
         const int processedBeforeSignal = device.mProcessCalls;
         RunBlocks(device, true, 1);
         std::vector<int> seen = SleepCounts(device);
         seen.push_back(silent[0]);
         seen.push_back(processedBeforeSignal);
         return seen;
       },
       // The skipped block passes the flag (false) on.
       {2, 0, 1, 2, 1, 0, 1}},
      {"at once: a silent block while ramping only advances the ramps", TDspDevice::kSleepAtOnce,
       [](TSpyDspDevice& device) {
         RunBlocks(device, true, 1);
         // Process stays at 1 and AdvanceIdle goes to 1, and the device still ends up asleep:
         // ramping buys the silent block an idle advance, not a Process call.
         device.mRamping = true;
         RunBlocks(device, false, 1);
         return SleepCounts(device);
       },
       {1, 1, 1, 1, 0}},
      {"at once: woken without signal it processes one block and sleeps after it", TDspDevice::kSleepAtOnce,
       [](TSpyDspDevice& device) {
         // A wake-up without signal is good for one block. Of the three silent blocks the first is
         // processed, the device suspends after it, and the other two are skipped, hence one
         // Process call.
         device.WakeUp();
         RunBlocks(device, false, 3);
         return SleepCounts(device);
       },
       {1, 0, 1, 1, 0}},
      {"two seconds at 48 kHz: awake after 375 silent blocks, asleep after the 376th",
       TDspDevice::kSleepAfterTwoSeconds,
       [](TSpyDspDevice& device) { return SilenceUntilSleep(device, 48000, 375); },
       {377, 0, 1, 1, 0, 1}},
      {"tail length 0 acts as two seconds", TDspDevice::kSleepAfterTail,
       [](TSpyDspDevice& device) {
         device.SetTailLength(0);
         return SilenceUntilSleep(device, 48000, 375);
       },
       {377, 0, 1, 1, 0, 1}},
      {"tail of 600 frames: asleep after the third silent block", TDspDevice::kSleepAfterTail,
       [](TSpyDspDevice& device) {
         // The tail counts in frames, whatever the sample rate. Two silent blocks are 512 frames,
         // still within 600; the third makes 768 and ends it, so Process runs 1 + 3 = 4 times.
         device.SetTailLength(600);
         return SilenceUntilSleep(device, 44100, 2);
       },
       {4, 0, 1, 1, 0, 1}},
      {"a ringing tail keeps it awake; once quiet it sleeps after the tail", TDspDevice::kSleepAfterTail,
       [](TSpyDspDevice& device) {
         device.mRinging = true;
         RunBlocks(device, true, 1);
         RunBlocks(device, false, 1000);
         const int awakeWhileRinging = device.IsAwake() ? 1 : 0;
         // The 1000 silent blocks already count as silence although the tail was ringing. One
         // quiet block is therefore enough to sleep, instead of a whole tail starting anew;
         // Process runs 1 + 1000 + 1 times.
         device.mRinging = false;
         RunBlocks(device, false, 1);
         std::vector<int> seen = SleepCounts(device);
         seen.push_back(awakeWhileRinging);
         return seen;
       },
       {1002, 0, 1, 1, 0, 1}},
      {"auto-suspend off: woken at once, never asleep alone; StopProcessing sleeps it until signal",
       TDspDevice::kSleepAtOnce,
       [](TSpyDspDevice& device) {
         // Switching auto-suspend off wakes the device by itself, before any block has run; this
         // is the first of its two resumes, the second coming from the signal after the stop.
         device.SetAutoSuspend(false);
         const int awakeAtOnce = device.IsAwake() ? 1 : 0;
         RunBlocks(device, false, 1000);
         const int awakeAfterSilence = device.IsAwake() ? 1 : 0;
         device.StopProcessing();
         const int awakeAfterStop = device.IsAwake() ? 1 : 0;
         // Even with auto-suspend off a stopped device skips silent blocks, so the Process count
         // stays at 1000 until the signal block makes it 1001.
         RunBlocks(device, false, 2);
         const int processedWhileStopped = device.mProcessCalls;
         RunBlocks(device, true, 1);
         std::vector<int> seen = SleepCounts(device);
         seen.insert(seen.end(), {awakeAtOnce, awakeAfterSilence, awakeAfterStop, processedWhileStopped});
         return seen;
       },
       {1001, 0, 1, 2, 1, 1, 1, 0, 1000}},
      {"never sleep: processes every block and answers the input flag", TDspDevice::kNeverSleep,
       [](TSpyDspDevice& device) {
         // The first four expected values are the answers 1, 0, 0, 1: the device passes on the
         // flag it was given, although it processes the silent blocks too. It neither suspends nor
         // resumes on the way.
         std::vector<int> seen = RunBlocks(device, true, 1);
         for (int result : RunBlocks(device, false, 2)) {
           seen.push_back(result);
         }
         seen.push_back(RunBlocks(device, true, 1)[0]);
         for (int count : SleepCounts(device)) {
           seen.push_back(count);
         }
         return seen;
       },
       {1, 0, 0, 1, 4, 0, 0, 0, 1}},
      {"control only: runs only while ramping or while commands wait", TDspDevice::kControlOnly,
       [](TSpyDspDevice& device) {
         TDspDeviceTestBlock block(kDspDeviceTestFrames);
         // Picked once and asked again after each change, so the test has to look at the device's
         // present state each time. Signal alone is no reason to run in this mode.
         const TDspDevice::TActivityTest test = device.SelectActivityTest();
         std::vector<int> seen = {test(&device, true) ? 1 : 0};
         int runs = 0;
         device.ScheduleCommandAtFrame(new TDspDeviceCountingCommand(&runs), 64);
         seen.push_back(test(&device, false) ? 1 : 0);
         // The command waits at frame 64 and runs in the first of these blocks; after that nothing
         // is pending and the activity test says no again. Process is still at 0 when the case
         // ends.
         RunBlocks(device, false, 2);
         seen.push_back(runs);
         seen.push_back(test(&device, false) ? 1 : 0);
         device.mRamping = true;
         seen.push_back(test(&device, false) ? 1 : 0);
         RunBlocks(device, false, 1);
         for (int count : SleepCounts(device)) {
           seen.push_back(count);
         }
         return seen;
       },
       {0, 1, 1, 0, 1, 0, 1, 0, 0, 0}},
  };
  for (const TSleepCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Made before the Audio role is taken below. Locals go in reverse order, so the role ends
    // first and the device is released after it.
    TPtr<TSpyDspDevice> device = MakeDevice(c.mMode);
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(c.mRun(*device), c.mExpected);
  }
}

// Each case: the latency offset, the engine's frame offset, the samples per line, which
// variant is called with which line delay, and where the change lands (0 now, else the frames
// ahead it is scheduled).
TEST_F(DspDeviceTest, ParameterChangesLandOnTheSixteenFrameGridOfTheirOffset) {
  // The position is the latency offset plus the engine's frame offset, rounded down to a multiple
  // of 16; the normalized variant also adds lineDelay / 256 of a line. Example: 128 at 5512.5
  // samples per line is 2756, with latency 4 and offset 10 it is 2770, and the change lands at
  // 2768. Anything below 16 rounds to 0 and applies at once.
  enum TVariant { kValue, kNormalized, kPatternValue };
  struct TTimingCase {
    const char* mName;
    int mLatencyOffset;
    int mFrameOffset;
    double mSamplesPerLine;
    TVariant mVariant;
    int mLineDelay;
    int mScheduledAt;
  };
  const TTimingCase cases[] = {
      {"frame offset 10 applies now", 0, 10, 1024.0, kNormalized, 0, 0},
      {"frame offset 20 lands 16 ahead", 0, 20, 1024.0, kNormalized, 0, 16},
      {"mixing pass: the frame offset does not count", 0, -1, 1024.0, kNormalized, 0, 0},
      {"mixing pass: latency offset 20 counts", 20, -1, 1024.0, kNormalized, 0, 16},
      {"latency offset 15 applies now", 15, 0, 1024.0, kNormalized, 0, 0},
      {"latency offset 16", 16, 0, 1024.0, kNormalized, 0, 16},
      {"latency offset 31", 31, 0, 1024.0, kNormalized, 0, 16},
      {"latency offset 33", 33, 0, 1024.0, kNormalized, 0, 32},
      {"line delay 128 at 5512.5 samples per line adds 2756", 0, -1, 5512.5, kNormalized, 128, 2752},
      {"line delay 128 plus latency 4 and offset 10", 4, 10, 5512.5, kNormalized, 128, 2768},
      {"the value variant counts no line delay", 0, 0, 5512.5, kValue, 128, 0},
      {"the value variant with frame offset 40", 0, 40, 5512.5, kValue, 0, 32},
      {"the pattern-value variant counts no line delay", 0, 0, 5512.5, kPatternValue, 128, 0},
      {"the pattern-value variant with latency offset 17", 17, 0, 5512.5, kPatternValue, 0, 16},
  };
  TPlayerEngine& engine = MakeEngine();
  for (const TTimingCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The document is shared by the cases, so the amount goes back to 0.5 before each. None of the
    // new values equals 0.5, so an unchanged amount proves that the change is still waiting.
    Document().Amount().AudioValue().SetValueSilently(0.5f);
    TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->SetLatencyOffset(c.mLatencyOffset);
    // A frame offset of -1 stands for the mixing pass and adds nothing, so the latency offset
    // alone decides there.
    engine.mSamplesDoneInBlock = c.mFrameOffset;
    engine.TickTimeCounter().mSamplesPerLine = c.mSamplesPerLine;
    float expected = 0.0f;
    switch (c.mVariant) {
      case kValue:
        device->SetParameterValueAt(TSpyDspDocument::kAmountIndex, 0.25f, c.mLineDelay);
        expected = 0.25f;
        break;
      case kNormalized:
        device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.75f, c.mLineDelay);
        expected = 0.75f;
        break;
      case kPatternValue:
        device->SetParameterPatternValueAt(TSpyDspDocument::kAmountIndex, 0x40, c.mLineDelay);
        expected = Document().Amount().PatternValueToValue(0x40);
        break;
    }
    // Back to the start of a block, so the case's offset does not linger while the scheduled
    // command runs below or after the last case.
    engine.mSamplesDoneInBlock = 0;
    const float now = Document().Amount().AudioValue().Value();
    if (c.mScheduledAt == 0) {
      EXPECT_EQ(now, expected);
      EXPECT_FALSE(device->HasPendingCommands());
    } else {
      EXPECT_EQ(now, 0.5f);
      EXPECT_EQ(device->CommandScheduler().Distance(), c.mScheduledAt);
      // Runs to one frame past the command's position, so that the command falls inside the span.
      device->CommandScheduler().RunUntil(device->CommandScheduler().Now() + c.mScheduledAt + 1);
      EXPECT_EQ(Document().Amount().AudioValue().Value(), expected);
    }
  }
}

TEST_F(DspDeviceTest, ProcessSplitsOnlyAtTheScheduledSixteenFramePositions) {
  TPlayerEngine& engine = MakeEngine();
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // In the mixing pass the latency offset alone sets the position: 20 rounds down to 16, 47 to 32,
  // and 5 to 0.
  engine.mSamplesDoneInBlock = -1;
  device->SetLatencyOffset(20);
  device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.1f, 0);
  device->SetLatencyOffset(47);
  device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.2f, 0);
  device->SetLatencyOffset(5);
  // Less than 16 ahead: at once, no split.
  device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.3f, 0);
  TDspDeviceTestBlock block(kDspDeviceTestFrames);
  EXPECT_TRUE(RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames));
  EXPECT_EQ(device->mSubBlocks, (std::vector<int>{16, 16, 224}));
  // The change made last is heard first: 0.3 applied at once, and the two scheduled ones follow at
  // frames 16 and 32. The cuts at 16 and 32 leave 256 - 32 = 224 frames for the last piece.
  EXPECT_EQ(device->mAmounts, (std::vector<float>{0.3f, 0.1f, 0.2f}));
  // 2 and not 4 or 1: the last frame went through Process exactly once, although the block was cut
  // into pieces.
  EXPECT_EQ(block.mLeft.back(), 2.0f);
}

TEST_F(DspDeviceTest, AnImmediateParameterAppliesAtOnceWithTheChainsPendingLineDelay) {
  MakeEngine();
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kControlOnly);
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPtr<TPlayerDspDeviceChain> chainHolder(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  TPlayerDspDeviceChain& chain = *chainHolder;
  chain.SetPendingLineDelay(7);
  device->SetParentChain(&chain);
  // Without the immediate setting below, this offset would put the changes at least 96 frames
  // ahead.
  device->SetLatencyOffset(100);
  Document().Amount().SetAppliedImmediately(1);

  // What a meta device reads when its control parameter changes.
  struct TLineDelayWitness : public TAudioObject {
    explicit TLineDelayWitness(TPlayerDspDeviceChain* chain) : mpChain(chain) {}
    void OnAmount(TObservable*, int code) {
      // Other codes are left out, such as the one that reports a newly attached notifier, so mSeen
      // holds one entry per change.
      if (code == TObservable::kDidChange) {
        mSeen.push_back(mpChain->PendingLineDelay());
      }
    }
    TPlayerDspDeviceChain* mpChain;
    std::vector<int> mSeen;
  };
  TPtr<TLineDelayWitness> witness(new TLineDelayWitness(&chain));
  Document().Amount().AudioValue().AddNotifier(witness.Get(), &TLineDelayWitness::OnAmount);

  device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.75f, 64);
  device->SetParameterValueAt(TSpyDspDocument::kAmountIndex, 0.25f, 64);
  // During the change the chain shows the line delay of the call, which a listener can read and
  // pass on. The value variant counts no line delay, so it shows 0 although 64 was given.
  // Afterwards the chain has its earlier 7 back.
  EXPECT_EQ(witness->mSeen, (std::vector<int>{64, 0}));
  EXPECT_EQ(chain.PendingLineDelay(), 7);
  EXPECT_EQ(Document().Amount().AudioValue().Value(), 0.25f);
  EXPECT_FALSE(device->HasPendingCommands());
  // The parameter belongs to the fixture's document and outlives the witness, so the notifier must
  // be removed here.
  Document().Amount().AudioValue().RemoveNotifier(witness.Get(), &TLineDelayWitness::OnAmount);
  // The chain is declared after the device and is therefore released first; unlinking keeps the
  // device from pointing at a chain that is gone.
  device->SetParentChain(nullptr);
}

TEST_F(DspDeviceTest, SwitchingOffStopsAtOnceAndSwitchingOnWakesWithSettledRampables) {
  struct TSwitchCase {
    const char* mName;
    bool mRunsBypassed;
    int mResetsWhenOff;
  };
  const TSwitchCase cases[] = {{"a plain device is reset", false, 1}, {"a bypass runner keeps its state", true, 0}};
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
    const TScopedThreadRole audio(kThreadRoleAudio);
    device->mRunsBypassed = c.mRunsBypassed;
    RunBlocks(*device, true, 1);
    ASSERT_TRUE(device->IsAwake());

    // The change takes effect within this call, so the checks can follow without running a block.
    // Switching off suspends the device and resends its outputs once.
    Document().IsActiveParameter()->AudioValue().SetValue(0.0f);
    EXPECT_FALSE(device->IsActive());
    EXPECT_FALSE(device->IsAwake());
    EXPECT_EQ(device->mSuspended, 1);
    EXPECT_EQ(device->mResets, c.mResetsWhenOff);
    EXPECT_EQ(device->mResends, 1);

    // Set while the device is off, where no block moves the ramp. mGain is registered to snap on
    // wake-up, so it must stand at 0.8 right after switching on instead of gliding there.
    device->mGain.SetTarget(0.8f);
    Document().IsActiveParameter()->AudioValue().SetValue(1.0f);
    EXPECT_TRUE(device->IsActive());
    EXPECT_TRUE(device->IsAwake());
    EXPECT_EQ(device->mResends, 2);
    // The first resume came from the signal block, the second from switching on, which wakes the
    // device without any signal.
    EXPECT_EQ(device->mResumed, 2);
    EXPECT_EQ(device->mGain.mCurrent, 0.8f);
  }
}

TEST_F(DspDeviceTest, AnInactiveDeviceThatDoesNotRunBypassedLeavesTheBuffers) {
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Document().IsActiveParameter()->AudioValue().SetValue(0.0f);
  TDspDeviceTestBlock block(kDspDeviceTestFrames, 3.0f);
  // The activity test still lets an inactive device through when there is signal; it is
  // ProcessBlock that leaves the buffers alone and answers false.
  ASSERT_TRUE(device->SelectActivityTest()(device.Get(), true));
  EXPECT_FALSE(device->ProcessBlock(true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames));
  EXPECT_EQ(device->mProcessCalls, 0);
  EXPECT_EQ(device->mBypassedCalls, 0);
  EXPECT_EQ(std::count(block.mLeft.begin(), block.mLeft.end(), 3.0f), kDspDeviceTestFrames);

  device->mRunsBypassed = true;
  EXPECT_TRUE(RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames));
  EXPECT_EQ(device->mBypassedCalls, 1);
  EXPECT_EQ(device->mProcessCalls, 0);
}

TEST_F(DspDeviceTest, SideChainInputIsMixedAtItsOffsetAndClearedAfterTheBlock) {
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAfterTail);
  const TScopedThreadRole audio(kThreadRoleAudio);
  device->mTakesSideChain = true;
  // The side-chain flag was still off when MakeDevice set the size, so the size is set again to
  // give the device its side-chain input.
  device->ChangeMaxBlockSize(kDspDeviceTestFrames);
  std::vector<float> left(64), right(64);
  for (int i = 0; i < 64; ++i) {
    left[i] = static_cast<float>(i + 1);
    right[i] = static_cast<float>(-(i + 1));
  }
  // The first gain applies to both channels, the other two to left and right. The first sample
  // arrives at frame 10 as 1 × 0.5 × 2 = 1 on the left and as -1 × 0.5 × 0.25 = -0.125 on the
  // right; the last of the 64 lands at frame 73.
  device->MixIntoSideChainInput(left.data(), right.data(), 64, 10, 0.5f, 2.0f, 0.25f);
  EXPECT_TRUE(device->SideChainInputSeen());
  EXPECT_TRUE(Document().IsSideChainInputConnected());
  // Side-chain data alone wakes a tail device.
  EXPECT_EQ(RunBlocks(*device, false, 1), std::vector<int>{1});
  ASSERT_EQ(device->mSideChainLeftInProcess.size(), static_cast<std::size_t>(kDspDeviceTestFrames));
  EXPECT_EQ(device->mSideChainLeftInProcess[9], 0.0f);
  EXPECT_EQ(device->mSideChainLeftInProcess[10], 1.0f);
  EXPECT_EQ(device->mSideChainRightInProcess[10], -0.125f);
  EXPECT_EQ(device->mSideChainLeftInProcess[73], 64.0f);
  EXPECT_EQ(device->mSideChainLeftInProcess[74], 0.0f);
  const float* input = device->SideChainInput().Left();
  // Process saw the mixed samples, and the input is zero again once the block is over. Without
  // that, the next block would hear the same samples twice, since senders add to what is there.
  EXPECT_EQ(std::count(input, input + kDspDeviceTestFrames, 0.0f), kDspDeviceTestFrames);
  EXPECT_TRUE(device->SideChainInputSeen());

  // The indicator stays through the next block and falls after it.
  RunBlocks(*device, false, 1);
  EXPECT_TRUE(device->mSideChainSeenInProcess);
  EXPECT_FALSE(device->SideChainInputSeen());
  EXPECT_FALSE(Document().IsSideChainInputConnected());

  // A sender's length past the input is cut at its end.
  device->MixIntoSideChainInput(left.data(), right.data(), 64, kDspDeviceTestFrames - 8, 1.0f, 1.0f, 1.0f);
  // From frame 248 just 8 of the 64 samples fit, so the last frame holds the eighth one, 8.
  EXPECT_EQ(device->SideChainInput().Left()[kDspDeviceTestFrames - 1], 8.0f);

  // The same size again still zeroes the input, without SetMaxBlockSize.
  const int sizeCalls = device->mMaxBlockSizeCalls;
  device->ChangeMaxBlockSize(kDspDeviceTestFrames);
  EXPECT_EQ(device->SideChainInput().Left()[kDspDeviceTestFrames - 1], 0.0f);
  EXPECT_EQ(device->mMaxBlockSizeCalls, sizeCalls);
  // A new size reaches SetMaxBlockSize once and resizes the input. The shared buffers are checked
  // for at least 512 frames, as they serve other devices too and may already be longer.
  device->ChangeMaxBlockSize(512);
  EXPECT_EQ(device->mMaxBlockSizeCalls, sizeCalls + 1);
  EXPECT_EQ(device->SideChainInput().NumFrames(), 512);
  EXPECT_GE(TDspDevice::SharedSilentBuffer()->NumFrames(), 512);
  EXPECT_GE(TDspDevice::SharedScratchBuffer()->NumFrames(), 512);
  const float* silence = TDspDevice::SharedSilentBuffer()->Left();
  EXPECT_EQ(std::count(silence, silence + 512, 0.0f), 512);
}

TEST_F(DspDeviceTest, TheLoadFigureAnswersMinusOneWhileInactiveOrAsleepWithoutInput) {
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(device->DspLoadPercent(), -1.0f);
  EXPECT_EQ(Document().DspLoadPercent(), -1.0f);
  RunBlocks(*device, true, 1);
  const float awake = Document().DspLoadPercent();
  EXPECT_GE(awake, 0.0f);
  EXPECT_LE(awake, 99.9f);
  // Measuring starts once asked: the next block is recorded.
  RunBlocks(*device, true, 1);
  EXPECT_GE(Document().DspLoadPercent(), 0.0f);
  Document().IsActiveParameter()->AudioValue().SetValue(0.0f);
  EXPECT_EQ(device->DspLoadPercent(), -1.0f);
  // Switching on wakes the device, so the figure is available again before any further block.
  Document().IsActiveParameter()->AudioValue().SetValue(1.0f);
  EXPECT_GE(device->DspLoadPercent(), 0.0f);
  device->StopProcessing();
  EXPECT_EQ(device->DspLoadPercent(), -1.0f);
}

TEST_F(DspDeviceTest, TheOutputLevelMetersOnceAskedAndAnswersMinusOneWhileInactiveOrAsleep) {
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(device->OutputLevel(), -1.0f) << "asleep";
  // A steady input of 1000 on both channels, which the spy doubles.
  TDspDeviceTestBlock block(kDspDeviceTestFrames, 1000.0f);
  const auto run = [&](int blocks) {
    for (int i = 0; i < blocks; ++i) {
      // Process doubles in place, so the block is refilled each time; otherwise the input would
      // grow to 2000, 4000 and so on.
      std::fill(block.mLeft.begin(), block.mLeft.end(), 1000.0f);
      std::fill(block.mRight.begin(), block.mRight.end(), 1000.0f);
      RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames);
    }
  };
  run(4);
  ASSERT_TRUE(device->IsAwake());
  // The question put to the sleeping device above did not start the meter; the one below, put to
  // an awake device, does.
  EXPECT_FALSE(device->MetersOutput());
  EXPECT_EQ(device->OutputLevel(), 0.0f) << "nothing was measured before someone asked";
  EXPECT_TRUE(device->MetersOutput());
  run(40);
  const float level = device->OutputLevel();
  // A level above the input's 1000 shows that the meter reads the block after Process has doubled
  // it; 2000 is the ceiling.
  EXPECT_GT(level, 1000.0f);
  EXPECT_LE(level, 2000.0f);

  // Metering the blocks allocates nothing.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    // The scope covers the blocks alone and closes before the comparison, which keeps the test's
    // own checks out of it.
    const AllocationTrap::TScopedRealtimeThread realtime;
    run(8);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);

  Document().IsActiveParameter()->AudioValue().SetValue(0.0f);
  EXPECT_EQ(device->OutputLevel(), -1.0f) << "inactive";
  Document().IsActiveParameter()->AudioValue().SetValue(1.0f);
  device->StopProcessing();
  EXPECT_EQ(device->OutputLevel(), -1.0f) << "asleep";
  device->WakeUp();
  EXPECT_EQ(device->OutputLevel(), 0.0f) << "a woken device starts from silence";
}

TEST_F(DspDeviceTest, TheDocumentsQueriesGoWithTheDeviceAndTheSharedBuffersWithTheLastDevice) {
  // Other devices may be alive already, so the count is compared with this figure instead of with
  // 0.
  const int before = TDspDevice::LiveDeviceCount();
  {
    TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
    EXPECT_EQ(TDspDevice::LiveDeviceCount(), before + 1);
    EXPECT_NE(TDspDevice::SharedSilentBuffer(), nullptr);
    EXPECT_TRUE(Document().DspLoadQuery().IsInstalled());
    EXPECT_TRUE(Document().SideChainInputConnectedQuery().IsInstalled());
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The last release happens under the Audio role, so the deletion is posted to the GUI role and
    // carried out by PumpUntilIdle. Checking the count before pumping could still find the device.
    device = nullptr;
  }
  PumpUntilIdle();
  EXPECT_EQ(TDspDevice::LiveDeviceCount(), before);
  EXPECT_FALSE(Document().DspLoadQuery().IsInstalled());
  EXPECT_FALSE(Document().SideChainInputConnectedQuery().IsInstalled());
  EXPECT_EQ(Document().DspLoadPercent(), -1.0f);
  // The shared buffers go with the last living device, so their absence can be checked just when
  // no other device existed at the start.
  if (before == 0) {
    EXPECT_EQ(TDspDevice::SharedSilentBuffer(), nullptr);
  }
}

TEST_F(DspDeviceTest, FlushDropsPendingCommandsUnrunAndStopCommandsPutTheDeviceToSleep) {
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAfterTwoSeconds);
  const TScopedThreadRole audio(kThreadRoleAudio);
  RunBlocks(*device, true, 1);
  device->ScheduleCommandAtFrame(new TDspDeviceStopProcessingCommand(device.Get()), 40);
  TDspDeviceTestBlock block(kDspDeviceTestFrames);
  EXPECT_TRUE(RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames));
  // Processed up to the command at 32, asleep after it.
  EXPECT_EQ(device->mSubBlocks.back(), 32);
  EXPECT_EQ(device->mSuspended, 1);

  int runs = 0;
  device->ScheduleCommandAtFrame(new TDspDeviceCountingCommand(&runs), 100);
  device->ScheduleCommandAtFrame(new TDspDeviceCountingCommand(&runs), 15);
  // The command at 15 rounds down to 0 and runs within the call, ahead of the one scheduled before
  // it, which still waits at frame 96.
  EXPECT_EQ(runs, 1);
  device->Flush();
  EXPECT_FALSE(device->HasPendingCommands());
  // Long enough to pass frame 96, so a command that had survived the flush would run here and
  // raise the count to 2.
  RunBlocks(*device, true, 1);
  EXPECT_EQ(runs, 1);
}

TEST_F(DspDeviceTest, PlaybackStartSnapsItsRampablesAndEffectiveActivityFollowsTheHolders) {
  TPtr<TSpyDspDevice> holder = MakeDevice(TDspDevice::kNeverSleep);
  TPtr<TSpyDspDocument> innerDocument(new TSpyDspDocument());
  TPtr<TSpyDspDevice> inner;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    inner = TPtr<TSpyDspDevice>(new TSpyDspDevice(innerDocument.Get(), TDspDevice::kSleepAtOnce));
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPtr<TPlayerDspDeviceChain> innerChain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, holder.Get(), nullptr));
  inner->SetParentChain(innerChain.Get());
  EXPECT_TRUE(inner->IsEffectivelyActive());
  // This is the holder's document; the inner device has its own and stays active itself. Its
  // effective activity also asks the device that holds its chain.
  Document().IsActiveParameter()->AudioValue().SetValue(0.0f);
  EXPECT_FALSE(inner->IsEffectivelyActive());
  EXPECT_TRUE(inner->IsActive());
  inner->SetParentChain(nullptr);

  TRampable<float> startRamp;
  startRamp.SetTarget(0.5f);
  inner->RegisterRampable(&startRamp, TDspDevice::kSnapOnPlaybackStart);
  inner->mGain.SetTarget(0.9f);
  // Playback start snaps the rampables registered for it and leaves the others: startRamp jumps to
  // 0.5, while mGain, registered for wake-up, stays at 0 with its target at 0.9.
  inner->NotifyPlaybackStarted(0.0);
  EXPECT_EQ(startRamp.mCurrent, 0.5f);
  EXPECT_EQ(inner->mGain.mCurrent, 0.0f);
  inner = nullptr;
  innerDocument = nullptr;
}

TEST_F(DspDeviceTest, TheBlockProtocolAllocatesNothing) {
  MakeEngine();
  TPtr<TSpyDspDevice> device = MakeDevice(TDspDevice::kSleepAtOnce);
  TPtr<TSpyDspDevice> receiver = MakeDevice(TDspDevice::kSleepAfterTail);
  const TScopedThreadRole audio(kThreadRoleAudio);
  receiver->mTakesSideChain = true;
  receiver->ChangeMaxBlockSize(kDspDeviceTestFrames);
  TDspDeviceTestBlock block(kDspDeviceTestFrames);
  // Warm the Audio role's command pool.
  device->SetLatencyOffset(32);
  // An offset of 32 makes this and the later parameter changes go through the scheduler instead of
  // applying at once, so the counted rounds cover scheduling and cutting blocks as well.
  device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.5f, 0);
  RunBlocks(*device, true, 2);

  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    // The rounds call the chain step directly, because RunBlocks makes its own buffers and result
    // list and would add allocations of its own.
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int round = 0; round < 8; ++round) {
      device->SetParameterNormalizedAt(TSpyDspDocument::kAmountIndex, 0.1f * static_cast<float>(round), 0);
      device->SetParameterPatternValueAt(TSpyDspDocument::kAmountIndex, 0x20, 0);
      receiver->MixIntoSideChainInput(block.mLeft.data(), block.mRight.data(), 64, 16, 1.0f, 1.0f, 1.0f);
      RunDspDeviceChainStep(*device, true, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames);
      RunDspDeviceChainStep(*receiver, false, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames);
      // After the block with signal, the device skips this silent one. It is then woken without
      // signal, which gives it one more processed block, so each round passes through waking,
      // skipping and sleeping.
      RunDspDeviceChainStep(*device, false, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames);
      device->WakeUp();
      RunDspDeviceChainStep(*device, false, block.mLeft.data(), block.mRight.data(), kDspDeviceTestFrames);
      device->StopProcessing();
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // Makes sure the rounds did real work; if the blocks had been skipped, the allocation count
  // would stay the same without proving anything.
  EXPECT_GT(device->mProcessCalls, 8);
  EXPECT_GT(receiver->mProcessCalls, 0);
}

}  // namespace
