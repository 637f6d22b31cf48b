/*
 * Checks the side-chain sender, which copies its chain's signal into the side-chain input of a
 * device on a later track, or on a later sample chain of the same instrument. Spy devices stand at
 * the receiving end and expose the input they got. A test puts the one shared sender on a chain,
 * aims it by chain and effect index, runs single blocks and reads the spy. The spy's input is
 * cleared between blocks where a check must see the newest block alone.
 */
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SendDevice.h"
#include "model/devices/SideChainDevice.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/routing/SendDspDevice.h"
#include "player/routing/SideChainDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <vector>

namespace {

// The delay test depends on this length: an impulse at frame 220 delayed by 64 must fall into the
// next block.
constexpr int kSideChainFrames = 256;
constexpr int kSideChainTracks = 5;

class TSideChainTestContainer : public TFilterDeviceContainer {
public:
  TSideChainTestContainer() { InitTypeName(); }
};

// Five tracks with a chain each; a side-chain receiver (index 0) and a plain device (index 1)
// on every track, and the sender appended to the chain of the track it is put on.
class SideChainDspDeviceTest : public PlayerEngineTest {
protected:
  // The song's tracks and the instrument are finished and pumped before the engine is made, and
  // the player chains are then built by hand on the engine's tracks.
  void SetUp() override {
    PlayerEngineTest::SetUp();
    for (int index = 0; index < kSideChainTracks; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
    // An instrument with two sample effect chains.
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Keys");
    // Fills up to two chains whatever number the new instrument starts with. The sample chain test
    // needs one to send and a later one to receive.
    while (instrument->SampleGenerator().DeviceChains().Count() < 2) {
      instrument->SampleGenerator().InsertDeviceChain(instrument->SampleGenerator().DeviceChains().Count());
    }
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, kSideChainFrames);
    mpReceiverDocument = TPtr<TSpyDspDocument>(new TSpyDspDocument());
    mpSenderDocument = TPtr<TSideChainDevice>(new TSideChainDevice());
    // Held to the end of the method, because the player chains and devices below are built and
    // inserted under the audio role.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < kSideChainTracks; ++index) {
      mContainers.emplace_back(new TSideChainTestContainer());
      TPlayerTrack* track = engine.PlayerSong().Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&engine.PlayerSong(), track, nullptr, nullptr, mContainers.back().Get()));
      chain->Build();
      auto* receiver = new TSpyDspDevice(mpReceiverDocument.Get(), TDspDevice::kSleepAfterTwoSeconds);
      // Set on the device at index 0 only. The one at index 1 keeps the default and serves as a
      // target that takes no side chain.
      receiver->mTakesSideChain = true;
      chain->InsertDevice(receiver, 0);
      chain->InsertDevice(new TSpyDspDevice(mpReceiverDocument.Get(), TDspDevice::kSleepAtOnce), 1);
      track->SetDeviceChain(chain.Get());
      mChains.push_back(chain);
    }
    // The sender belongs to no chain yet; a test inserts it where it is needed.
    mpSender = TPtr<TSideChainDspDevice>(new TSideChainDspDevice(mpSenderDocument.Get()));
  }
  // Devices leave their chains first, then the sender and the chains go, and the containers and
  // documents follow, since chains and devices were built on plain pointers to them. Chains are
  // emptied from track 0 upwards. A sender's target is on a later track, so it is still in place
  // when the sender is removed and clears it.
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
      mpSender = nullptr;
      mChains.clear();
    }
    mContainers.clear();
    mpSenderDocument = nullptr;
    mpReceiverDocument = nullptr;
    PlayerEngineTest::TearDown();
  }

  void PutSenderOn(int track) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Appending puts the sender behind the two spies, at index 2, so Receiver and effect indices 0
    // and 1 keep their meaning.
    mChains[track]->InsertDevice(mpSender.Get(), mChains[track]->DeviceCount());
  }
  // Writes the audio-side values directly, so a new target holds at once and no pump is needed.
  // Both values are floats, as the parameters are.
  void Aim(float track, float effect) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpSenderDocument->DestChainIndex().AudioValue().SetValue(track);
    mpSenderDocument->DestEffectIndex().AudioValue().SetValue(effect);
  }
  void Set(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // The cast is unchecked and relies on the spy staying at index 0 of every track's chain.
  TSpyDspDevice& Receiver(int track) const { return static_cast<TSpyDspDevice&>(*mChains[track]->Device(0)); }
  TPlayerDspDeviceChain* Chain(int track) const { return mChains[track].Get(); }
  // One block of the sender alone, as its chain runs it.
  void Send(TDspDeviceTestBlock& block) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(*mpSender, true, block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  std::vector<float> SideChainLeft(int track) const {
    // Reads a full test block whatever was sent, so the sent block should have that length too.
    const TStereoBuffer& input = Receiver(track).SideChainInput();
    return std::vector<float>(input.Left(), input.Left() + kSideChainFrames);
  }

  // One container per chain, in track order. The chains get plain pointers to them, so they are
  // cleared after the chains.
  std::vector<TPtr<TSideChainTestContainer>> mContainers;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  TPtr<TSpyDspDocument> mpReceiverDocument;
  TPtr<TSideChainDevice> mpSenderDocument;
  // Kept here as well as in a chain, so a test can remove the sender and insert it elsewhere.
  TPtr<TSideChainDspDevice> mpSender;
};

TEST_F(SideChainDspDeviceTest, TheDestinationTrackRoundsAndOnlyLaterTracksAreTaken) {
  struct TTargetCase {
    int mSenderTrack;
    float mDestination;
    int mExpected;
  };
  // From track 1, 2.5 rounds to 3 and 2.4 to 2, while -0.3 finds nothing. From track 3 the own
  // track and track 2 are refused and 4 is taken. Index 5 lies past the five chains.
  const TTargetCase cases[] = {{1, 2.5f, 3}, {1, 2.4f, 2}, {1, -0.3f, -1}, {3, 3.0f, -1},
                               {3, 2.0f, -1}, {3, 4.0f, 4},  {1, 5.0f, -1}};
  for (const TTargetCase& targetCase : cases) {
    SCOPED_TRACE(targetCase.mDestination);
    PutSenderOn(targetCase.mSenderTrack);
    Aim(targetCase.mDestination, 0.0f);
    EXPECT_EQ(mpSender->FindTargetChain(), targetCase.mExpected < 0 ? nullptr : Chain(targetCase.mExpected));
    EXPECT_EQ(mpSender->FindTargetDevice(),
              targetCase.mExpected < 0 ? nullptr : static_cast<TDspDevice*>(&Receiver(targetCase.mExpected)));
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Takes the sender off again, as the next case may put it on another track.
    Chain(targetCase.mSenderTrack)->RemoveDevice(Chain(targetCase.mSenderTrack)->DeviceCount() - 1);
  }
}

TEST_F(SideChainDspDeviceTest, ASenderInsideASubChainSendsNothing) {
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerSong& song = TPlayerEngine::Instance()->PlayerSong();
  // The fourth argument makes the spy on track 1 the owner of this chain. The same aim from track
  // 1's own chain would reach track 3, so the null result comes from the nesting.
  TPtr<TPlayerDspDeviceChain> inner(new TPlayerDspDeviceChain(&song, song.Track(1), nullptr, &Receiver(1), nullptr));
  inner->InsertDevice(mpSender.Get(), 0);
  mpSenderDocument->DestChainIndex().AudioValue().SetValue(3.0f);
  mpSenderDocument->DestEffectIndex().AudioValue().SetValue(0.0f);
  EXPECT_EQ(mpSender->FindTargetDevice(), nullptr);
  // The sender outlives the local chain, so it is taken out before that chain goes.
  inner->RemoveDevice(0);
}

TEST_F(SideChainDspDeviceTest, ASentBlockReachesTheTargetAndMuteSilencesTheSource) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  Send(block);
  EXPECT_TRUE(Receiver(3).SideChainInputSeen());
  EXPECT_FLOAT_EQ(SideChainLeft(3)[10], 100.0f);
  EXPECT_FLOAT_EQ(block.mLeft[10], 100.0f);
  std::pmr::vector<TDspDevice*> devices;
  std::pmr::vector<int32_t> tracks;
  // The target is reported as a device and as a track index, one entry each.
  mpSender->CollectAffectedTracks(devices, tracks);
  EXPECT_EQ(std::vector<int32_t>(tracks.begin(), tracks.end()), (std::vector<int32_t>{3}));
  EXPECT_EQ(std::vector<TDspDevice*>(devices.begin(), devices.end()),
            (std::vector<TDspDevice*>{&Receiver(3)}));

  // Muting: the source is silent, the target still fed.
  mpSenderDocument->mMuteSource = true;
  PumpUntilIdle();
  // Drops the first block's 100, so that the last check can only be met by the block sent while
  // muted.
  Receiver(3).ClearSideChainInput();
  TDspDeviceTestBlock muted(kSideChainFrames, 100.0f);
  Send(muted);
  EXPECT_EQ(muted.mLeft, std::vector<float>(kSideChainFrames, 0.0f));
  EXPECT_FLOAT_EQ(SideChainLeft(3)[10], 100.0f);
}

TEST_F(SideChainDspDeviceTest, ATargetWithoutSideChainInputGetsNothingWhileMuteStillSilences) {
  PutSenderOn(1);
  // Effect 1 on track 3 is the spy without a side-chain input. Muting still applies, unlike a
  // plain send, which leaves the source alone when its receiver doesn't resolve.
  Aim(3.0f, 1.0f);
  mpSenderDocument->mMuteSource = true;
  PumpUntilIdle();
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  Send(block);
  EXPECT_EQ(block.mLeft, std::vector<float>(kSideChainFrames, 0.0f));
  EXPECT_FALSE(Chain(3)->Device(1)->SideChainInputSeen());
  EXPECT_FALSE(Receiver(3).SideChainInputSeen());
}

TEST_F(SideChainDspDeviceTest, DuringARampTheGainStepsEveryFourFramesAndSettledItIsOneGain) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  TDspDeviceTestBlock settle(kSideChainFrames, 100.0f);
  // 20 blocks, or 5120 frames, bring the gain to rest, so that the change to 0.5 starts a visible
  // ramp.
  for (int index = 0; index < 20; ++index) {
    Send(settle);
    Receiver(3).ClearSideChainInput();
  }
  Set(mpSenderDocument->SendAmount(), 0.5f);
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  Send(block);
  const std::vector<float> sent = SideChainLeft(3);
  for (int frame = 0; frame < 16; frame += 4) {
    EXPECT_EQ(sent[frame], sent[frame + 3]) << frame;
    EXPECT_GT(sent[frame], sent[frame + 4]) << frame;
  }
  // Settled: every frame the same.
  for (int index = 0; index < 40; ++index) {
    // Cleared before each send and not after, so the last block is still there to be read.
    Receiver(3).ClearSideChainInput();
    Send(block = TDspDeviceTestBlock(kSideChainFrames, 100.0f));
  }
  const std::vector<float> settled = SideChainLeft(3);
  // An amount of 0.5 is a plain factor here: 100 becomes exactly 50 in every frame, with no
  // remainder of the ramp.
  EXPECT_EQ(settled, std::vector<float>(kSideChainFrames, 50.0f));
}

TEST_F(SideChainDspDeviceTest, BypassedWithMuteTheSourceIsHeard) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  mpSenderDocument->mMuteSource = true;
  PumpUntilIdle();
  TDspDeviceTestBlock first(kSideChainFrames, 100.0f);
  // One active block with muting on comes first, so the bypass has to bring back a source that was
  // silenced.
  Send(first);
  Set(*mpSenderDocument->IsActiveParameter(), 0.0f);
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  Send(block);
  EXPECT_EQ(block.mLeft, std::vector<float>(kSideChainFrames, 100.0f));
}

TEST_F(SideChainDspDeviceTest, RemovingTheSenderClearsAndWakesASleepingTarget) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  Send(block);
  // Two preconditions: being sent to has not woken the target, and its input still holds the
  // block. Without them the checks after the removal would prove nothing.
  ASSERT_FALSE(Receiver(3).IsAwake());
  ASSERT_FLOAT_EQ(SideChainLeft(3)[0], 100.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Removal must do both things: zero the input, or the target would keep reading the last
    // block, and wake the target.
    Chain(1)->RemoveDevice(Chain(1)->DeviceCount() - 1);
  }
  EXPECT_TRUE(Receiver(3).IsAwake());
  EXPECT_EQ(SideChainLeft(3), std::vector<float>(kSideChainFrames, 0.0f));
}

TEST_F(SideChainDspDeviceTest, ASetDelayDelaysTheSentSignalAndItsTailIsSentWhenBypassed) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpSender->SetSendDelay(64);
  }
  // A first block lets the delay's fade-in pass.
  TDspDeviceTestBlock silence(kSideChainFrames, 0.0f);
  Send(silence);
  Receiver(3).ClearSideChainInput();
  TDspDeviceTestBlock impulse(kSideChainFrames, 0.0f);
  // This impulse comes out at 10 + 64 = 74, within the block. The one at 220 is due at 284, which
  // is frame 28 of the next block.
  impulse.mLeft[10] = 1000.0f;
  impulse.mLeft[220] = 1000.0f;
  Send(impulse);
  std::vector<float> sent = SideChainLeft(3);
  EXPECT_FLOAT_EQ(sent[10], 0.0f);
  EXPECT_FLOAT_EQ(sent[74], 1000.0f);
  Receiver(3).ClearSideChainInput();
  // Bypassed, the second impulse still arrives, 64 frames after it went in.
  Set(*mpSenderDocument->IsActiveParameter(), 0.0f);
  TDspDeviceTestBlock after(kSideChainFrames, 0.0f);
  Send(after);
  sent = SideChainLeft(3);
  EXPECT_FLOAT_EQ(sent[220 + 64 - kSideChainFrames], 1000.0f);
}

TEST_F(SideChainDspDeviceTest, SendingAllocatesNothing) {
  PutSenderOn(1);
  Aim(3.0f, 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpSender->SetSendDelay(32);
  }
  Set(mpSenderDocument->SendAmount(), 0.3f);
  TDspDeviceTestBlock block(kSideChainFrames, 100.0f);
  // Both the active step and the bypassed path run in each round, with a delay set, on a block
  // allocated before the count starts.
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 8; ++index) {
      RunDspDeviceChainStep(*mpSender, true, block.mLeft.data(), block.mRight.data(), kSideChainFrames);
      mpSender->BeginBlock();
      mpSender->ProcessBypassed(block.mLeft.data(), block.mRight.data(), kSideChainFrames);
      mpSender->EndBlock();
      Receiver(3).ClearSideChainInput();
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(SideChainDspDeviceTest, ASampleChainSendsOnlyToALaterChainOfItsInstrument) {
  TPlayerSong& song = TPlayerEngine::Instance()->PlayerSong();
  TPlayerInstrumentSampleGenerator& generator = song.Instrument(0)->SampleGenerator();
  // Held for the whole test, so the values below are written directly and not through Aim, which
  // takes the role itself.
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The generator's own chains, one per chain of the document.
  std::vector<TPtr<TPlayerSampleDspDeviceChain>> chains;
  for (int index = 0; index < 2; ++index) {
    chains.emplace_back(generator.DeviceChain(index));
  }
  auto* receiver = new TSpyDspDevice(mpReceiverDocument.Get(), TDspDevice::kSleepAfterTwoSeconds);
  receiver->mTakesSideChain = true;
  chains[1]->InsertDevice(receiver, chains[1]->DeviceCount());
  chains[0]->InsertDevice(mpSender.Get(), chains[0]->DeviceCount());
  mpSenderDocument->DestChainIndex().AudioValue().SetValue(1.0f);
  // The receiver was appended to whatever the chain already held, so its effect index is the
  // device count less one.
  mpSenderDocument->DestEffectIndex().AudioValue().SetValue(static_cast<float>(chains[1]->DeviceCount() - 1));
  EXPECT_EQ(mpSender->FindTargetChain(), chains[1].Get());
  EXPECT_EQ(mpSender->FindTargetDevice(), receiver);
  // The own chain or an earlier one is no target.
  mpSenderDocument->DestChainIndex().AudioValue().SetValue(0.0f);
  EXPECT_EQ(mpSender->FindTargetChain(), nullptr);
  chains[0]->RemoveDevice(chains[0]->DeviceCount() - 1);

  // A send device of chain 0 reaches chain 1 the same way, not its own chain.
  TPtr<TSendDevice> sendDocument(new TSendDevice());
  auto* send = static_cast<TSendDspDevice*>(CreateSendDspDevice(sendDocument.Get(), 0));
  chains[0]->InsertDevice(send, chains[0]->DeviceCount());
  // In an instrument the receiver value is the chain's own index: 1.0 is chain 1, and 0.0 is the
  // chain the send sits on, which is refused.
  sendDocument->Output(0).Receiver().AudioValue().SetValue(1.0f);
  EXPECT_EQ(send->ResolveReceiver(0), chains[1].Get());
  sendDocument->Output(0).Receiver().AudioValue().SetValue(0.0f);
  EXPECT_EQ(send->ResolveReceiver(0), nullptr);
  chains[0]->RemoveDevice(chains[0]->DeviceCount() - 1);
  // TearDown empties only the track chains, so the spy, which was built on a document of the
  // fixture, has to be removed here.
  while (chains[1]->DeviceCount() > 0) {
    chains[1]->RemoveDevice(0);
  }
}

}  // namespace
