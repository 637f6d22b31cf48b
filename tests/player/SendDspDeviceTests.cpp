/*
 * Runs the single send and the multiband send on short audio blocks and checks both what stays in
 * the source chain and what arrives at the receiving tracks. A receiver value counts send tracks,
 * so 0.0 means track 3 and 1.0 means track 4. Each test adds a device through the fixture, changes
 * its document, runs blocks and then reads the receiver's input. Changes to mute flags and track
 * states are pumped before the next block, while parameters and delays are set directly. The
 * allocation tests build their buffers first, so that only processing is counted.
 */
#include "tests/player/SendDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using SendDspDeviceTest = SendDspDeviceTestBase;

// Each send is created with muting on, so an unchanged block of 100 shows that muting needs a
// receiver that resolves.
TEST_F(SendDspDeviceTest, InvalidReceiversSendNothingAndMuteSourceKeepsTheSignal) {
  struct TReceiverCase {
    const char* mName;
    int mTrack;
    float mReceiver;
  };
  // With two send tracks the valid values are 0.0 and 1.0. A send on track 4 can use neither: 1.0
  // is its own track and 0.0 is track 3, which comes earlier.
  const TReceiverCase cases[] = {
      {"none", 0, -1.0f}, {"past the last send track", 0, 2.0f}, {"at the own send track", 4, 1.0f},
      {"before the own send track", 4, 0.0f}};
  for (const TReceiverCase& receiverCase : cases) {
    SCOPED_TRACE(receiverCase.mName);
    TSendDspDevice& send = AddSend(receiverCase.mTrack, receiverCase.mReceiver, true);
    EXPECT_EQ(send.ResolveReceiver(0), nullptr);
    TDspDeviceTestBlock block(kSendFrames, 100.0f);
    Run(send, block);
    EXPECT_EQ(block.mLeft, std::vector<float>(kSendFrames, 100.0f));
    EXPECT_FALSE(Receiver(3).HasSendInput());
    EXPECT_FALSE(Receiver(4).HasSendInput());
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The send is the last device of its chain. Taking it out leaves the next case on the same
    // track with one send only, which matters because an earlier muting send changes how a later
    // one behaves.
    mChains[receiverCase.mTrack]->RemoveDevice(mChains[receiverCase.mTrack]->DeviceCount() - 1);
  }
}

// The signal is tapped ahead of the mute: the source block goes from 100 to 0 while the receiver
// gets the same value at frame 10 as before.
TEST_F(SendDspDeviceTest, AValidReceiverGetsTheSignalAndMuteSilencesTheSource) {
  TSendDspDevice& send = AddSend(0, 1.0f, false);
  EXPECT_EQ(send.ResolveReceiver(0), mChains[4].Get());
  std::vector<int> targets;
  send.CollectSendTargetTracks(targets);
  EXPECT_EQ(targets, (std::vector<int>{4}));
  TDspDeviceTestBlock block(kSendFrames, 100.0f);
  Run(send, block);
  EXPECT_EQ(block.mLeft, std::vector<float>(kSendFrames, 100.0f));
  const std::vector<float> unmuted = Received(4);
  EXPECT_GT(unmuted[10], 0.0f);

  mSendDocuments.back()->Output(0).mMuteSource = true;
  // The mute flag is a document change, so it is pumped through before the device is asked about
  // it.
  PumpUntilIdle();
  EXPECT_TRUE(send.MutesChainOutput());
  TDspDeviceTestBlock muted(kSendFrames, 100.0f);
  Run(send, muted);
  EXPECT_EQ(muted.mLeft, std::vector<float>(kSendFrames, 0.0f));
  EXPECT_FLOAT_EQ(Received(4)[10], unmuted[10]);
}

// Both sends sit on track 0 and both resolve, the first to track 3 and the second to track 4, so
// the order in the chain alone decides which one mutes.
TEST_F(SendDspDeviceTest, OfTwoMutingSendsOnlyTheFirstTakesTheChainsOutput) {
  TSendDspDevice& first = AddSend(0, 0.0f, true);
  TSendDspDevice& second = AddSend(0, 1.0f, true);
  EXPECT_TRUE(first.MutesChainOutput());
  EXPECT_FALSE(second.MutesChainOutput());
}

TEST_F(SendDspDeviceTest, AnOffReceiverOrAMutedSourceGetsNothing) {
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  Song().Tracks().At(3)->SetState(TSequencerTrackTypes::kTrackStateOff);
  // One block serves all three runs, since a send that doesn't mute leaves its 100s in place. The
  // last run, with both tracks active again, shows that the track states held the signal back
  // before.
  PumpUntilIdle();
  TDspDeviceTestBlock block(kSendFrames, 100.0f);
  Run(send, block);
  EXPECT_FALSE(Receiver(3).HasSendInput());
  Song().Tracks().At(3)->SetState(TSequencerTrackTypes::kTrackStateActive);
  Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateMute);
  PumpUntilIdle();
  Run(send, block);
  EXPECT_FALSE(Receiver(3).HasSendInput());
  Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateActive);
  PumpUntilIdle();
  Run(send, block);
  EXPECT_TRUE(Receiver(3).HasSendInput());
}

TEST_F(SendDspDeviceTest, AnAmountLoweredToZeroFadesInFourFrameStepsAndStops) {
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  TDspDeviceTestBlock block(kSendFrames, 100.0f);
  Run(send, block);
  // The result is dropped on purpose: the call empties the receiver, so the next read holds the
  // fading block alone.
  Received(3);
  SetParameter(mSendDocuments.back()->Output(0).Amount(), 0.0f);
  Run(send, block = TDspDeviceTestBlock(kSendFrames, 100.0f));
  const std::vector<float> fading = Received(3);
  // Frames 0 to 3 share one gain, frames 4 to 7 a lower one, and so on. Comparing frame with frame
  // + 3 and frame + 4 checks both the width of a step and its direction.
  for (int frame = 0; frame < 16; frame += 4) {
    EXPECT_EQ(fading[frame], fading[frame + 3]) << frame;
    EXPECT_GT(fading[frame], fading[frame + 4]) << frame;
  }
  // These blocks let the fade reach zero. The receiver is emptied after each one, otherwise old
  // input would still be there when the last block is checked.
  for (int index = 0; index < 100; ++index) {
    Run(send, block = TDspDeviceTestBlock(kSendFrames, 100.0f));
    Received(3);
  }
  Run(send, block = TDspDeviceTestBlock(kSendFrames, 100.0f));
  EXPECT_FALSE(Receiver(3).HasSendInput());
}

TEST_F(SendDspDeviceTest, ABypassedSendStillEmptiesItsDelayIntoTheReceiver) {
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    send.SetSendPathDelay(0, 64, false);
  }
  EXPECT_EQ(send.TailLength(), 64);
  TDspDeviceTestBlock block(kSendFrames, 0.0f);
  // With a delay of 64 frames this impulse is due at 220 + 64 = 284, after the end of the block.
  // The test therefore needs a block length above 220 and no greater than 284.
  block.mLeft[220] = 1000.0f;
  Run(send, block);
  const std::vector<float> first = Received(3);
  EXPECT_FLOAT_EQ(first[220], 0.0f);
  SetParameter(*mSendDocuments.back()->IsActiveParameter(), 0.0f);
  TDspDeviceTestBlock silence(kSendFrames, 0.0f);
  Run(send, silence);
  const std::vector<float> tail = Received(3);
  // The send is bypassed and its input is silent by now, so a signal here can only come out of the
  // delay.
  EXPECT_GT(tail[220 + 64 - kSendFrames], 0.0f);
}

TEST_F(SendDspDeviceTest, SendingAllocatesNothing) {
  TSendDspDevice& send = AddSend(0, 0.0f, true);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    send.SetSendPathDelay(0, 32, false);
    send.SetSourcePathDelay(0, 16, false);
  }
  SetParameter(mSendDocuments.back()->Output(0).Amount(), 0.4f);
  std::vector<float> left(kSendFrames, 10.0f), right(kSendFrames, 10.0f);
  std::vector<float> drainLeft(kSendFrames), drainRight(kSendFrames);
  // Each round takes the normal chain step and then calls the bypassed path directly, so both are
  // counted. The receiver is drained into buffers that were allocated beforehand.
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 8; ++index) {
      RunDspDeviceChainStep(send, true, left.data(), right.data(), kSendFrames);
      send.BeginBlock();
      send.ProcessBypassed(left.data(), right.data(), kSendFrames);
      send.EndBlock();
      Receiver(3).DrainInputs(drainLeft.data(), drainRight.data(), kSendFrames);
    }
  });
  EXPECT_EQ(allocations, 0);
}

// ---- the multiband send

TEST_F(SendDspDeviceTest, MultibandAmountsAreLevelsOnANinetySixDecibelScale) {
  TCrossoverDspDevice& device = AddMultiband(0, TCrossoverDevice::kLr8, {0.0f, 1.0f, -1.0f}, false);
  TCrossoverDevice& document = *mCrossoverDocuments.back();
  struct TAmountCase {
    float mValue;
    float mGain;
  };
  // The gain is 10^((value - 1) * 96 / 20): 0.5 lies at -48 dB, which gives 0.00398107. Zero is a
  // special case with a gain of exactly 0, not the 0.0000158 of -96 dB; the tolerance of 1e-7 is
  // tight enough to tell them apart.
  for (const TAmountCase amountCase : {TAmountCase{1.0f, 1.0f}, TAmountCase{0.5f, 0.00398107f},
                                       TAmountCase{0.0f, 0.0f}}) {
    SCOPED_TRACE(amountCase.mValue);
    SetParameter(document.Output(1).Amount(), amountCase.mValue);
    EXPECT_NEAR(device.Slot(1).mAmount.mTarget, amountCase.mGain, 1e-7f);
  }
  TFilterDeviceParameter& amount = document.Output(1).Amount();
  EXPECT_EQ(SongUtf8(amount.ValueConverter()->ValueToString(0.0f, amount.ValueRange())), "-INF");
}

TEST_F(SendDspDeviceTest, ThreeMutingBandsGiveSilenceAndABandWithoutReceiverStays) {
  TCrossoverDspDevice& muted = AddMultiband(0, TCrossoverDevice::kLr8, {0.0f, 1.0f, 1.0f}, true);
  TDspDeviceTestBlock block(kSendFrames, 100.0f);
  Run(muted, block);
  EXPECT_EQ(block.mLeft, std::vector<float>(kSendFrames, 0.0f));
  EXPECT_TRUE(Receiver(3).HasSendInput());

  // Receiver 7.0 matches no send track, so the third band has nowhere to go and stays in the chain
  // even though it is set to mute.
  TCrossoverDspDevice& kept = AddMultiband(1, TCrossoverDevice::kLr8, {0.0f, 1.0f, 7.0f}, true);
  std::vector<float> sine(kSendFrames);
  for (int i = 0; i < kSendFrames; ++i) {
    // Two radians per frame is about 0.32 of the sample rate, high enough to land in the top band.
    sine[i] = static_cast<float>(1000.0 * std::sin(i * 2.0));
  }
  TDspDeviceTestBlock high(kSendFrames, 0.0f);
  high.mLeft = sine;
  high.mRight = sine;
  Run(kept, high);
  // The high band (no receiver) stays in the chain and is the output.
  EXPECT_EQ(high.mLeft, std::vector<float>(kept.Band(2).Left(), kept.Band(2).Left() + kSendFrames));
  // Two silent buffers would also compare equal, so the peak proves that the kept band carries
  // signal.
  float peak = 0.0f;
  for (float sample : high.mLeft) {
    peak = std::max(peak, std::fabs(sample));
  }
  EXPECT_GT(peak, 100.0f);
}

TEST_F(SendDspDeviceTest, FirTypesReportTheirLatencyAndABypassedSteepFirDelaysByIt) {
  TCrossoverDspDevice& device = AddMultiband(0, TCrossoverDevice::kLr8, {-1.0f, -1.0f, -1.0f}, false);
  TCrossoverDevice& document = *mCrossoverDocuments.back();
  EXPECT_EQ(device.LatencyInSamples(), 0);
  TPtr<TSendLatencyCounter> latency(new TSendLatencyCounter());
  device.LatencyChangedObservable().AddNotifier(latency.Get(), &TSendLatencyCounter::OnBang);
  struct TTypeCase {
    TCrossoverDevice::TCrossoverType mType;
    int mLatency;
  };
  // The steps 0 to 16, 16 to 32, 32 to 0 and 0 to 32 all change the latency, hence four
  // notifications. No pump is needed, because the type is set under the audio role.
  for (const TTypeCase typeCase : {TTypeCase{TCrossoverDevice::kFastFir, 16}, TTypeCase{TCrossoverDevice::kSteepFir, 32},
                                   TTypeCase{TCrossoverDevice::kLr4, 0}, TTypeCase{TCrossoverDevice::kSteepFir, 32}}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    document.mCrossoverType.SetEnumValue(typeCase.mType);
    EXPECT_EQ(device.LatencyInSamples(), typeCase.mLatency);
  }
  EXPECT_EQ(latency->mCount, 4);
  // The counter is held by a local pointer, so it is unregistered before the test ends.
  device.LatencyChangedObservable().RemoveNotifier(latency.Get(), &TSendLatencyCounter::OnBang);

  SetParameter(*document.IsActiveParameter(), 0.0f);
  // The first block lets the delay's crossfade pass.
  TDspDeviceTestBlock first(kSendFrames, 0.0f);
  Run(device, first);
  TDspDeviceTestBlock impulse(kSendFrames, 0.0f);
  impulse.mLeft[10] = 1000.0f;
  Run(device, impulse);
  // The impulse goes in at frame 10 and comes out at 42 at full height, so a bypassed device stays
  // aligned with its reported latency.
  EXPECT_FLOAT_EQ(impulse.mLeft[10 + 32], 1000.0f);
  EXPECT_FLOAT_EQ(impulse.mLeft[10], 0.0f);
}

TEST_F(SendDspDeviceTest, AnIirSplitSweepsFrameByFrameAndAFirSplitJumps) {
  TCrossoverDspDevice& device = AddMultiband(0, TCrossoverDevice::kLr8, {-1.0f, -1.0f, -1.0f}, false);
  TCrossoverDevice& document = *mCrossoverDocuments.back();
  // Awake first: waking snaps the split ramps (and the filters follow them).
  TDspDeviceTestBlock first(kSendFrames, 10.0f);
  Run(device, first);
  const double before = device.LowLr8().Cutoff();
  const double steepBefore = device.SteepFir().LowEdge();
  // The device is awake, so the IIR split ramps towards 0.6. The steep FIR's edge has already
  // moved by more than 1000 before another block runs.
  SetParameter(document.LowFrequency(), 0.6f);
  // The FIR sets follow at once.
  EXPECT_GT(device.SteepFir().LowEdge(), steepBefore + 1000.0);
  TDspDeviceTestBlock block(kSendFrames, 10.0f);
  Run(device, block);
  const double after = device.LowLr8().Cutoff();
  EXPECT_GT(after, before);
  EXPECT_TRUE(device.mLowSplit.IsRamping());
  EXPECT_LT(device.mLowSplit.mCurrent, 0.6f);
  // The cutoff is the curve value times 21988 plus 12, so a curve value of 1 gives 22000. Using
  // the ramp's current value shows that the filter ends the block where the ramp does, not at the
  // target.
  EXPECT_NEAR(after, LookupExponentialCurve(device.mLowSplit.mCurrent) * 21988.0 + 12.0, 1e-6);
}

TEST_F(SendDspDeviceTest, AWakingMultibandSendsFiltersFollowTheSnappedSplits) {
  TCrossoverDspDevice& device = AddMultiband(0, TCrossoverDevice::kLr8, {-1.0f, -1.0f, -1.0f}, false);
  // Set before the first block, while the device still sleeps. Waking puts the split straight on
  // 0.6, where an awake device would need a ramp.
  SetParameter(mCrossoverDocuments.back()->LowFrequency(), 0.6f);
  TDspDeviceTestBlock block(kSendFrames, 10.0f);
  Run(device, block);
  EXPECT_FLOAT_EQ(device.mLowSplit.mCurrent, 0.6f);
  EXPECT_NEAR(device.LowLr8().Cutoff(), LookupExponentialCurve(0.6f) * 21988.0 + 12.0, 1e-6);
}

TEST_F(SendDspDeviceTest, MultibandProcessingWithAnIirSweepAllocatesNothing) {
  // Two bands have receivers and the third has none, so sending and staying bands are both covered
  // by the count.
  TCrossoverDspDevice& device = AddMultiband(0, TCrossoverDevice::kLr4, {0.0f, 1.0f, -1.0f}, true);
  TCrossoverDevice& document = *mCrossoverDocuments.back();
  SetParameter(document.HighFrequency(), 0.5f);
  std::vector<float> left(kSendFrames, 10.0f), right(kSendFrames, 10.0f);
  std::vector<float> drainLeft(kSendFrames), drainRight(kSendFrames);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 6; ++index) {
      RunDspDeviceChainStep(device, true, left.data(), right.data(), kSendFrames);
      device.BeginBlock();
      device.ProcessBypassed(left.data(), right.data(), kSendFrames);
      device.EndBlock();
      Receiver(3).DrainInputs(drainLeft.data(), drainRight.data(), kSendFrames);
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
