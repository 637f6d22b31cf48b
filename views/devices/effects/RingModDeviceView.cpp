/*
 * Builds the ring modulator's view: a waveform row with picture buttons on top, and four sliders
 * below it in the same column. The waveform buttons, the text beside them and the indicator in the
 * row all refer to the one oscillator parameter. The frame takes its width from the finished
 * column.
 */
#include "views/devices/effects/RingModDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingModDevice.h"
#include "views/devices/effects/EffectDeviceViewBuild.h"
#include "views/devices/effects/FilterDeviceSwitchButtonField.h"

namespace {

// Both tables are indexed by the value of the oscillator type, so they must keep the same length
// and order; otherwise a button would show the picture of another waveform.
constexpr const char16_t* kWaveformNames[] = {u"Sine", u"Triangle", u"Exponent", u"Sawtooth", u"Square"};
constexpr const char16_t* kWaveformPictures[] = {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Tri.bmp", u"Icons/LFO_Exp.bmp",
                                                 u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp"};

TBitmap* WaveformPicture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TRingModDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

TRingModDeviceView::TRingModDeviceView(TRingModDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  std::vector<TString> names;
  for (const char16_t* name : kWaveformNames) {
    names.push_back(ExpandProductPlaceholders(TString(name)));
  }
  mWaveformField = new TFilterDeviceSwitchButtonField(&device->OscillatorType(), names);
  // Stops at the shorter of buttons and pictures, so a surplus button keeps its text only.
  for (int i = 0; i < mWaveformField->ButtonCount() && i < int(std::size(kWaveformPictures)); ++i) {
    TBitmap* picture = WaveformPicture(kWaveformPictures[i]);
    mWaveformField->ButtonAt(i)->SetBitmaps(picture, picture, true);
  }
  mWaveformField->SetSize(kEffectSwitchFieldWidth, kEffectRowHeight);
  // The text is bound to a getter and not to a fixed string, so the row can ask for the current
  // waveform name again after a change.
  auto* waveformText = new TConstLinkedViewValue<TString>(this, {this, &TRingModDeviceView::GetOscillatorText});
  const TPtr<TView> row = NewEffectParameterRow(&device->OscillatorType(), mWaveformField.Get(), waveformText);
  mMainColumn->InsertChild(row.Get(), mMainColumn->ChildCount());
  // Besides adding the sliders this lays out the whole column, including the waveform row inserted
  // before, which makes the width read next valid.
  AppendEffectSliders(*mMainColumn, {&device->Frequency(), &device->Amount(), &device->Phase(), &device->Inertia()});
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mMainColumn);
}

TRingModDeviceView::~TRingModDeviceView() = default;

TString TRingModDeviceView::GetOscillatorText() const {
  // The cast holds because the constructor accepts only a TRingModDevice.
  return static_cast<TRingModDevice*>(Device())->OscillatorType().AudioValueString();
}
