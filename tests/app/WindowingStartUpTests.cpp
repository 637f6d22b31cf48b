#include "app/services/WindowingStartUp.h"

#include "app/application/ApplicationEventQueue.h"
#include "app/application/ApplicationPreferences.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

using WindowingStartUpTest = AppFrameworkTest;

TEST_F(WindowingStartUpTest, EveryInstanceGetsItsOwnPreferencesAndQueue) {
  StartWindowing();
  TGraphPortPrefs* const prefs = TGraphPortPrefs::Instance();
  TApplicationEventQueue* const queue = TApplicationEventQueue::Instance();
  ASSERT_NE(prefs, nullptr);
  ASSERT_NE(queue, nullptr);
  TBitmapCache* const bitmaps = TBitmapCache::Instance();
  ASSERT_NE(bitmaps, nullptr);
  EXPECT_EQ(prefs->ReferenceCount(), 1) << "the slot's reference";

  const int32_t second = CreateGlobalStorage();
  {
    const TGlobalStorageScope secondInstance(second);
    EXPECT_NE(TGraphPortPrefs::Instance(), nullptr);
    EXPECT_NE(TGraphPortPrefs::Instance(), prefs);
    EXPECT_NE(TApplicationEventQueue::Instance(), nullptr);
    EXPECT_NE(TApplicationEventQueue::Instance(), queue);
    EXPECT_NE(TBitmapCache::Instance(), nullptr);
    EXPECT_NE(TBitmapCache::Instance(), bitmaps);
  }
  DestroyGlobalStorage(second);
  EXPECT_EQ(TGraphPortPrefs::Instance(), prefs);
}

TEST_F(WindowingStartUpTest, TheShutDownEmptiesTheSlotsAndSkipsEmptyOnes) {
  StartWindowing();
  TSingleton<TApplicationPreferences>::CreateInstance();
  TPtr<TGraphPortPrefs> stillHeld(TGraphPortPrefs::Instance());

  ShutDownWindowingAndGraphics();
  EXPECT_EQ(TGraphPortPrefs::Instance(), nullptr);
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
  EXPECT_EQ(TApplicationEventQueue::Instance(), nullptr);
  EXPECT_EQ(TBitmapCache::Instance(), nullptr);
  EXPECT_EQ(stillHeld->ReferenceCount(), 1) << "the slot and the preferences let it go";
  EXPECT_EQ(stillHeld->Parent(), nullptr);

  ShutDownWindowingAndGraphics();
  StartWindowing();
  EXPECT_NE(TGraphPortPrefs::Instance(), stillHeld.Get());
}

}  // namespace
