/*
 * Checks the life of the player module's singletons, from start-up to FinalizePlayerModule, along
 * with the pattern library that finalising reports on and unloads. The fixture's tests start with
 * the singletons in place and compare the recorded log entry by entry, so wording and order both
 * count. The device factory test runs without the fixture: it makes its own factory, reads it
 * through two global storages and destroys it at the end.
 */
#include "base/globals/GlobalStorage.h"
#include "base/memory/PreallocatedMemoryPool.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/MotivixLibrary.h"
#include "player/chains/MixerDspDeviceCreators.h"
#include "player/chains/PlayerMasterTrackMixerDspDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using PlayerModuleTest = PlayerEngineTest;

namespace {

// Log entries hold UTF-16 text, while the byte counts are put together as narrow strings.
std::u16string ModuleTestText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8).Chars(); }

}  // namespace

TEST_F(PlayerModuleTest, TheStartUpMakesEverySingletonInItsSlot) {
  EXPECT_NE(TPlayerPrefs::Instance(), nullptr);
  EXPECT_NE(TPlayerDspDeviceFactory::Instance(), nullptr);
  EXPECT_NE(TNoteOnOffInputHandler::Instance(), nullptr);
  EXPECT_NE(TMidiSyncAgent::Instance(), nullptr);
  EXPECT_NE(TJackTransport::Instance(), nullptr);
  EXPECT_EQ(TMidiSyncAgent::Instance()->Role(), kThreadRoleMidi);
  EXPECT_EQ(TJackTransport::Instance()->Role(), kThreadRoleGui);
}

TEST_F(PlayerModuleTest, FinalisingWithoutThePatternLibraryReleasesTheSingletonsThatExist) {
  ASSERT_FALSE(IsMotivixLibraryLoaded());
  // One singleton is taken away beforehand, so finalising has to cope with a slot that is already
  // empty.
  TNoteOnOffInputHandler::DestroyInstance();
  const TLogRecorder log;

  FinalizePlayerModule();

  EXPECT_EQ(TPlayerPrefs::Instance(), nullptr);
  EXPECT_EQ(TPlayerDspDeviceFactory::Instance(), nullptr);
  EXPECT_EQ(TNoteOnOffInputHandler::Instance(), nullptr);
  EXPECT_EQ(TMidiSyncAgent::Instance(), nullptr);
  EXPECT_EQ(TJackTransport::Instance(), nullptr);
  EXPECT_TRUE(log.Recorded().empty());
}

TEST_F(PlayerModuleTest, OnlyMoreThan65536HeldBytesAreALeak) {
  // The limit itself is still allowed: 65536 logs nothing, 65537 is the first count that does.
  const std::pair<std::size_t, bool> cases[] = {{0, false}, {65536, false}, {65537, true}, {1u << 20, true}};
  for (const auto& [held, logged] : cases) {
    // A new recorder for each case keeps an earlier case's entry out of the comparison.
    const TLogRecorder log;
    ReportMotivixLeak(held);
    if (logged) {
      const TLogRecorder::TEntries expected = {
          {u"Player", ModuleTestText("Leaked motivix memory: " + std::to_string(held) + " bytes")}};
      EXPECT_EQ(log.Recorded(), expected);
    } else {
      EXPECT_TRUE(log.Recorded().empty()) << held;
    }
  }
}

TEST_F(PlayerModuleTest, FinalisingReportsWhatTheLibraryHoldsThenFinalisesAndUnloadsIt) {
  ASSERT_TRUE(LoadMotivixLibrary());
  TPreallocatedMemoryPool* pool = MotivixMemoryPool();
  ASSERT_NE(pool, nullptr);
  // Held on purpose and not given back. 100000 is above the 65536 limit, so the report must
  // appear.
  void* held = pool->Allocate(100000);
  ASSERT_NE(held, nullptr);
  // Read before finalising, since the pool is gone afterwards. The message names the pool's own
  // count, which need not be exactly the 100000 asked for.
  const std::size_t used = pool->Used();
  const TLogRecorder log;

  FinalizePlayerModule();

  // The report has to come first, while the pool can still be asked; unloading takes the pool away
  // with the library.
  const TLogRecorder::TEntries expected = {
      {u"Player", ModuleTestText("Leaked motivix memory: " + std::to_string(used) + " bytes")},
      {u"Player", u"Finalizing motivix..."},
      {u"Player", u"Unloading motivix library..."},
  };
  EXPECT_EQ(log.Recorded(), expected);
  EXPECT_FALSE(IsMotivixLibraryLoaded());
  EXPECT_EQ(MotivixMemoryPool(), nullptr);
  EXPECT_EQ(TPlayerPrefs::Instance(), nullptr);
}

// The device factory knows the mixers and the plug-in devices from its making, in this instance
// and in every later one: the views' factories register no audio devices.
TEST(PlayerModuleDeviceFactoryTest, EveryInstancesFactoryMakesTheMixersOfTheirExactKindAndThePluginDevices) {
  // Asks for the instance at each call, so the same lambda lists the factory of whichever storage
  // is current.
  const auto creatorNames = [] {
    std::vector<std::string> names;
    for (const TDspDeviceCreatorEntry& entry : TPlayerDspDeviceFactory::Instance()->CreatorEntries()) {
      names.push_back(entry.mClassName.ToStdString(TString::kEncodingUtf8));
    }
    return names;
  };
  const std::vector<std::string> expected = {"TTrackMixerDevice",     "TGroupTrackMixerDevice",
                                             "TMasterTrackMixerDevice", "TSendTrackMixerDevice",
                                             "TSampleMixerDevice",    "TAudioPluginDevice"};
  ASSERT_EQ(TPlayerDspDeviceFactory::Instance(), nullptr);
  CreatePlayerDspDeviceFactory();
  EXPECT_EQ(creatorNames(), expected);
  // The creation function is not called again for this storage; its factory has to be there
  // already. The scope closes before the storage is destroyed, so the current storage is never the
  // one going away.
  const int32_t later = CreateGlobalStorage();
  {
    const TGlobalStorageScope scope(later);
    ASSERT_NE(TPlayerDspDeviceFactory::Instance(), nullptr);
    EXPECT_EQ(creatorNames(), expected);
  }
  DestroyGlobalStorage(later);

  const TPtr<TFilterDevice> trackMixer(new TTrackMixerDevice());
  const TPtr<TFilterDevice> masterMixer(new TMasterTrackMixerDevice());
  const TPtr<TFilterDevice> unloaded(
      new TAudioPluginDevice(TAudioPlugin::kVST, TString(u"Gone"), TString(u"VST: Gone"), TString(u"Gone"), false));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerDspDeviceFactory& factory = *TPlayerDspDeviceFactory::Instance();
    const TPtr<TDspDevice> track = factory.CreateDevice(trackMixer.Get(), 0);
    // typeid demands the exact class, where a dynamic_cast would also accept a derived one.
    EXPECT_EQ(typeid(*track), typeid(TPlayerTrackMixerDspDevice));
    // A master mixer is a track mixer, but only its own creator makes it.
    EXPECT_EQ(TPtr<TDspDevice>(CreateTrackMixerDspDevice(masterMixer.Get(), 0)).Get(), nullptr);
    EXPECT_EQ(TPtr<TDspDevice>(CreateSampleMixerDspDevice(trackMixer.Get(), 0)).Get(), nullptr);
    const TPtr<TDspDevice> master = factory.CreateDevice(masterMixer.Get(), 0);
    EXPECT_EQ(typeid(*master), typeid(TPlayerMasterTrackMixerDspDevice));
    // The plug-in was never loaded, so the factory answers with a placeholder and not with null.
    EXPECT_NE(dynamic_cast<TAudioPluginPlaceholderDspDevice*>(factory.CreateDevice(unloaded.Get(), 0).Get()), nullptr);
  }
  // No fixture cleans up here, and the assertion at the start relies on an empty slot.
  TPlayerDspDeviceFactory::DestroyInstance();
}
