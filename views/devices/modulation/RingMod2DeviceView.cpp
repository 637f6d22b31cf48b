#include "views/devices/modulation/RingMod2DeviceView.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingMod2Device.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSwitchButtonField.h"
#include "views/devices/modulation/RingModDeviceView.h"

TRingMod2DeviceView::TRingMod2DeviceView(TRingMod2Device* device) : TFilterDeviceView(device) {
  mMainColumn = NewEffectSliderColumn(kEffectWrapLengthFiveRows);
  mWaveformField = AppendRingModOscillatorRow(
      *mMainColumn, device->OscillatorType(),
      new TConstLinkedViewValue<TString>(this, {this, &TRingMod2DeviceView::OscillatorValueText}),
      {u"Sine", u"Triangle", u"Sawtooth", u"Square"},
      {u"Icons/LFO_Sin.bmp", u"Icons/LFO_Tri.bmp", u"Icons/LFO_Saw.bmp", u"Icons/LFO_Pulse.bmp"});
  AppendEffectSliders(*mMainColumn, {&device->Note(), &device->Transpose(), &device->Inertia(), &device->DryWet()});
  const int width = mMainColumn->Width();
  BuildFrame(width, width - kHeaderReserve);
  PlaceEffectSliderColumn(*this, *mMainColumn);
}

TRingMod2DeviceView::~TRingMod2DeviceView() = default;

TString TRingMod2DeviceView::OscillatorValueText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TRingMod2Device*>(Device())->OscillatorType().AudioValueString();
}
