/*
 * Offers one constant as a parameter and switches only its display range when mBipolar changes.
 */
#include "model/modulation/SampleOperandModulationDevice.h"

#include "model/modulation/SampleModulationDeviceParameter.h"

TSampleOperandModulationDevice::TSampleOperandModulationDevice()
    : TSampleModulationDevice(TString(u"Operand"), TString(u"Op")) {
  mpValue = AddModulationParameter(u"mpValue", u"Value", 0.0f, 2.0f, 1.0f, 0.0f, 2.0f);
  // FollowBipolar uses mpValue, so the parameter must exist before the notifier is added.
  mBipolar.AddAttachAndDidChangeNotifier<&TSampleOperandModulationDevice::FollowBipolar>(
      this, TObservable::kDeliverDirect);
  InitTypeName();
}

TSampleOperandModulationDevice::~TSampleOperandModulationDevice() {
  // mBipolar belongs to the base class and outlives mpValue, so the notifier has to go here.
  mBipolar.RemoveNotifier(TObservable::BindAttachAndDidChange<&TSampleOperandModulationDevice::FollowBipolar>(this));
}

void TSampleOperandModulationDevice::FollowBipolar() {
  // A stored 2 shows as 2 while unipolar and as 1 while bipolar.
  ShowPolarity({mpValue.Get()}, 0.0f, 2.0f);
}
