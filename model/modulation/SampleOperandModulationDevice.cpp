#include "model/modulation/SampleOperandModulationDevice.h"

#include "model/modulation/SampleModulationDeviceParameter.h"

TSampleOperandModulationDevice::TSampleOperandModulationDevice()
    : TSampleModulationDevice(TString(u"Operand"), TString(u"Op")) {
  mpValue = AddModulationParameter(u"mpValue", u"Value", 0.0f, 2.0f, 1.0f, 0.0f, 2.0f);
  mBipolar.AddNotifier(this, &TSampleOperandModulationDevice::OnBipolarChanged, TObservable::kDeliverDirect);
  InitTypeName();
}

TSampleOperandModulationDevice::~TSampleOperandModulationDevice() {
  mBipolar.RemoveNotifier(this, &TSampleOperandModulationDevice::OnBipolarChanged);
}

void TSampleOperandModulationDevice::OnBipolarChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange || code == 0) {
    ShowPolarity({mpValue.Get()}, 0.0f, 2.0f);
  }
}
