/*
 * Paints skin textures onto surfaces without a display and checks both the pixels and the cache of
 * prepared strips behind them. A fill looks for a strip of the needed pixel length and tint, makes
 * it from the picture if there is none, and then tiles or copies it into the area. A hand-moved
 * clock decides how old the entries are, and a strength value shared by the panels decides how far
 * the tint covers the picture. Changing the colour or the strength, or losing the surfaces, makes
 * strips obsolete, at once or at the next fill.
 */
#include "app/platform/x11/SurfaceImpl.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/textures/Texture.h"
#include "base/text/ReadableException.h"
#include "base/text/Placeholders.h"
#include "base/system/Clock.h"
#include "document/ObservableValue.h"

#include "tests/app/SkinTestSupport.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A stopwatch clock that moves only when the test says so: counts are milliseconds.
int64_t sTextureClockMs = 0;
// 1000 counts per second make one count a millisecond, so adding 300 to the counter ages every
// cache entry by 300 ms.
bool TextureClockFrequency(int64_t* frequency) {
  *frequency = 1000;
  return true;
}
int64_t TextureClockCounter() { return sTextureClockMs; }
uint32_t TextureClockTicks() { return uint32_t(sTextureClockMs); }
// The clock is installed by address, so it lives at namespace scope and outlasts each test that
// uses it.
const TStopwatchClock kTextureClock{&TextureClockFrequency, &TextureClockCounter, &TextureClockTicks};

class SkinTextureTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The counter is shared by all tests, so each one starts again from the same time.
    sTextureClockMs = 1000;
    SetStopwatchClock(&kTextureClock);
    mStrength = std::make_unique<TObservableBaseType<float>>(10.0f);
  }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
    // Textures get this value as a raw pointer. Those in the tests are locals and are gone before
    // TearDown runs, so nothing still refers to it here.
    mStrength.reset();
  }
  // Orientation 1 caches strips by width and 0 by height. Each panel made here watches the
  // fixture's strength value.
  TPtr<TPanelTexture> Panel(const char16_t* file, int orientation = 1) {
    return TPtr<TPanelTexture>(new TPanelTexture(TString(file), orientation, mStrength.get()));
  }
  // Allows each channel to be off by one, for the rounding when a tint is multiplied in; alpha is
  // not compared.
  static bool Near(const TColor& a, const TColor& b) {
    return std::abs(a.mRed - b.mRed) <= 1 && std::abs(a.mGreen - b.mGreen) <= 1 &&
           std::abs(a.mBlue - b.mBlue) <= 1;
  }

  std::unique_ptr<TObservableBaseType<float>> mStrength;
};

TEST_F(SkinTextureTest, APlainTextureTilesItsImageTintedByBrightness) {
  WriteSkinImage("Textures/grain.png", 2, 1,
                 [](int x, int) { return x == 0 ? TColor(0, 0, 0) : TColor(255, 255, 255); });
  TPtr<TTexture> texture(new TTexture(TString(u"Textures/grain.png")));
  texture->SetColor(TColor(100, 50, 200), false);
  const TPtr<TSurface> target = Target(9, 3, {8, 8}, TColor(7, 7, 7));
  // The area covers x 1 to 7 and y 0 to 1. Tiling counts from the surface's corner and not from
  // the area, so odd columns such as 1 and 7 get the white texel.
  texture->FillRect(*target, {1, 0, 7, 2});
  EXPECT_TRUE(Near(PixelAt(*target, 2, 0), TColor(50, 25, 100)))
      << "black texels: half the tint, origin (0, 0)";
  // 100 * 1.5 = 150 and 50 * 1.5 = 75, while 200 * 1.5 = 300 stops at 255.
  EXPECT_TRUE(Near(PixelAt(*target, 1, 1), TColor(150, 75, 255))) << "white texels: 1.5 times, limited";
  EXPECT_TRUE(Near(PixelAt(*target, 7, 1), TColor(150, 75, 255)));
  EXPECT_EQ(PixelAt(*target, 0, 0), TColor(7, 7, 7));
  EXPECT_EQ(PixelAt(*target, 8, 0), TColor(7, 7, 7));
  EXPECT_EQ(PixelAt(*target, 1, 2), TColor(7, 7, 7));
}

TEST_F(SkinTextureTest, AMissingTextureSaysSoOnceThenPaintsABlackPlaceholder) {
  // Unlike a bitmap, a texture can be constructed for a missing file; the first fill is what
  // throws.
  TPtr<TTexture> texture(new TTexture(TString(u"Textures/none.png")));
  const TPtr<TSurface> target = Target(20, 20, {8, 8});
  try {
    texture->FillRect(*target, {0, 0, 20, 20});
    ADD_FAILURE() << "no error";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8),
              "Failed to load the resource file: 'Textures/none.png'.\n\nPlease reinstall the application "
              "using the "
              "latest installer from " +
                  std::string(ProductHomeUrl()) + "!");
  }
  texture->SetColor(TColor(1, 2, 3), true);  // drops the placeholder: the next fill makes another
  // Even though a new placeholder has to be made, the texture remembers that it has already
  // reported the file.
  EXPECT_NO_THROW(texture->FillRect(*target, {0, 0, 20, 20}));
  ASSERT_NE(texture->CurrentSurface(), nullptr);
  EXPECT_EQ(texture->CurrentSurface()->Size(), TPointT<int>(10, 10));
}

TEST_F(SkinTextureTest, PanelsOfOneWidthAndTintShareOneCacheEntry) {
  WriteSolidSkinImage("Textures/panel.png", 1, 16, TColor(128, 128, 128));
  TPtr<TPanelTexture> panel = Panel(u"Textures/panel.png");
  panel->SetColor(TColor(10, 20, 30), false);
  const TPtr<TSurface> target = Target(200, 100, {8, 8});
  panel->FillRect(*target, {0, 0, 50, 10});
  // Position and height differ from the first fill but the width is the same, so the strip is used
  // again and its use count rises to 2.
  panel->FillRect(*target, {60, 20, 50, 30});
  EXPECT_EQ(panel->CacheEntryCount(), 1u);
  EXPECT_EQ(panel->CacheUseCount({50, 0}), 2);
  panel->FillRect(*target, {0, 60, 70, 10});
  EXPECT_EQ(panel->CacheEntryCount(), 2u);

  // At 150 % the same logical width is another length in pixels.
  const TPtr<TSurface> scaled = Target(200, 100, {12, 8});
  panel->FillRect(*scaled, {0, 0, 50, 10});
  // The key is in pixels: 50 * 12 / 8 = 75. The direction that does not count is 0.
  EXPECT_EQ(panel->CacheUseCount({75, 0}), 1);

  // A vertical panel counts heights.
  TPtr<TPanelTexture> vertical = Panel(u"Textures/panel.png", 0);
  vertical->FillRect(*target, {0, 0, 50, 10});
  vertical->FillRect(*target, {0, 0, 80, 10});
  EXPECT_EQ(vertical->CacheEntryCount(), 1u);
  EXPECT_EQ(vertical->CacheUseCount({0, 10}), 2);
  EXPECT_EQ(vertical->CurrentSurface()->Size(), TPointT<int>(1, 10));
}

TEST_F(SkinTextureTest, AFullCacheEvictsTheLeastUsedOldEntryOrRightAfterStartTheOldest) {
  WriteSolidSkinImage("Textures/panel.png", 1, 4, TColor(128, 128, 128));
  const TPtr<TSurface> target = Target(100, 10, {8, 8});

  // All entries older than 200 ms: the one used least goes, even though it is not the oldest.
  TPtr<TPanelTexture> aged = Panel(u"Textures/panel.png");
  for (int width = 1; width <= 8; ++width) {
    aged->FillRect(*target, {0, 0, width, 4});
    sTextureClockMs += 1;
  }
  for (int width = 1; width <= 8; ++width) {
    // Width 5 is left out of the second round and keeps a use count of 1 while the others reach 2.
    if (width != 5) {
      aged->FillRect(*target, {0, 0, width, 4});
    }
  }
  sTextureClockMs += 300;
  aged->FillRect(*target, {0, 0, 9, 4});
  EXPECT_EQ(aged->CacheEntryCount(), 8u);
  // -1 means that there is no entry for this key.
  EXPECT_EQ(aged->CacheUseCount({5, 0}), -1) << "used once only";
  EXPECT_EQ(aged->CacheUseCount({1, 0}), 2) << "the oldest stays";
  EXPECT_EQ(aged->CacheUseCount({9, 0}), 1);

  // All younger than 200 ms: the oldest goes, however often it was used.
  TPtr<TPanelTexture> young = Panel(u"Textures/panel.png");
  for (int width = 1; width <= 8; ++width) {
    young->FillRect(*target, {0, 0, width, 4});
    // Eight steps of 10 ms leave the oldest entry 80 ms old, well below the limit of 200.
    sTextureClockMs += 10;
  }
  // This use makes width 1 both the most used and the most recently used entry. It is evicted all
  // the same, so age counts from the making of an entry and not from its last use.
  young->FillRect(*target, {0, 0, 1, 4});
  young->FillRect(*target, {0, 0, 9, 4});
  EXPECT_EQ(young->CacheUseCount({1, 0}), -1);
  EXPECT_EQ(young->CacheUseCount({2, 0}), 1);
  EXPECT_EQ(young->CacheEntryCount(), 8u);

  // Buttons keep 64.
  TPtr<TButtonTexture> button(new TButtonTexture(TString(u"Textures/panel.png"), 1, mStrength.get()));
  // The clock stands still here, so all the entries are equally old; the 65th must still push one
  // out.
  for (int width = 1; width <= 64; ++width) {
    button->FillRect(*target, {0, 0, width, 4});
  }
  EXPECT_EQ(button->CacheEntryCount(), 64u);
  button->FillRect(*target, {0, 0, 65, 4});
  EXPECT_EQ(button->CacheEntryCount(), 64u);
}

TEST_F(SkinTextureTest, AOnePixelWideHorizontalTextureTilesThreeStripsOverTheArea) {
  WriteSkinImage("Textures/bevel.png", 1, 16, [](int, int y) { return TColor(y * 15, 100, 255 - y * 15); });
  TPtr<TPanelTexture> panel = Panel(u"Textures/bevel.png");
  panel->SetColor(TColor(255, 0, 0), false);  // covers nothing at a strength of 10
  const TPtr<TSurface> target = Target(120, 60, {8, 8}, TColor(0, 0, 0));
  panel->FillRect(*target, {8, 8, 100, 40});
  ASSERT_NE(panel->CurrentSurface(), nullptr);
  EXPECT_EQ(panel->CurrentSurface()->Size(), TPointT<int>(100, 16)) << "the stretched strip";
  // The 40 rows take two whole strips of 16 and 8 rows of a third. The pattern starts at the top
  // of the area, y = 8, and not at the surface's corner as with a plain texture.
  for (int y = 0; y < 40; ++y) {
    const TColor expected((y % 16) * 15, 100, 255 - (y % 16) * 15);
    for (const int x : {8, 50, 107}) {
      ASSERT_EQ(PixelAt(*target, x, 8 + y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(PixelAt(*target, 7, 8), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*target, 108, 8), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*target, 8, 48), TColor(0, 0, 0));

  // The watched value changes: the cache goes, and at 1 the tint covers the strip.
  *mStrength = 1.0f;
  EXPECT_EQ(panel->CacheEntryCount(), 0u);
  EXPECT_EQ(panel->CurrentSurface(), nullptr);
  panel->FillRect(*target, {8, 8, 100, 40});
  EXPECT_EQ(PixelAt(*target, 50, 20), TColor(255, 0, 0));
}

TEST_F(SkinTextureTest, SetColorKeepsTheCacheForTheSameColourAndClearsItOnlyWhenAsked) {
  WriteSolidSkinImage("Textures/panel.png", 1, 4, TColor(128, 128, 128));
  TPtr<TPanelTexture> panel = Panel(u"Textures/panel.png");
  panel->SetColor(TColor(10, 20, 30), true);
  const TPtr<TSurface> target = Target(100, 10, {8, 8});
  panel->FillRect(*target, {0, 0, 40, 4});
  TSurface* const strip = panel->CurrentSurface();

  // Asking for the cache to be cleared has no effect when the colour is the one already set.
  panel->SetColor(TColor(10, 20, 30), true);
  EXPECT_EQ(panel->CurrentSurface(), strip) << "the same colour changes nothing";
  EXPECT_EQ(panel->CacheEntryCount(), 1u);

  // The current strip is dropped but its entry stays. The tint is part of the key, so the next
  // fill adds a second entry for the same width.
  panel->SetColor(TColor(40, 50, 60), false);
  EXPECT_EQ(panel->CurrentSurface(), nullptr);
  EXPECT_EQ(panel->CacheEntryCount(), 1u) << "the old entry stays until evicted";
  panel->FillRect(*target, {0, 0, 40, 4});
  EXPECT_EQ(panel->CacheEntryCount(), 2u);

  panel->SetColor(TColor(70, 80, 90), true);
  EXPECT_EQ(panel->CacheEntryCount(), 0u);
}

TEST_F(SkinTextureTest, ARoundButtonFaceIsMadeAtTheAreasPixelSizeAndCopiedWhole) {
  WriteSkinImage("Textures/round.png", 4, 4, [](int x, int y) { return TColor(x * 60, y * 60, 0); });
  TPtr<TRoundButtonTexture> face(new TRoundButtonTexture(TString(u"Textures/round.png"), 1, mStrength.get()));
  const TPtr<TSurface> target = Target(40, 40, {12, 8}, TColor(0, 0, 255));
  face->FillRect(*target, {4, 4, 10, 10});
  ASSERT_NE(face->CurrentSurface(), nullptr);
  // At 1.5 the area starts at pixel 6 and is 15 pixels wide, so it ends at pixel 20. A round face
  // is cached by width and height together, since it is not tiled.
  EXPECT_EQ(face->CurrentSurface()->Size(), TPointT<int>(15, 15));
  EXPECT_EQ(face->CacheUseCount({15, 15}), 1);
  EXPECT_EQ(PixelAt(*target, 6, 6), PixelAt(*face->CurrentSurface(), 0, 0)) << "pixel for pixel from (6, 6)";
  EXPECT_EQ(PixelAt(*target, 20, 20), PixelAt(*face->CurrentSurface(), 14, 14));
  EXPECT_EQ(PixelAt(*target, 21, 21), TColor(0, 0, 255));
  EXPECT_EQ(PixelAt(*target, 5, 5), TColor(0, 0, 255));
}

TEST_F(SkinTextureTest, AVoidTextureFillsExactlyLikeTheSurfacesOwnFills) {
  TPtr<TVoidRecolorableTexture> texture(new TVoidRecolorableTexture());
  texture->SetColor(TColor(40, 120, 200), false);
  const TPtr<TMemoryTestSurface> textured = TMemoryTestSurface::Make(64, 40);
  const TPtr<TMemoryTestSurface> plain = TMemoryTestSurface::Make(64, 40);
  for (TSurface* surface : {static_cast<TSurface*>(textured.Get()), static_cast<TSurface*>(plain.Get())}) {
    surface->Fill(TColor(250, 250, 240));
  }
  texture->FillRect(*textured, {2, 2, 20, 12});
  // The four corner radii all differ, so passing them on in the wrong order would show in the
  // comparison.
  texture->FillRoundRect(*textured, {26, 2, 34, 16}, 6.0f, 2.0f, 0.0f, 8.0f);
  texture->FillCircle(*textured, {16.5f, 28.0f}, 9.5f);
  plain->FillRect({2, 2, 20, 12}, TColor(40, 120, 200), 1.0f);
  plain->FillRoundRect({26, 2, 34, 16}, TColor(40, 120, 200), 1.0f, 6.0f, 2.0f, 0.0f, 8.0f);
  plain->FillCircle({16.5f, 28.0f}, 9.5f, TColor(40, 120, 200), 1.0f);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(textured->NativeAt(x, y), plain->NativeAt(x, y)) << x << "," << y;
    }
  }
  // The loop proves only that both surfaces agree; the stored image also catches a change that
  // affects both in the same way.
  ExpectSurfaceMatchesGoldenImage(*textured, "SkinVoidTextureFills");
}

TEST_F(SkinTextureTest, LostSurfacesDropTheCacheAtTheNextFill) {
  RegisterSurfaceImplGlobals();  // the registry of surfaces that a display change makes anew
  WriteSolidSkinImage("Textures/panel.png", 1, 4, TColor(128, 128, 128));
  TPtr<TPanelTexture> panel = Panel(u"Textures/panel.png");
  const TPtr<TSurface> target = Target(40, 10, {8, 8}, TColor(0, 0, 0));
  panel->FillRect(*target, {0, 0, 30, 4});
  panel->FillRect(*target, {0, 0, 20, 4});
  EXPECT_EQ(panel->CacheEntryCount(), 2u);
  TSurfaceImpl::RestoreAllSurfaces(nullptr);
  EXPECT_EQ(panel->CacheEntryCount(), 2u) << "kept through their own notification";
  const TPtr<TSurface> fresh = Target(40, 10, {8, 8}, TColor(0, 0, 0));
  panel->FillRect(*fresh, {0, 0, 30, 4});
  // The fill first throws away both lost strips and then makes the one it needs, hence one entry
  // and not two.
  EXPECT_EQ(panel->CacheEntryCount(), 1u);
  EXPECT_EQ(PixelAt(*fresh, 29, 3), TColor(128, 128, 128)) << "made anew from the file";
}

TEST_F(SkinTextureTest, WithoutAGraphPortNothingIsLoadedOrDrawn) {
  WriteSolidSkinImage("Textures/panel.png", 1, 4, TColor(128, 128, 128));
  // Made while the port still exists, because Target asks the port for its surface.
  const TPtr<TSurface> target = Target(20, 10, {8, 8}, TColor(0, 0, 0));
  TPtr<TPanelTexture> panel = Panel(u"Textures/panel.png");
  TPtr<TTexture> plain(new TTexture(TString(u"Textures/panel.png")));
  TGraphPort::DestroyInstance();
  panel->FillRect(*target, {0, 0, 20, 4});
  plain->FillCircle(*target, {5.0f, 5.0f}, 4.0f);
  EXPECT_EQ(panel->CacheEntryCount(), 0u);
  EXPECT_EQ(plain->CurrentSurface(), nullptr);
  // The pixel lies inside both the rectangle and the circle, so either fill would have changed it.
  EXPECT_EQ(PixelAt(*target, 5, 2), TColor(0, 0, 0));
}

}  // namespace
