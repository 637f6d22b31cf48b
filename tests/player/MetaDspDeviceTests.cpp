/*
 * Sends values through one-link meta devices and checks which parameter they reach, when they get
 * there and when they are held back. A test adds a meta device, aims its link by track, device and
 * parameter index, looks up the target and sends. A spy's Amount of 0.5 means that nothing has
 * arrived yet. Tests about latency set the engine's mSamplesDoneInBlock to -1 around a send and
 * move the target's scheduler on by hand.
 */
#include "base/threads/CommandScheduler.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "tests/player/MetaDspDeviceTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <memory_resource>

namespace {

using MetaDspDeviceTest = MetaDspDeviceTestBase;

// The index of a meta device's own link parameter in its parameter table.
int OwnParameterIndex(TMetaTestDspDevice& meta, const TFilterDeviceParameter& parameter) {
  // Compares addresses, so the tests need no fixed table index. A parameter that is not in the
  // table gives -1, which callers must rule out before aiming at it.
  for (int index = 0; index < meta.ParameterCount(); ++index) {
    if (meta.Parameter(index) == &parameter) {
      return index;
    }
  }
  return -1;
}

TEST_F(MetaDspDeviceTest, TrackMinusOneTargetsTheOwnChainAndTheLinkValuesAreRounded) {
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  // The effect value 1.4 rounds to 1, the second spy of the device's own chain.
  Aim(meta, -1.0f, 1.4f, 1.0f);
  EXPECT_EQ(meta.Target(0).mDevice, 1);
  EXPECT_EQ(meta.FindTargetChain(0), &Chain(1));
  EXPECT_EQ(meta.FindTargetDevice(0), &Spy(Chain(1), 1));
  Send(meta, 0.25f);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(1), 1)), 0.25f);

  // Another track's chain, and a track past the last; a changed link value is told once.
  Aim(meta, 3.0f, 0.0f, 1.0f);
  EXPECT_EQ(meta.FindTargetDevice(0), &Spy(Chain(3), 0));
  // Both counts cover the two Aim calls together. The second call writes 1 for the parameter
  // again, and the total still is one.
  EXPECT_EQ(meta.mTrackChanges, 1);
  EXPECT_EQ(meta.mParameterChanges, 1);
  Aim(meta, 7.0f, 0.0f, 1.0f);
  EXPECT_EQ(meta.FindTargetDevice(0), nullptr);
  // Track 3 exists but holds only the devices 0 and 1, so index 2 finds a chain and no device.
  Aim(meta, 3.0f, 2.0f, 1.0f);
  EXPECT_EQ(meta.FindTargetDevice(0), nullptr);
}

TEST_F(MetaDspDeviceTest, InsideAOneChainSubChainEveryTrackValueTargetsTheOwnChain) {
  TSubChainDspDevice& single = AddSubChain(2, 1);
  TMetaTestDspDevice& inner = AddMeta(*single.Chain(0));
  // With a single inner chain the track value is ignored: even 3 and 9, which name no inner chain,
  // give the own one.
  for (const float track : {0.0f, 3.0f, 9.0f}) {
    Aim(inner, track, 1.0f, 1.0f);
    EXPECT_EQ(inner.FindTargetChain(0), single.Chain(0)) << track;
  }
  TSubChainDspDevice& pair = AddSubChain(2, 2);
  TMetaTestDspDevice& second = AddMeta(*pair.Chain(0));
  // With two inner chains the value picks one of them: 1 reaches the sibling chain, and 2 is past
  // the last and gives null.
  Aim(second, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(second.FindTargetDevice(0), &Spy(*pair.Chain(1), 1));
  Aim(second, 2.0f, 1.0f, 1.0f);
  EXPECT_EQ(second.FindTargetChain(0), nullptr);
}

TEST_F(MetaDspDeviceTest, ALinkToItsOwnRoutingParameterSendsNothing) {
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  TMetaDeviceLink& link = static_cast<TMetaDevice*>(meta.Document())->Link(0);
  const int own = OwnParameterIndex(meta, link.Parameter());
  ASSERT_GE(own, 0);
  // The meta device was appended behind two spies, so device 2 of its own chain is the device
  // itself.
  Aim(meta, -1.0f, 2.0f, static_cast<float>(own));
  // The target does resolve; the value is therefore stopped when it is sent, not because the
  // lookup failed.
  ASSERT_EQ(meta.FindTargetDevice(0), &meta);
  Send(meta, 0.9f);
  // Had the value gone through, the link would now point at another parameter.
  EXPECT_FLOAT_EQ(link.Parameter().AudioValue().Value(), static_cast<float>(own));
  // Its range is no routing parameter: that one moves.
  const int minimum = OwnParameterIndex(meta, link.Min());
  Aim(meta, -1.0f, 2.0f, static_cast<float>(minimum));
  Send(meta, 0.5f);
  // Only the move away from 0 is checked, not the value that the link's range makes of 0.5.
  EXPECT_NE(link.Min().AudioValue().Value(), 0.0f);
}

TEST_F(MetaDspDeviceTest, ASignalFollowerSendsNothingBackwards) {
  // Position 1 gives the order spy, follower, spy, so the own chain has one device before the
  // follower and one after it.
  TMetaTestDspDevice& follower = AddMeta(Chain(2), true, 1);
  struct TFollowCase {
    float mTrack;
    float mDevice;
    bool mReached;
  };
  // The follower is on track 2. Track 1 and device 0 of the own chain come before it and are
  // refused; track 3 and device 2 of the own chain come after it and are reached. The last case
  // names the own track by number instead of -1, with the same refusal.
  const TFollowCase cases[] = {{1.0f, 0.0f, false}, {3.0f, 0.0f, true}, {-1.0f, 0.0f, false}, {-1.0f, 2.0f, true},
                               {2.0f, 0.0f, false}};
  for (const TFollowCase& followCase : cases) {
    SCOPED_TRACE(followCase.mTrack);
    Aim(follower, followCase.mTrack, followCase.mDevice, 1.0f);
    EXPECT_EQ(follower.FindTargetDevice(0) != nullptr, followCase.mReached);
  }
  // Only a follower collects its targets' tracks by itself.
  Aim(follower, 3.0f, 0.0f, 1.0f);
  std::pmr::vector<TDspDevice*> devices;
  std::pmr::vector<int32_t> tracks;
  follower.CollectAffectedTracks(devices, tracks);
  EXPECT_EQ(std::vector<int32_t>(tracks.begin(), tracks.end()), (std::vector<int32_t>{3}));
  // Aimed exactly like the follower, so only the document's flag can make the difference.
  TMetaTestDspDevice& plain = AddMeta(Chain(2));
  Aim(plain, 3.0f, 0.0f, 1.0f);
  std::pmr::vector<TDspDevice*> none;
  std::pmr::vector<int32_t> noTracks;
  plain.CollectAffectedTracks(none, noTracks);
  EXPECT_TRUE(noTracks.empty());
}

TEST_F(MetaDspDeviceTest, NothingGoesOutWhileALinkIsRemappedOrTheDeviceIsOff) {
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  Aim(meta, 3.0f, 0.0f, 1.0f);
  TMetaDeviceLink& link = static_cast<TMetaDevice*>(meta.Document())->Link(0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The two notifications bracket a remapping; between them the link must not send. Each stands
    // in its own role scope, because Send takes the role itself.
    link.RemapObservable().Notify(TObservable::kWillChange);
  }
  Send(meta, 0.1f);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(3), 0)), 0.5f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    link.RemapObservable().Notify(TObservable::kDidChange);
  }
  Send(meta, 0.1f);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(3), 0)), 0.1f);

  // The 0.7 must be dropped, which leaves the 0.1 of the last send in place.
  SetValue(*meta.Document()->IsActiveParameter(), 0.0f);
  Send(meta, 0.7f);
  EXPECT_FLOAT_EQ(Amount(Spy(Chain(3), 0)), 0.1f);

  // Inside a switched-off container.
  TSubChainDspDevice& container = AddSubChain(1, 2);
  TMetaTestDspDevice& inner = AddMeta(*container.Chain(0));
  // Inside the container, track 1 means its second inner chain. The inner device itself stays
  // switched on, so only the container's switch can stop the value.
  Aim(inner, 1.0f, 0.0f, 1.0f);
  SetValue(*container.Document()->IsActiveParameter(), 0.0f);
  Send(inner, 0.3f);
  EXPECT_FLOAT_EQ(Amount(Spy(*container.Chain(1), 0)), 0.5f);
  SetValue(*container.Document()->IsActiveParameter(), 1.0f);
  Send(inner, 0.3f);
  EXPECT_FLOAT_EQ(Amount(Spy(*container.Chain(1), 0)), 0.3f);
}

TEST_F(MetaDspDeviceTest, DuringTheChainsProcessingValuesWaitForTheTargetsLatency) {
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  Aim(meta, 3.0f, 0.0f, 1.0f);
  TSpyDspDevice& target = Spy(Chain(3), 0);
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  struct TLatencyCase {
    int mLatency;
    int mWait;
  };
  // A latency of 40 makes the value wait 32 samples, one of 10 does not make it wait: the wait is
  // the latency rounded down to a coarser step.
  for (const TLatencyCase latencyCase : {TLatencyCase{40, 32}, TLatencyCase{10, 0}}) {
    SCOPED_TRACE(latencyCase.mLatency);
    const TScopedThreadRole audio(kThreadRoleAudio);
    target.SetLatencyOffset(latencyCase.mLatency);
    engine.mSamplesDoneInBlock = -1;
    // Gives 0.4 and then 0.1, so a value left over from the first case cannot satisfy the second.
    const float value = latencyCase.mLatency / 100.0f;
    meta.SendValue(value, 0, 0);
    engine.mSamplesDoneInBlock = 0;
    if (latencyCase.mWait == 0) {
      EXPECT_FLOAT_EQ(Amount(target), value);
      EXPECT_FALSE(target.HasPendingCommands());
      continue;
    }
    EXPECT_NE(Amount(target), value);
    // The scheduler reaches the command after the wait and runs it there.
    EXPECT_EQ(target.CommandScheduler().Advance(64), latencyCase.mWait);
    EXPECT_NE(Amount(target), value);
    // The first call stopped after 32 of its 64 samples with the command still pending. The
    // remaining 32 begin right at the command, and now it runs.
    target.CommandScheduler().Advance(64 - latencyCase.mWait);
    EXPECT_FLOAT_EQ(Amount(target), value);
  }
}

TEST_F(MetaDspDeviceTest, TheMastersTempoChangesOnlyThroughTheEngine) {
  TPtr<TMasterTrackMixerDevice> masterDocument(new TMasterTrackMixerDevice());
  TPlayerDspDeviceChain& master = Chain(4);
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // At index 0 the mixer pushes the spies to 1 and 2, which makes it device 0 of track 4 for the
    // aim below.
    master.InsertDevice(new TPlayerMasterTrackMixerDspDevice(masterDocument.Get()), 0);
  }
  TDspDevice& mixer = *master.Device(0);
  int bpm = -1;
  for (int index = 0; index < mixer.ParameterCount(); ++index) {
    if (mixer.Parameter(index) == &masterDocument->BpmAutomator()) {
      bpm = index;
    }
  }
  ASSERT_GE(bpm, 0);
  Aim(meta, 4.0f, 0.0f, static_cast<float>(bpm));
  const float before = masterDocument->BpmAutomator().AudioValue().Value();
  Send(meta, 0.75f);
  // Right after the send the tempo must still be the old one.
  EXPECT_FLOAT_EQ(masterDocument->BpmAutomator().AudioValue().Value(), before);
  // The engine's next line start applies it.
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 256);
  SetPairs(*TPlayerEngine::Instance(), 0, 1);
  // 200 blocks of 256 frames are 51,200 samples, which leaves room for a line to start.
  for (int block = 0; block < 200; ++block) {
    ProcessBlock(*TPlayerEngine::Instance(), none, outputs, 256, nullptr);
  }
  EXPECT_NE(masterDocument->BpmAutomator().AudioValue().Value(), before);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The mixer is built on a document local to this test, so it must leave the chain before that
    // document goes, earlier than TearDown would remove it.
    master.RemoveDevice(0);
  }
}

TEST_F(MetaDspDeviceTest, SendingAllocatesNothing) {
  TMetaTestDspDevice& meta = AddMeta(Chain(1));
  Aim(meta, 3.0f, 0.0f, 1.0f);
  TSpyDspDevice& target = Spy(Chain(3), 0);
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    target.SetLatencyOffset(48);
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int index = 0; index < 50; ++index) {
      // Each round sends twice: once outside the chains' processing, where the value is applied
      // directly, and once inside it, where it is queued for the target's latency.
      meta.SendValue(index / 50.0f, 0, 0);
      engine.mSamplesDoneInBlock = -1;
      meta.SendValue(index / 50.0f, 0, 0);
      engine.mSamplesDoneInBlock = 0;
      target.CommandScheduler().Advance(64);
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
