/*
 * Follows skin bitmaps from the file name through the choice of a scale variant and the loaded
 * image to the pixels drawn. Constructing a bitmap checks that its file exists but loads nothing;
 * Size, Draw or Load brings the image in, while Image reports what is held at the moment and may
 * be null. A change of UI scale or a flush of the port's caches releases the image, and the next
 * use loads it again. The tests therefore set the scale first and call Size before they look at
 * Image.
 */
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"

#include "tests/app/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string BitmapUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
TString BitmapText(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }

// Counts the offscreen surfaces the bitmaps make (the image import makes its own through the
// same call, so loads count too).
class TCountingGraphPort : public TGraphPortImpl {
public:
  // Counts first and then lets the real port make the surface, so the bitmaps behave as usual. The
  // test helper Target goes through this call too and raises the count.
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>& size, int flag,
                                        TLostCallback lostCallback) override {
    ++mOffscreenSurfaces;
    return TGraphPortImpl::CreateOffscreenSurface(size, flag, std::move(lostCallback));
  }
  int mOffscreenSurfaces = 0;
};

// A port that can make no image (out of memory, a headless stand-in).
class TImagelessGraphPort : public TGraphPortImpl {
public:
  // Both ways to a surface fail here, so a bitmap can neither load its picture nor make a
  // substitute for it.
  TPtr<TSurface> LoadImageSurface(const TString&, int, TLostCallback, bool) override { return nullptr; }
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>&, int, TLostCallback) override { return nullptr; }
};

class SkinBitmapTest : public SkinTest {
protected:
  void TearDown() override {
    // The switch is set through a free function and would otherwise stay on for the tests that
    // follow.
    SetDebugShowUpscaledBitmaps(false);
    SkinTest::TearDown();
  }
  // Returns the text of the exception thrown by the constructor, or "no error" if the bitmap was
  // made; such a bitmap is released again at the end of the try block.
  std::string ConstructionError(const std::string& name) {
    try {
      TPtr<TBitmap> bitmap(new TBitmap(BitmapText(name)));
    } catch (const TReadableException& exception) {
      return BitmapUtf8(exception.Message());
    }
    return "no error";
  }
};

TEST_F(SkinBitmapTest, AMissingFileRefusesTheBitmapWithTheReinstallText) {
  EXPECT_EQ(ConstructionError("Icons/none.png"),
            "Failed to load the resource file: 'Icons/none.png'.\n\nPlease reinstall the application using "
            "the latest "
            "installer from " +
                std::string(ProductHomeUrl()) + " !");
  // Taken after the refused construction, so the counts below concern one bitmap alone: it
  // registers when constructed, before any load, and leaves the registry when its last reference
  // goes.
  const size_t before = RegisteredBitmapCount();
  WriteSolidSkinImage("Icons/play.png", 4, 4, TColor(1, 2, 3));
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/play.png")));
  EXPECT_EQ(RegisteredBitmapCount(), before + 1);
  EXPECT_EQ(bitmap->Image(), nullptr) << "made without loading";
  bitmap = nullptr;
  EXPECT_EQ(RegisteredBitmapCount(), before);
}

TEST_F(SkinBitmapTest, TheScaleVariantIsLoadedAtItsRatioAndDrawnOneToOne) {
  SetUIScale(TGraphPort::kScale150);
  WriteSolidSkinImage("Icons/play.png", 8, 8, TColor(0, 0, 255));
  // Each pixel has its own colour, at most 11 * 20 = 220, so a shift by one pixel or any smoothing
  // would show in the comparison below.
  WriteSkinImage("Icons/play@1.5x.png", 12, 12, [](int x, int y) { return TColor(x * 20, y * 20, 0); });
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/play.png")));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(8, 8)) << "its pixels divided by 1.5";
  ASSERT_NE(bitmap->Image(), nullptr);
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(12, 12)) << "the variant, not the plain picture";
  EXPECT_FALSE(RatiosDiffer(bitmap->Image()->ScaleRatio(), TRatio{12, 8}));
  EXPECT_TRUE(bitmap->IsScaled());

  // The ratio 12:8 is 1.5, so the logical position (2, 2) is pixel (3, 3), and the 12 pixels of
  // the variant cover 3 to 14 in both directions.
  const TPtr<TSurface> window = Target(30, 30, {12, 8});
  bitmap->Draw(*window, {2, 2});
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      ASSERT_EQ(PixelAt(*window, 3 + x, 3 + y), TColor(x * 20, y * 20, 0)) << x << "," << y;
    }
  }
  EXPECT_EQ(PixelAt(*window, 15, 15), TColor(255, 255, 255)) << "nothing beyond the picture";
  EXPECT_EQ(PixelAt(*window, 2, 3), TColor(255, 255, 255));
}

TEST_F(SkinBitmapTest, BetweenOneAndOneAndAQuarterThePictureKeepsItsPixelsCentredInItsBox) {
  SetUIScale(TGraphPort::kScale112);
  WriteSkinImage("Icons/knob.png", 20, 10, [](int x, int) { return TColor(0, 100 + x, 0); });
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/knob.png")));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(20, 10));
  EXPECT_FALSE(bitmap->IsScaled()) << "native-pixel mode";

  const TPtr<TSurface> window = Target(50, 40, {9, 8});
  // Kept for the comparison at the end: Draw has to hand the target back with the ratio and clip
  // it came with, or later drawing on it would land elsewhere.
  const TRectT<int> clip = window->ClipRect();
  bitmap->Draw(*window, {10, 10});
  // (10 + 2, 10 + 1) logical is (13, 12) in pixels; the picture stays 20 × 10 pixels.
  for (int x = 0; x < 20; ++x) {
    // 12 * 9 / 8 = 13.5 and 11 * 9 / 8 = 12.375 both lose their fraction. Rows 12 and 21 are the
    // first and last of the ten picture rows.
    EXPECT_EQ(PixelAt(*window, 13 + x, 12), TColor(0, 100 + x, 0)) << x;
    EXPECT_EQ(PixelAt(*window, 13 + x, 21), TColor(0, 100 + x, 0)) << x;
  }
  EXPECT_EQ(PixelAt(*window, 12, 12), TColor(255, 255, 255));
  EXPECT_EQ(PixelAt(*window, 33, 12), TColor(255, 255, 255));
  EXPECT_EQ(PixelAt(*window, 13, 22), TColor(255, 255, 255));
  // This would fail if Draw left the target at 1:1, the ratio at which picture pixels and target
  // pixels agree.
  EXPECT_TRUE(RatiosDiffer(window->ScaleRatio(), TRatio{1, 1})) << "the target's ratio comes back";
  EXPECT_EQ(window->ClipRect(), clip) << "and its clip";
}

TEST_F(SkinBitmapTest, AFourfoldVariantWithoutAlphaIsReducedOnceToTheScale) {
  SetUIScale(TGraphPort::kScale200);
  WriteSolidSkinImage("Icons/logo.png", 40, 40, TColor(10, 10, 10));
  WriteSolidSkinImage("Icons/logo@4x.png", 160, 160, TColor(200, 100, 0));
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/logo.png")));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(40, 40));
  // 160 pixels at four per unit make 40 units, which need 80 pixels at 200 %. The image is held at
  // that size, so drawing it at this scale needs no further resizing.
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(80, 80));
  EXPECT_FALSE(RatiosDiffer(bitmap->Image()->ScaleRatio(), TRatio{2, 1}));
  EXPECT_EQ(PixelAt(*bitmap->Image(), 40, 40), TColor(200, 100, 0)) << "drawn from the fourfold picture";

  // With an alpha mask the fourfold picture stays as it is.
  WriteSolidSkinImage("Icons/mask.png", 40, 40, TColor(10, 10, 10));
  // Passing an alpha function makes the helper write 32 bits per pixel instead of 24, which is
  // what sets this picture apart from the logo above.
  WriteSkinImage(
      "Icons/mask@4x.png", 160, 160, [](int, int) { return TColor(0, 0, 200); },
      [](int, int) { return 128; });
  TPtr<TBitmap> masked(new TBitmap(TString(u"Icons/mask.png")));
  EXPECT_EQ(masked->Size(), TPointT<int>(40, 40));
  EXPECT_EQ(masked->Image()->Size(), TPointT<int>(160, 160));
  // Kept at 160 pixels, the image needs the ratio 4:1 to give the same 40 units.
  EXPECT_FALSE(RatiosDiffer(masked->Image()->ScaleRatio(), TRatio{4, 1}));
}

TEST_F(SkinBitmapTest, WithoutVariantsThePictureIsStretchedAndTheDebugSwitchTintsIt) {
  SetUIScale(TGraphPort::kScale200);
  WriteSolidSkinImage("Icons/plain.png", 10, 10, TColor(200, 0, 200));
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/plain.png")));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(10, 10));
  EXPECT_TRUE(bitmap->IsScaled());

  const TPtr<TSurface> plain = Target(40, 40, {16, 8});
  // Position 5 becomes pixel 10 and the 10 units become 20 pixels, so the picture covers 10 to 29
  // and pixel 30 is the first one outside.
  bitmap->Draw(*plain, {5, 5});
  EXPECT_EQ(PixelAt(*plain, 10, 10), TColor(200, 0, 200));
  EXPECT_EQ(PixelAt(*plain, 29, 29), TColor(200, 0, 200)) << "stretched by 2";
  EXPECT_EQ(PixelAt(*plain, 30, 30), TColor(255, 255, 255));

  SetDebugShowUpscaledBitmaps(true);
  const TPtr<TSurface> tinted = Target(40, 40, {16, 8});
  bitmap->Draw(*tinted, {5, 5});
  for (const TPointT<int>& point : {TPointT<int>(10, 10), TPointT<int>(29, 29)}) {
    const TColor pixel = PixelAt(*tinted, point.mX, point.mY);
    // Only the direction of the change is checked, less red and some green, so the rounding of the
    // blend does not matter.
    EXPECT_LT(pixel.mRed, 200) << "a quarter of green over it";
    EXPECT_GT(pixel.mGreen, 0);
  }
  EXPECT_EQ(PixelAt(*tinted, 30, 30), TColor(255, 255, 255)) << "only the drawn area";

  // The debug switch and the 200 % UI scale are both still on; only the target's ratio is 1:1. The
  // tint thus depends on whether this draw enlarges the picture, not on the UI scale.
  const TPtr<TSurface> unscaled = Target(40, 40, {8, 8});
  bitmap->Draw(*unscaled, {5, 5});
  EXPECT_EQ(PixelAt(*unscaled, 6, 6), TColor(200, 0, 200)) << "nothing is scaled up at 100 %";
}

TEST_F(SkinBitmapTest, ADisabledColourKeyStaysInTheImageButKeyPixelsAreDrawn) {
  const TColor key(255, 0, 255);
  WriteSkinImage("Icons/keyed.bmp", 8, 4, [key](int x, int) { return x < 4 ? key : TColor(0, 0, 255); });
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/keyed.bmp")));
  // Set before anything is loaded, so the bitmap has to remember the key and give it to the image
  // when the first Draw loads it.
  bitmap->SetColorKey(true, key);

  const TPtr<TSurface> keyed = Target(10, 6, {8, 8});
  bitmap->Draw(*keyed, {0, 0});
  EXPECT_EQ(PixelAt(*keyed, 1, 1), TColor(255, 255, 255)) << "key pixels skipped";
  EXPECT_EQ(PixelAt(*keyed, 5, 1), TColor(0, 0, 255));

  bitmap->SetColorKey(false, key);
  // Switching the key off leaves it in the surface, so HasColorKey on the image does not tell
  // whether Draw skips key pixels.
  EXPECT_TRUE(bitmap->Image()->HasColorKey());
  const TPtr<TSurface> unkeyed = Target(10, 6, {8, 8});
  bitmap->Draw(*unkeyed, {0, 0});
  EXPECT_EQ(PixelAt(*unkeyed, 1, 1), key) << "key pixels drawn";

  // The key survives a reload.
  bitmap->SetColorKey(true, key);
  // The flush drops the image together with its key. The Draw below loads the file again and must
  // apply the key that the bitmap itself has kept.
  Port().FlushImageCaches();
  EXPECT_EQ(bitmap->Image(), nullptr);
  const TPtr<TSurface> reloaded = Target(10, 6, {8, 8});
  bitmap->Draw(*reloaded, {0, 0});
  EXPECT_EQ(PixelAt(*reloaded, 1, 1), TColor(255, 255, 255));
}

TEST_F(SkinBitmapTest, ARecolorableBitmapCoversByItsBrightnessWithTheFirstColour) {
  WriteSolidSkinImage("Icons/white.png", 4, 4, TColor(255, 255, 255));
  TPtr<TRecolorableBitmap> bitmap(new TRecolorableBitmap(TString(u"Icons/white.png")));
  const TPtr<TSurface> plain = Target(6, 6, {8, 8}, TColor(0, 0, 0));
  bitmap->Draw(*plain, {1, 1});
  EXPECT_EQ(PixelAt(*plain, 2, 2), TColor(255, 255, 255));

  // The bitmap has already been drawn in its own colours; the recolouring must show at the next
  // Draw without an explicit reload.
  bitmap->SetRecolor(true, TColor(200, 40, 0), TColor(0, 0, 0));
  const TPtr<TSurface> recoloured = Target(6, 6, {8, 8}, TColor(0, 0, 0));
  bitmap->Draw(*recoloured, {1, 1});
  const TColor pixel = PixelAt(*recoloured, 2, 2);
  EXPECT_NEAR(pixel.mRed, 200, 1) << "white covers fully with the colour";
  EXPECT_NEAR(pixel.mGreen, 40, 1);
  EXPECT_EQ(pixel.mBlue, 0);
  EXPECT_EQ(PixelAt(*recoloured, 0, 0), TColor(0, 0, 0));
}

TEST_F(SkinBitmapTest, APortThatMakesNoImageLeavesTheBitmapsEmpty) {
  WriteSolidSkinImage("Icons/play.png", 8, 8, TColor(0, 0, 255));
  WriteSolidSkinImage("Icons/play@4x.png", 32, 32, TColor(0, 0, 255));
  // The files are written first so that the constructors find them; what fails afterwards is the
  // making of the images, not the lookup.
  TGraphPort::DestroyInstance();
  TGraphPort::CreateInstanceOf<TImagelessGraphPort>()->OnCreated();
  for (const TGraphPort::TScaleFactor scale : {TGraphPort::kScale100, TGraphPort::kScale150}) {
    SetUIScale(scale);
    TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/play.png")));
    // Setting a key must also work while there is no image to put it on.
    bitmap->SetColorKey(true, TColor(0, 0, 255));
    EXPECT_EQ(bitmap->Size(), TPointT<int>(0, 0));
    EXPECT_EQ(bitmap->Image(), nullptr);
    TPtr<TStretchableBitmap> stretched(new TStretchableBitmap(TString(u"Icons/play.png"), {16, 3}));
    // A stretchable bitmap answers with the size it was given, so layout keeps working even when
    // nothing could be loaded.
    EXPECT_EQ(stretched->Size(), TPointT<int>(16, 3));
  }
}

TEST_F(SkinBitmapTest, AStretchableBitmapMakesASurfaceOnlyWhenItsTargetDiffers) {
  TGraphPort::DestroyInstance();
  // The cast holds because the instance was just created as this type. The reference stays valid
  // until TearDown destroys the port.
  auto& port = static_cast<TCountingGraphPort&>(*TGraphPort::CreateInstanceOf<TCountingGraphPort>());
  port.OnCreated();
  WriteSkinImage("Icons/face.png", 8, 6, [](int x, int) { return TColor(x * 30, 0, 0); });

  TPtr<TStretchableBitmap> same(new TStretchableBitmap(TString(u"Icons/face.png"), {8, 6}));
  // This call triggers the load. The count is read before Target is called, because the window's
  // surface would be counted as well.
  EXPECT_EQ(same->NaturalSize(), TPointT<int>(8, 6));
  EXPECT_EQ(port.mOffscreenSurfaces, 1) << "the load itself, no extra surface";
  const TPtr<TSurface> window = Target(10, 10, {8, 8});
  same->Draw(*window, {1, 1});
  EXPECT_EQ(PixelAt(*window, 1 + 7, 1), TColor(210, 0, 0));

  // Discards what the first bitmap and the window added, so that the next count belongs to the
  // wide bitmap alone.
  port.mOffscreenSurfaces = 0;
  TPtr<TStretchableBitmap> wide(new TStretchableBitmap(TString(u"Icons/face.png"), {16, 3}));
  EXPECT_EQ(wide->Size(), TPointT<int>(16, 3));
  // Size is the requested target, while NaturalSize stays that of the picture file.
  EXPECT_EQ(wide->NaturalSize(), TPointT<int>(8, 6));
  EXPECT_EQ(port.mOffscreenSurfaces, 2) << "the load and the stretched surface";
  EXPECT_EQ(wide->Image()->Size(), TPointT<int>(16, 3));
}

TEST_F(SkinBitmapTest, ACustomBitmapIsABlackSurfaceOfItsSizeAtTheUIScale) {
  SetUIScale(TGraphPort::kScale150);
  TPtr<TCustomBitmap> bitmap(new TCustomBitmap({10, 4}));
  EXPECT_TRUE(bitmap->FileName().IsEmpty());
  EXPECT_EQ(bitmap->Size(), TPointT<int>(10, 4));
  bitmap->Load();
  ASSERT_NE(bitmap->Image(), nullptr);
  // 10 * 1.5 = 15 and 4 * 1.5 = 6, which makes (14, 5) the last pixel.
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(15, 6));
  EXPECT_EQ(PixelAt(*bitmap->Image(), 14, 5), TColor(0, 0, 0));
}

TEST_F(SkinBitmapTest, AScaleChangeReloadsWithTheVariantOfTheNewScaleAndSeesNewFiles) {
  WriteSolidSkinImage("Icons/stop.png", 8, 8, TColor(0, 0, 255));
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/stop.png")));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(8, 8));
  ASSERT_NE(bitmap->Image(), nullptr);
  SetUIScale(TGraphPort::kScale150);
  EXPECT_EQ(bitmap->Image(), nullptr) << "the scale change released the image";
  EXPECT_EQ(bitmap->Size(), TPointT<int>(8, 8));
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(8, 8)) << "no variant yet: the plain picture, stretched";

  // A variant added on disk shows once the caches are flushed (a display or scale change).
  WriteSolidSkinImage("Icons/stop@1.5x.png", 12, 12, TColor(0, 255, 0));
  // The bitmap already looked for the variant at 150 % and did not find it; that answer is
  // remembered, so loading again does not notice the new file.
  bitmap->Load();
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(8, 8)) << "the existence of skin files is cached";
  // Going to another scale and back flushes the remembered answers. The size in units does not
  // move, since 12 / 1.5 is again 8.
  SetUIScale(TGraphPort::kScale100);
  SetUIScale(TGraphPort::kScale150);
  EXPECT_EQ(bitmap->Size(), TPointT<int>(8, 8));
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(12, 12));
}

TEST_F(SkinBitmapTest, ADamagedPictureGivesTheImportTextAtItsUseAndIsTriedAgain) {
  WriteSkinBytes("Icons/broken.png", "not a picture");
  // Construction succeeds because the file exists; its contents are not read until the bitmap is
  // used.
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/broken.png")));
  const std::string path = mResources + "Skin/Icons/broken.png";
  try {
    bitmap->Size();
    ADD_FAILURE() << "no error";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(BitmapUtf8(exception.Message()),
              "Failed to load bitmap '" + path + "' (file failed to open or maybe no longer exists).");
  }
  const TPtr<TSurface> window = Target(4, 4, {8, 8});
  // The failure is not remembered as an empty picture: Draw tries the file again and throws as
  // well.
  EXPECT_THROW(bitmap->Draw(*window, {0, 0}), TReadableException);

  WriteSolidSkinImage("Icons/broken.png", 3, 3, TColor(9, 9, 9));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(3, 3)) << "the next use tries again";
}

TEST_F(SkinBitmapTest, TheInstancesCacheSharesBitmapsByViewAndFile) {
  TBitmapCache* cache = TBitmapCache::Instance();
  ASSERT_NE(cache, nullptr) << "made by the windowing start-up";
  WriteSolidSkinImage("Icons/mute.png", 4, 4, TColor(1, 1, 1));
  const TString key = TBitmapCache::Key("TMuteButton", TString(u"Icons/mute.png"));
  EXPECT_EQ(BitmapUtf8(key), "TMuteButton:Icons/mute.png");
  EXPECT_EQ(cache->Find(key), nullptr);
  // Slots creates the entry if there is none, whereas Find only looks. The slot is a counted
  // pointer and takes over the new bitmap.
  cache->Slots(key)[0] = new TRecolorableBitmap(TString(u"Icons/mute.png"));
  ASSERT_NE(cache->Find(key), nullptr);
  EXPECT_EQ((*cache->Find(key))[0].Get(), cache->Slots(key)[0].Get());
  EXPECT_EQ(cache->EntryCount(), 1u);
  // The view's name is part of the key, so another view does not get this entry even for the same
  // file.
  EXPECT_EQ(cache->Find(TBitmapCache::Key("TOtherView", TString(u"Icons/mute.png"))), nullptr);
}

TEST_F(SkinBitmapTest, AnImageWhoseContentsWereLostIsLoadedAgainAtTheNextUse) {
  RegisterSurfaceImplGlobals();  // the registry of surfaces that a display change makes anew
  WriteSkinImage("Icons/rec.png", 6, 6, [](int x, int y) { return TColor(40 * x, 40 * y, 9); });
  TPtr<TBitmap> bitmap(new TBitmap(TString(u"Icons/rec.png")));
  // Called for its side effect: it loads the image that Image returns below.
  bitmap->Size();
  // Held here, so that the lost surface lives on and the reloaded one cannot take its address.
  const TPtr<TSurface> before(bitmap->Image());
  ASSERT_NE(before.Get(), nullptr);
  TSurfaceImpl::RestoreAllSurfaces(nullptr);
  // The loss is only noted at this point. The old surface stays in place until Draw needs the
  // picture and replaces it.
  EXPECT_EQ(bitmap->Image(), before.Get()) << "kept through its own notification";
  const TPtr<TSurface> window = Target(8, 8, {8, 8});
  bitmap->Draw(*window, {1, 1});
  EXPECT_NE(bitmap->Image(), before.Get());
  // Target pixel (6, 5) shows picture pixel (5, 4): 40 * 5 = 200 and 40 * 4 = 160.
  EXPECT_EQ(PixelAt(*window, 1 + 5, 1 + 4), TColor(200, 160, 9)) << "drawn from the reloaded picture";
}

TEST_F(SkinBitmapTest, AnAbsoluteNameThatExistsIsUsedWithoutTheSkinFolder) {
  const std::string outside = SettingsFolder() + "elsewhere.png";
  WriteSolidSkinImage("Icons/elsewhere.png", 5, 3, TColor(3, 4, 5));
  // The helper writes only below the skin folder, so the picture is moved out afterwards. Both
  // places lie under the settings folder.
  std::filesystem::rename(mResources + "Skin/Icons/elsewhere.png", outside);
  TPtr<TBitmap> bitmap(new TBitmap(BitmapText(outside)));
  EXPECT_EQ(bitmap->Size(), TPointT<int>(5, 3));
  // The picture has been moved away by now, and the name still resolves to its path in the skin
  // folder.
  EXPECT_EQ(BitmapUtf8(TBitmap::ResolveSkinFile(TString(u"Icons/elsewhere.png"))),
            mResources + "Skin/Icons/elsewhere.png")
      << "a name that is no file here is looked for in the skin folder";
}

TEST_F(SkinBitmapTest, AStretchedPictureKeepsItsColourKey) {
  const TColor key(255, 0, 255);
  WriteSkinImage("Icons/keyface.bmp", 4, 4, [key](int x, int) { return x < 2 ? key : TColor(0, 0, 255); });
  TPtr<TStretchableBitmap> bitmap(new TStretchableBitmap(TString(u"Icons/keyface.bmp"), {8, 4}));
  bitmap->SetColorKey(true, key);
  const TPtr<TSurface> window = Target(10, 6, {8, 8});
  bitmap->Draw(*window, {0, 0});
  EXPECT_EQ(bitmap->Image()->Size(), TPointT<int>(8, 4));
  // The two key columns become four when stretched. The checked columns 0 and 7 lie well away from
  // the seam, where smoothing could mix the colours.
  EXPECT_EQ(PixelAt(*window, 0, 1), TColor(255, 255, 255)) << "key pixels of the stretched picture skipped";
  EXPECT_EQ(PixelAt(*window, 7, 1), TColor(0, 0, 255));
}

}  // namespace
