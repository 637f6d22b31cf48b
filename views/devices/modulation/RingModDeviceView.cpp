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

constexpr const char16_t* kWaveformNames[] = {u"Sine", u"Triangle", u"Exponent", u"Sawtooth", u"Square"};
constexpr const char16_t* kWaveformPictures[] = {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Tri.bmp", u"Icons/LFO_Exp.bmp",
                                                 u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp"};

TBitmap* WaveformPicture(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TRingModDeviceView, 0>(TString(file)) : nullptr;
}

}  // namespace

TPtr<TFilterDeviceSwitchButtonField> AppendRingModOscillatorRow(TColumnRack& column, TFilterDeviceParameter& oscillator,
                                                                TConstValue<TString>* valueText,
                                                                const std::vector<const char16_t*>& names,
                                                                const std::vector<const char16_t*>& pictures) {
  std::vector<TString> texts;
  for (const char16_t* name : names) {
    texts.push_back(ExpandProductPlaceholders(TString(name)));
  }
  TPtr<TFilterDeviceSwitchButtonField> field = new TFilterDeviceSwitchButtonField(&oscillator, texts);
  for (int i = 0; i < field->ButtonCount() && i < int(pictures.size()); ++i) {
    TBitmap* picture = WaveformPicture(pictures[size_t(i)]);
    field->ButtonAt(i)->SetBitmaps(picture, picture, true);
  }
  field->SetSize(kEffectSwitchFieldWidth, kEffectRowHeight);
  const TPtr<TView> row = NewEffectParameterRow(&oscillator, field.Get(), valueText);
  column.InsertChild(row.Get(), column.ChildCount());
  return field;
}

TRingModDeviceView::TRingModDeviceView(TRingModDevice* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  mWaveformField = AppendRingModOscillatorRow(
      *mMainColumn, device->OscillatorType(),
      new TConstLinkedViewValue<TString>(this, {this, &TRingModDeviceView::GetOscillatorText}),
      {std::begin(kWaveformNames), std::end(kWaveformNames)},
      {std::begin(kWaveformPictures), std::end(kWaveformPictures)});
  AppendEffectSliders(*mMainColumn, {&device->Frequency(), &device->Amount(), &device->Phase(), &device->Inertia()});
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mMainColumn);
}

TRingModDeviceView::~TRingModDeviceView() = default;

TString TRingModDeviceView::GetOscillatorText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TRingModDevice*>(Device())->OscillatorType().AudioValueString();
}
