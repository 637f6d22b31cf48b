/*
 * Builds the view both RingMod generations share, from a parameter, two parallel lists and the
 * slider parameters that a derived constructor hands in. The oscillator row goes into the column
 * first, then the sliders, and the frame is sized from the finished column. Afterwards the row's
 * text value calls back into OscillatorText(), which reads the parameter afresh.
 */
#include "views/devices/modulation/RingModDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingModDevice.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"

namespace {

// Paired by index with kWaveformPictures and with the buttons, so an entry added or moved here
// needs the same change there: index 2 is Exponent and LFO_Exp.bmp.
constexpr const char16_t* kWaveformNames[] = {u"Sine", u"Triangle", u"Exponent", u"Sawtooth", u"Square"};
constexpr const char16_t* kWaveformPictures[] = {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Tri.bmp", u"Icons/LFO_Exp.bmp",
                                                 u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp"};

// Gives null when there is no bitmap cache. The view of RingMod 2 loads its pictures through here
// too, with the same template arguments.
TBitmap* WaveformPicture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TRingModDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

TRingModFamilyDeviceView::TRingModFamilyDeviceView(TFilterDevice* device, TFilterDeviceParameter& oscillator,
                                                   const std::vector<const char16_t*>& names,
                                                   const std::vector<const char16_t*>& pictures,
                                                   const std::vector<TFilterDeviceParameter*>& sliders)
    : TFilterDeviceView(device), mOscillator(oscillator) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  // Bound to this view's member function, so it reads through mOscillator, which the initializer
  // list has already set.
  auto* valueText = new TConstLinkedViewValue<TString>(this, {this, &TRingModFamilyDeviceView::OscillatorText});
  std::vector<TString> texts;
  for (const char16_t* name : names) {
    texts.push_back(ExpandProductPlaceholders(TString(name)));
  }
  mWaveformField = new TFilterDeviceSwitchButtonField(&oscillator, texts);
  // Bounded by both counts: with four pictures and five buttons, the fifth button would keep its
  // text.
  for (int i = 0; i < mWaveformField->ButtonCount() && i < int(pictures.size()); ++i) {
    TBitmap* picture = WaveformPicture(pictures[size_t(i)]);
    mWaveformField->ButtonAt(i)->SetBitmaps(picture, picture, true);
  }
  mWaveformField->SetSize(kEffectSwitchFieldWidth, kEffectRowHeight);
  // Inserted at the end of a still empty column, so the oscillator comes first. With the four
  // sliders of either generation that makes five rows, just what fits before the column wraps.
  const TPtr<TView> row = NewEffectParameterRow(&oscillator, mWaveformField.Get(), valueText);
  mMainColumn->InsertChild(row.Get(), mMainColumn->ChildCount());
  AppendEffectSliders(*mMainColumn, sliders);
  // Measured only now, because the rows decide the width. A column 300 wide would get a header of
  // 300 - 96 = 204.
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mMainColumn);
}

// Runs on the GUI thread only, as the assertion states. It reads the audio value on each call and
// keeps no copy.
TString TRingModFamilyDeviceView::OscillatorText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mOscillator.AudioValueString();
}

// The begin and end pairs copy the constant arrays into vectors. The last list sets the order of
// the sliders from top to bottom.
TRingModDeviceView::TRingModDeviceView(TRingModDevice* device)
    : TRingModFamilyDeviceView(device, device->OscillatorType(), {std::begin(kWaveformNames), std::end(kWaveformNames)},
                               {std::begin(kWaveformPictures), std::end(kWaveformPictures)},
                               {&device->Frequency(), &device->Amount(), &device->Phase(), &device->Inertia()}) {}
