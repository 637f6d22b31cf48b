/*
 * Checks that a player device chain mirrors the device list of its document container and runs,
 * moves and configures its devices correctly. Build makes the first devices through the factory;
 * later edits of the container reach the chain only when the roles are pumped, so the tests pump
 * before they look. Spy devices double the signal and record process calls, resets and
 * attachments, which makes order and activity visible. Most direct calls on a chain are made under
 * the audio role.
 */
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/LineInDevice.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/chains/PlayerGroupTrackMixerDspDevice.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerSampleMixerDspDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/devices/CurrentAudioSettings.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kChainTestFrames = 128;

// A device chain document; with a mixer its first device is the fixed mixer.
class TChainTestContainer : public TFilterDeviceContainer {
public:
  explicit TChainTestContainer(bool hasMixer) : mHasMixer(hasMixer) { InitTypeName(); }
  bool HasMixerDevice() const override { return mHasMixer; }
  // The cast also accepts classes derived from TTrackMixerDevice, and a null device answers false.
  bool IsMixerDeviceType(const TFilterDevice* device) const override {
    return dynamic_cast<const TTrackMixerDevice*>(device) != nullptr;
  }

private:
  bool mHasMixer;
};

class PlayerDspDeviceChainTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // Registered under the spy document's class name before any chain is built, because Build has
    // to find a creator for each spy document.
    TPlayerDspDeviceFactory::Instance()->RegisterCreators({{TString(u"TSpyDspDocument"), &CreateSpyDspDevice}});
  }

  // A chain over a container of `spies` spy documents, built on the Audio role.
  TPtr<TPlayerDspDeviceChain> MakeSpyChain(TChainTestContainer& container, int spies) {
    // Inserting at the current count appends, so chain index and order of insertion agree.
    for (int i = 0; i < spies; ++i) {
      container.Devices().InsertNode(new TSpyDspDocument(), container.DeviceCount());
    }
    // Drains the insertions while no chain is there to hear of them, so that Build starts from a
    // settled list.
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, &container));
    chain->Build();
    return chain;
  }

  // The cast is unchecked: the index has to name a device made from a spy document, not a fixed
  // mixer.
  static TSpyDspDevice& Spy(TPlayerDspDeviceChain& chain, int index) {
    return *static_cast<TSpyDspDevice*>(chain.Device(index));
  }
};

TEST_F(PlayerDspDeviceChainTest, ASilentChainOfSleepingDevicesRunsNoneAndAnswersFalse) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> chain = MakeSpyChain(*container, 3);
  ASSERT_EQ(chain->DeviceCount(), 3);
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock block(kChainTestFrames);
  // No signal comes in and no device is awake, so the chain has nothing to run and reports no
  // output.
  EXPECT_FALSE(chain->Process(false, block.mLeft.data(), block.mRight.data(), kChainTestFrames));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Spy(*chain, i).mProcessCalls, 0);
  }
  // Signal runs all three in order: each doubles the buffer.
  EXPECT_TRUE(chain->Process(true, block.mLeft.data(), block.mRight.data(), kChainTestFrames));
  // The silent call left the buffer alone, so its first sample was still 1 and three doublings
  // give 1 * 2 * 2 * 2 = 8.
  EXPECT_EQ(block.mLeft[0], 8.0f);
  EXPECT_TRUE(Spy(*chain, 2).IsAwake());
  // The audio role is declared after the chain and would end before it. Releasing the chain here
  // does so while the role is still held.
  chain = nullptr;
}

TEST_F(PlayerDspDeviceChainTest, TheChainFollowsTheDocumentsDeviceList) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> chain = MakeSpyChain(*container, 2);
  // The addresses serve as identities: finding them again after an edit shows that the chain moved
  // the existing devices and did not make new ones.
  TSpyDspDevice* first = &Spy(*chain, 0);
  TSpyDspDevice* second = &Spy(*chain, 1);
  TPtr<TSpyDspDocument> inserted(new TSpyDspDocument());
  // Position 1 lies between the two, so the order becomes first, inserted, second.
  container->Devices().InsertNode(inserted.Get(), 1);
  PumpUntilIdle();
  ASSERT_EQ(chain->DeviceCount(), 3);
  EXPECT_EQ(chain->Device(1)->Document(), inserted.Get());
  EXPECT_EQ(chain->Device(1)->ParentChain(), chain.Get());
  EXPECT_EQ(chain->Device(2), second);

  // Exchanges the ends and leaves the middle alone: second, inserted, first.
  container->Devices().SwapElements(0, 2);
  PumpUntilIdle();
  EXPECT_EQ(chain->Device(0), second);
  EXPECT_EQ(chain->Device(2), first);

  // Drops the second device from the front, which leaves inserted, first. The old address of the
  // removed device is not used after this.
  container->Devices().RemoveAt(0);
  PumpUntilIdle();
  ASSERT_EQ(chain->DeviceCount(), 2);
  EXPECT_EQ(chain->Device(1), first);
  chain = nullptr;
}

TEST_F(PlayerDspDeviceChainTest, AMoveBetweenChainsDetachesBeforeItAttaches) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> source = MakeSpyChain(*container, 1);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // This chain has no container, so its devices come and go only through InsertDevice and
  // RemoveDevice.
  TPtr<TPlayerDspDeviceChain> target(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, nullptr));
  // Holds the device across the move and the removal, so it can still be examined when no chain
  // has it.
  TPtr<TDspDevice> device(source->Device(0));
  EXPECT_EQ(Spy(*source, 0).mChainLog, (std::vector<std::string>{"attached"}));
  // The test never removes the device from the source chain; the insertion alone has to cause the
  // detachment. The log would show two attachments in a row if the order were wrong.
  target->InsertDevice(device.Get(), 0);
  EXPECT_EQ(static_cast<TSpyDspDevice&>(*device).mChainLog,
            (std::vector<std::string>{"attached", "detached", "attached"}));
  EXPECT_EQ(device->ParentChain(), target.Get());
  target->RemoveDevice(0);
  EXPECT_EQ(device->ParentChain(), nullptr);
  EXPECT_EQ(static_cast<TSpyDspDevice&>(*device).mChainLog.back(), "detached");
  device = nullptr;
  source = nullptr;
  target = nullptr;
}

// Each mixer document class gets its own mixer device at index 0 of a fixed-mixer chain.
TEST_F(PlayerDspDeviceChainTest, TheFixedMixerIsMadeByTheDocumentsClass) {
  struct TMixerCase {
    const char* mName;
    // A function rather than a document, so that each case gets a fresh one for its own container.
    std::function<TFilterDevice*()> mMakeDocument;
    // A reference is enough here, since the objects typeid yields live until the program ends.
    const std::type_info& mDevice;
  };
  const TMixerCase cases[] = {
      {"master", [] { return new TMasterTrackMixerDevice(); }, typeid(TPlayerMasterTrackMixerDspDevice)},
      {"group", [] { return new TGroupTrackMixerDevice(); }, typeid(TPlayerGroupTrackMixerDspDevice)},
      {"send", [] { return new TSendTrackMixerDevice(); }, typeid(TPlayerSendTrackMixerDspDevice)},
      {"track", [] { return new TTrackMixerDevice(); }, typeid(TPlayerTrackMixerDspDevice)},
      {"sample mixer", [] { return new TSampleMixerDevice(); }, typeid(TPlayerSampleMixerDspDevice)},
  };
  for (const TMixerCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TPtr<TChainTestContainer> container(new TChainTestContainer(true));
    container->Devices().InsertNode(c.mMakeDocument(), 0);
    container->Devices().InsertNode(new TSpyDspDocument(), 1);
    TPtr<TPlayerDspDeviceChain> chain;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      chain = new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, nullptr, container.Get());
      chain->Build();
    }
    ASSERT_EQ(chain->DeviceCount(), 2);
    // For a reference to a polymorphic class typeid gives the class of the object itself. The
    // comparison is therefore exact: a plain track mixer device would not pass for the master's.
    const TDspDevice& first = *chain->Device(0);
    const TDspDevice& second = *chain->Device(1);
    EXPECT_EQ(typeid(first), c.mDevice);
    EXPECT_EQ(typeid(second), typeid(TSpyDspDevice));
    // The chain goes first and the remaining commands are pumped, before the container dies with
    // this round of the loop.
    chain = nullptr;
    PumpUntilIdle();
  }
}

TEST_F(PlayerDspDeviceChainTest, TheFactoryMatchesTheStoredClassNameThenAsksTheFallbacks) {
  TPlayerDspDeviceFactory& factory = *TPlayerDspDeviceFactory::Instance();
  TPtr<TSpyDspDocument> spy(new TSpyDspDocument());
  // The player module's factory knows the mixers and plug-ins, not the native devices.
  TPtr<TLineInDevice> unknown(new TLineInDevice());
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_NE(factory.CreateDevice(spy.Get(), 0), nullptr);
  // Has to be checked before the fallbacks below are registered, since the second of them makes a
  // device for whatever document it is asked about.
  EXPECT_EQ(factory.CreateDevice(unknown.Get(), 0), nullptr);
  EXPECT_EQ(factory.CreateDevice(nullptr, 0), nullptr);

  // Static, so that the lambda can write to it without a capture. The variable also outlives the
  // test, and nothing here takes the creator out of the factory again.
  static int seenFlag = -1;
  // Returning null declines the document. The factory then asks the next fallback and answers null
  // itself when none is left.
  factory.RegisterFallbackCreator([](TFilterDevice*, int flag) -> TDspDevice* {
    seenFlag = flag;
    return nullptr;
  });
  EXPECT_EQ(factory.CreateDevice(unknown.Get(), 1), nullptr);
  EXPECT_EQ(seenFlag, 1);
  factory.RegisterFallbackCreator([](TFilterDevice* document, int) -> TDspDevice* {
    return new TSpyDspDevice(document, TDspDevice::kNeverSleep);
  });
  // The first fallback is still registered and declines again, so this device comes from the
  // second one. Its sleep mode, read back below, is the one that lambda passed.
  const TPtr<TDspDevice> fallback = factory.CreateDevice(unknown.Get(), 0);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->SleepMode(), TDspDevice::kNeverSleep);
}

TEST_F(PlayerDspDeviceChainTest, BroadcastsReachEveryDeviceAndOuterChainsAreFound) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> chain = MakeSpyChain(*container, 2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock block(kChainTestFrames);
  // Wakes the devices with a signal first; otherwise finding them asleep after StopProcessing
  // would prove nothing.
  chain->Process(true, block.mLeft.data(), block.mRight.data(), kChainTestFrames);
  chain->StopProcessing();
  EXPECT_FALSE(Spy(*chain, 0).IsAwake());
  EXPECT_EQ(Spy(*chain, 1).mResets, 1);
  chain->SetMaxBlockSize(512);
  EXPECT_EQ(Spy(*chain, 1).MaxBlockSize(), 512);
  chain->SetSampleRate(96000);
  EXPECT_EQ(Spy(*chain, 0).SampleRate(), 96000);
  EXPECT_TRUE(chain->SupportsMultiProcessing());

  // An inner chain of the first device finds the outer chain's (absent) owners.
  TPtr<TPlayerDspDeviceChain> inner(new TPlayerDspDeviceChain(nullptr, nullptr, nullptr, chain->Device(0), nullptr));
  // The search climbs from the inner chain through its owning device to the outer chain. That one
  // was built with null owners, so both searches end in null.
  EXPECT_EQ(inner->FindTrack(), nullptr);
  EXPECT_EQ(inner->FindInstrument(), nullptr);
  // Auto-suspend changes re-select the activity tests: the device now runs without signal.
  Spy(*chain, 0).SetAutoSuspend(false);
  // The run with signal above has already been counted, so the check is for one call more and not
  // for a fixed number.
  const int before = Spy(*chain, 0).mProcessCalls;
  chain->Process(false, block.mLeft.data(), block.mRight.data(), kChainTestFrames);
  EXPECT_EQ(Spy(*chain, 0).mProcessCalls, before + 1);
  inner = nullptr;
  chain = nullptr;
}

TEST_F(PlayerDspDeviceChainTest, ProcessingAChainAllocatesNothing) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> chain = MakeSpyChain(*container, 4);
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock block(kChainTestFrames);
  // Taken after the chain and the block buffers exist, so their own allocations are not counted.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int i = 0; i < 16; ++i) {
      // Rounds 0, 3, 6, 9, 12 and 15 are silent and the other ten carry signal, so the loop covers
      // both the active and the silent path, and the change between them.
      chain->Process(i % 3 != 0, block.mLeft.data(), block.mRight.data(), kChainTestFrames);
      chain->ProcessBypassed(true, block.mLeft.data(), block.mRight.data(), kChainTestFrames);
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  chain = nullptr;
}

// An inserted device reaches the Audio role made, sized and watched, with room in the chain's
// lists; the Audio role's drain of the edits links and unlinks devices without allocating or
// waiting for a lock (a removed device's observers are detached on the GUI role).
TEST_F(PlayerDspDeviceChainTest, TheAudioRoleLinksAndUnlinksDevicesWithoutAllocatingOrLocking) {
  TPtr<TChainTestContainer> container(new TChainTestContainer(false));
  TPtr<TPlayerDspDeviceChain> chain = MakeSpyChain(*container, 2);
  // Keeps the removed document alive until a later edit inserts the same one again.
  TPtr<TFilterDevice> removed;
  // 70 devices cross the smallest list's room, so one insertion brings grown storage.
  const std::vector<TStructuralEdit> edits = {
      {"insert at the front", [&] { container->Devices().InsertNode(new TSpyDspDocument(), 0); }, 3},
      {"insert past the room",
       [&] {
         for (int n = 0; n < 70; ++n) {
           container->Devices().InsertNode(new TSpyDspDocument(), 1);
         }
       },
       73},
      {"remove",
       [&] {
         removed = container->GetDevice(2);
         container->Devices().RemoveAt(2);
       },
       72},
      {"insert the removed device again", [&] { container->Devices().InsertNode(removed.Get(), 2); }, 73},
      {"swap", [&] { container->Devices().SwapElements(0, 72); }, 73},
      {"remove all but one",
       [&] {
         while (container->DeviceCount() > 1) {
           container->Devices().RemoveAt(0);
         }
       },
       1},
  };
  for (const TStructuralEdit& edit : edits) {
    SCOPED_TRACE(edit.mName);
    edit.mRun();
    // Has to come before PumpUntilIdle, which would drain the same edits without counting. A
    // default TAudioRoleCost stands for no allocation and no wait for a lock.
    EXPECT_EQ(PumpAudioRoleCountingCost(), TAudioRoleCost{});
    PumpUntilIdle();
    ASSERT_EQ(chain->DeviceCount(), edit.mCount);
    // Compares each position with the document, so a device linked at the wrong index fails even
    // when the count is right.
    for (int index = 0; index < chain->DeviceCount(); ++index) {
      EXPECT_EQ(chain->Device(index)->Document(), container->GetDevice(index));
      EXPECT_EQ(chain->Device(index)->ParentChain(), chain.Get());
    }
  }
  // The survivor is the device from the first edit: inserted at the front, swapped from 0 to 72,
  // then left over as the others were removed from the front. It was never part of Build, so its
  // block size was set on the way into the chain.
  EXPECT_EQ(chain->Device(0)->MaxBlockSize(), CurrentBlockSize());
  removed = nullptr;
  chain = nullptr;
}

}  // namespace
