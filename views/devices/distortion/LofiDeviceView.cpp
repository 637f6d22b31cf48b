/*
 * Builds the slider panel with a picture toggle in its header, and supplies the two free functions
 * with which another view can assemble the same layout. NewLofiSmoothBlock makes the toggle and
 * its indicator, and PlaceLofiPanel sizes the frame from a column that is already filled.
 */
#include "views/devices/distortion/LofiDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/LofiDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceParameterControls.h"

namespace {

constexpr TPointT<int> kSmoothToggleSize{24, 16};

TBitmap* TogglePicture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  // Without a cache instance the picture is null, and it is handed to the button as null.
  return cache ? cache->GetRecolorableBitmap<TLofiDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

TLofiSmoothBlock NewLofiSmoothBlock(TFilterDeviceParameter& smooth) {
  TLofiSmoothBlock block;
  block.mToggle = new TFilterDeviceSwitchButton(&smooth, kEffectToggleStyle);
  // Both state buttons carry the pair; the on state shows its pressed (smooth) picture.
  block.mToggle->SetButtonBitmaps(TogglePicture(u"Icons/LofiMat_Smooth.bmp"), TogglePicture(u"Icons/LofiMat_Crunch.bmp"),
                                  true);
  block.mToggle->SetTooltip(smooth.DisplayName().Value());
  block.mToggle->SetSize(kSmoothToggleSize.mX, kSmoothToggleSize.mY);
  // The block wraps the toggle, so callers place the block and keep the toggle just for access.
  block.mBlock = new TViewPair(block.mToggle.Get(), NewEffectAutomationIndicator(&smooth).Get(), 0);
  return block;
}

void PlaceLofiPanel(TFilterDeviceView& view, TColumnRack& column, TView& smoothBlock, int smoothY) {
  // The column must hold its sliders by now, since all positions derive from this width. For a
  // width of 300 the header gets 300 - 130 = 170, and a block 36 wide goes to x = 300 - 36 - 4 =
  // 260.
  const int width = column.Width();
  view.BuildFrame(width, width - TLofiDeviceView::kHeaderReserve);
  PlaceEffectSliderColumn(view, column);
  smoothBlock.SetPosition(width - smoothBlock.Width() - TLofiDeviceView::kToggleRightMargin, smoothY);
  view.AddToContent(&smoothBlock);
}

TLofiDeviceView::TLofiDeviceView(TLofiDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn, {&device->BitCrunsh(), &device->Quality(), &device->Noise(),
                                       &device->WetOut(), &device->DryOut()});

  TLofiSmoothBlock smooth = NewLofiSmoothBlock(device->Interpolate());
  mSmoothToggle = smooth.mToggle;
  mSmoothPair = smooth.mBlock;

  PlaceLofiPanel(*this, *mSliderColumn, *mSmoothPair, kToggleY);
}
