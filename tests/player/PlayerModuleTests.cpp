#include "base/memory/PreallocatedMemoryPool.h"
#include "player/MotivixLibrary.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

using PlayerModuleTest = PlayerEngineTest;

namespace {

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
  const std::pair<std::size_t, bool> cases[] = {{0, false}, {65536, false}, {65537, true}, {1u << 20, true}};
  for (const auto& [held, logged] : cases) {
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
  void* held = pool->Allocate(100000);
  ASSERT_NE(held, nullptr);
  const std::size_t used = pool->Used();
  const TLogRecorder log;

  FinalizePlayerModule();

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
