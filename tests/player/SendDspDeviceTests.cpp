#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SendDevice.h"
#include "model/tracks/MultiSendDeviceOutput.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/routing/SendDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSendFrames = 256;

class TSendTestContainer : public TFilterDeviceContainer {
public:
  TSendTestContainer() { InitTypeName(); }
};

// Tracks 0 and 1 sequencer tracks, 2 the master, 3 and 4 send tracks (receivers 0 and 1), each
// with a chain; the send tracks' chains start with their mixer.
class SendDspDeviceTest : public PlayerEngineTest {
protected:
  static constexpr int kTracks = 5;

  void SetUp() override {
    PlayerEngineTest::SetUp();
    InsertTrack(Song(), 0, u"A");
    InsertTrack(Song(), 1, u"B");
    Song().Tracks().InsertNode(new TSequencerMasterTrack(), 2);
    Song().Tracks().InsertNode(new TSequencerSendTrack(), 3);
    Song().Tracks().InsertNode(new TSequencerSendTrack(), 4);
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    SetBlockSize(engine, kSendFrames);
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < kTracks; ++index) {
      mContainers.emplace_back(new TSendTestContainer());
      TPlayerTrack* track = engine.PlayerSong().Track(index);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&engine.PlayerSong(), track, nullptr, nullptr, mContainers.back().Get()));
      chain->Build();
      if (track->IsSendTrack()) {
        mMixerDocuments.emplace_back(new TSendTrackMixerDevice());
        chain->InsertDevice(new TPlayerSendTrackMixerDspDevice(mMixerDocuments.back().Get()), 0);
      }
      track->SetDeviceChain(chain.Get());
      mChains.push_back(chain);
    }
  }
  void TearDown() override {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
        while (chain->DeviceCount() > 0) {
          chain->RemoveDevice(0);
        }
      }
      mChains.clear();
    }
    mContainers.clear();
    mMixerDocuments.clear();
    mSendDocuments.clear();
    PlayerEngineTest::TearDown();
  }

  // A send device appended to the track's chain, aiming at the receiver.
  TSendDspDevice& AddSend(int track, float receiver, bool muteSource) {
    mSendDocuments.emplace_back(new TSendDevice());
    TSendDevice& document = *mSendDocuments.back();
    document.Output(0).mMuteSource = muteSource;
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    document.Output(0).Receiver().AudioValue().SetValue(receiver);
    auto* device = static_cast<TSendDspDevice*>(CreateSendDspDevice(&document, 0));
    mChains[track]->InsertDevice(device, mChains[track]->DeviceCount());
    return *device;
  }
  TPlayerSendTrackMixerDspDevice& Receiver(int track) const {
    return static_cast<TPlayerSendTrackMixerDspDevice&>(*mChains[track]->Device(0));
  }
  // What the send track received in this block (its inputs drained).
  std::vector<float> Received(int track) const {
    std::vector<float> left(kSendFrames, 0.0f), right(kSendFrames, 0.0f);
    const TScopedThreadRole audio(kThreadRoleAudio);
    Receiver(track).DrainInputs(left.data(), right.data(), kSendFrames);
    return left;
  }
  static void Run(TDspDevice& device, TDspDeviceTestBlock& block) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    RunDspDeviceChainStep(device, true, block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  static void SetParameter(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }

  std::vector<TPtr<TSendTestContainer>> mContainers;
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
  std::vector<TPtr<TSendTrackMixerDevice>> mMixerDocuments;
  std::vector<TPtr<TSendDevice>> mSendDocuments;
};

TEST_F(SendDspDeviceTest, InvalidReceiversSendNothingAndMuteSourceKeepsTheSignal) {
  struct TReceiverCase {
    const char* mName;
    int mTrack;
    float mReceiver;
  };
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
    mChains[receiverCase.mTrack]->RemoveDevice(mChains[receiverCase.mTrack]->DeviceCount() - 1);
  }
}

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
  PumpUntilIdle();
  EXPECT_TRUE(send.MutesChainOutput());
  TDspDeviceTestBlock muted(kSendFrames, 100.0f);
  Run(send, muted);
  EXPECT_EQ(muted.mLeft, std::vector<float>(kSendFrames, 0.0f));
  EXPECT_FLOAT_EQ(Received(4)[10], unmuted[10]);
}

TEST_F(SendDspDeviceTest, OfTwoMutingSendsOnlyTheFirstTakesTheChainsOutput) {
  TSendDspDevice& first = AddSend(0, 0.0f, true);
  TSendDspDevice& second = AddSend(0, 1.0f, true);
  EXPECT_TRUE(first.MutesChainOutput());
  EXPECT_FALSE(second.MutesChainOutput());
}

TEST_F(SendDspDeviceTest, AnOffReceiverOrAMutedSourceGetsNothing) {
  TSendDspDevice& send = AddSend(0, 0.0f, false);
  Song().Tracks().At(3)->SetState(TSequencerTrackTypes::kTrackStateOff);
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
  Received(3);
  SetParameter(mSendDocuments.back()->Output(0).Amount(), 0.0f);
  Run(send, block = TDspDeviceTestBlock(kSendFrames, 100.0f));
  const std::vector<float> fading = Received(3);
  for (int frame = 0; frame < 16; frame += 4) {
    EXPECT_EQ(fading[frame], fading[frame + 3]) << frame;
    EXPECT_GT(fading[frame], fading[frame + 4]) << frame;
  }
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
  block.mLeft[220] = 1000.0f;
  Run(send, block);
  const std::vector<float> first = Received(3);
  EXPECT_FLOAT_EQ(first[220], 0.0f);
  SetParameter(*mSendDocuments.back()->IsActiveParameter(), 0.0f);
  TDspDeviceTestBlock silence(kSendFrames, 0.0f);
  Run(send, silence);
  const std::vector<float> tail = Received(3);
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

}  // namespace
