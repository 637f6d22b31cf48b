#pragma once

// What the tests of both LofiMat views share: the two "Smooth" pictures under the skin's icons
// (told apart by their patterns) and the picture a switch shows.

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/values/SwitchButton.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"
#include "views/devices/distortion/LofiDeviceView.h"

class LofiSmoothDeviceViewTest : public EffectDeviceViewTest {
protected:
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteGreyBmp("Skin/Icons/LofiMat_Smooth.bmp", 20, 12, [](int x, int y) { return (x + y) % 4 == 0 ? 255 : 0; });
    WriteGreyBmp("Skin/Icons/LofiMat_Crunch.bmp", 20, 12, [](int x, int y) { return (x / 4 + y / 4) % 2 ? 255 : 0; });
  }
  static TBitmap* Picture(const char16_t* file) {
    return TBitmapCache::Instance()->GetRecolorableBitmap<TLofiDeviceView, 0>(TString(file));
  }
  // The picture the switch shows: the visible button's picture for its look (the on button is
  // drawn pressed, the off button raised).
  static TBitmap* ShownPicture(TSwitchButton<float>& toggle) {
    const bool on = toggle.OnButton()->IsVisible();
    EXPECT_NE(on, toggle.OffButton()->IsVisible()) << "one button at a time";
    return on ? toggle.OnButton()->PressedBitmap() : toggle.OffButton()->RaisedBitmap();
  }
};
