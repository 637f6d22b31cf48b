// A singleton of the player layer takes its slot from the player's own range: base knows
// nothing of it, and its slot is the same in every program and every instance.

#include "base/globals/GlobalStorage.h"
#include "base/globals/GlobalStorageSlots.h"
#include "base/globals/Singleton.h"

#include <gtest/gtest.h>

namespace {

// What a player header lists: two slots at the end of the player's range (the player's own
// objects take the first ones).
enum ETestPlayerGlobalStorageSlot : int {
  kGlobalStorageSlotTestPlayerPrefs = GlobalStorageSlot(kGlobalStorageLayerPlayer, 22),
  kGlobalStorageSlotTestPlayerMeter = GlobalStorageSlot(kGlobalStorageLayerPlayer, 23),
};

class TTestPlayerPrefs : public TSingleton<TTestPlayerPrefs> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotTestPlayerPrefs;
  int mVolume = 7;
};

TEST(LayerSingletonSlotsTest, EachLayersRangeStartsAtItsFixedSlot) {
  struct TRangeCase {
    EGlobalStorageLayer mLayer;
    int mFirst;
  };
  const TRangeCase cases[] = {
      {kGlobalStorageLayerBase, 0},        {kGlobalStorageLayerDocument, 16},  {kGlobalStorageLayerFormats, 24},
      {kGlobalStorageLayerModel, 32},      {kGlobalStorageLayerDsp, 56},       {kGlobalStorageLayerPlayer, 64},
      {kGlobalStorageLayerDevices, 88},    {kGlobalStorageLayerHosting, 104},  {kGlobalStorageLayerAudioIo, 120},
      {kGlobalStorageLayerScripting, 128}, {kGlobalStorageLayerApp, 136},      {kGlobalStorageLayerGui, 152},
      {kGlobalStorageLayerViews, 176},     {kGlobalStorageLayerShell, 256},    {kGlobalStorageLayerCount, 272},
  };
  for (const TRangeCase& c : cases) {
    EXPECT_EQ(FirstGlobalStorageSlotOf(c.mLayer), c.mFirst) << c.mLayer;
  }
  // The system base's own objects keep their numbers.
  EXPECT_EQ(kGlobalStorageSlotThreadManager, 0);
  EXPECT_EQ(kGlobalStorageSlotCommandPoolGlobals, 3);
  EXPECT_EQ(kGlobalStorageSlotTestPlayerPrefs, 86);
  EXPECT_EQ(kGlobalStorageSlotTestPlayerMeter, 87);
  // Slots handed out at run time come after every range.
  EXPECT_GE(ReserveGlobalStorageSlot(), kFirstReservableGlobalStorageSlot);
}

TEST(LayerSingletonSlotsTest, APlayerSingletonLivesInItsSlotInEveryInstance) {
  TTestPlayerPrefs* prefs = TTestPlayerPrefs::CreateInstance();
  prefs->OnCreated();
  EXPECT_EQ(GetGlobalStorageSlot(86), static_cast<TSingleton<TTestPlayerPrefs>*>(prefs));
  // A later instance gets its own, built into the same slot while its storage is made.
  const int32_t instance = CreateGlobalStorage();
  {
    const TGlobalStorageScope scope(instance);
    TTestPlayerPrefs* own = TTestPlayerPrefs::Instance();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, prefs);
    EXPECT_EQ(GetGlobalStorageSlot(86), static_cast<TSingleton<TTestPlayerPrefs>*>(own));
    EXPECT_EQ(own->mVolume, 7);
  }
  DestroyGlobalStorage(instance);
  TTestPlayerPrefs::DestroyInstance();
  EXPECT_EQ(TTestPlayerPrefs::Instance(), nullptr);
  ClearGlobalStorageRegistrations();
}

}  // namespace
