/*
 * Builds the view from the inside out: the slider column is filled first, its width sets the
 * frame, and the toggle is then placed from the right edge of that width. The toggle and its
 * indicator form one pair, so they move together.
 */
#include "views/devices/effects/LofiDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/distortion/LofiDevice.h"
#include "views/devices/FilterDeviceParameterControls.h"
#include "views/devices/effects/EffectDeviceViewBuild.h"

namespace {

constexpr TPointT<int> kSmoothToggleSize{24, 16};

TBitmap* TogglePicture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TLofiDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

TLofiDeviceView::TLofiDeviceView(TLofiDevice* device) : TFilterDeviceView(device) {
  mSliderColumn = NewEffectSliderColumn(kEffectWrapLengthShort);
  AppendEffectSliders(*mSliderColumn, {&device->BitCrunsh(), &device->Quality(), &device->Noise(),
                                       &device->WetOut(), &device->DryOut()});

  mSmoothToggle = new TFilterDeviceSwitchButton(&device->Interpolate(), kEffectToggleStyle);
  // The first picture belongs to the on state and the second to the off state; swapping them would
  // invert the display.
  mSmoothToggle->SetButtonBitmaps(TogglePicture(u"Icons/LofiMat_Smooth.bmp"),
                                  TogglePicture(u"Icons/LofiMat_Crunch.bmp"), true);
  mSmoothToggle->SetTooltip(device->Interpolate().DisplayName().Value());
  mSmoothToggle->SetSize(kSmoothToggleSize.mX, kSmoothToggleSize.mY);
  mSmoothPair = new TViewPair(mSmoothToggle.Get(), NewEffectAutomationIndicator(&device->Interpolate()).Get(), 0);

  const int width = mSliderColumn->Width();
  // The frame and its header both derive from the column: a width of 200 leaves 200 - 130 = 70 for
  // the header.
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mSliderColumn);
  // Right-aligned by the pair's real width: in a column 200 wide, a pair of 40 starts at 200 - 40
  // - 4 = 156.
  mSmoothPair->SetPosition(width - mSmoothPair->Width() - kToggleRightMargin, kToggleY);
  AddToContent(mSmoothPair.Get());
}

// Defined here, where the widget types held by the members are complete; the header only
// forward-declares them.
TLofiDeviceView::~TLofiDeviceView() = default;
