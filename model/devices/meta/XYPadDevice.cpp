/*
 * Registers the pad's settings, its two axis parameters and one output link per axis, in saved
 * order. The settings come first, then X before Y, and output 0 before output 1.
 */
#include "model/devices/meta/XYPadDevice.h"

#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NativeDeviceParameter.h"

namespace {

// Both axes start at 0.5, the middle of their bipolar range, which is also the default snap-back
// value.
TPtr<TFilterDeviceParameter> MakeXYPadAxis(const char16_t* name) {
  TPtr<TFilterDeviceParameter> axis =
      MakeDeviceParameter(TString(name), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                          TFilterDeviceParameter::kBipolar, TFilterDeviceParameter::kMixerAndDevice);
  axis->SetAppliedImmediately(1);
  return axis;
}

}  // namespace

TString TXYPadDevice::DisplayName() { return TString(u"*XY Pad"); }

TString TXYPadDevice::LinkTargetText() { return TString(u"*XY"); }

TXYPadDevice::TXYPadDevice()
    : TMetaDevice(DisplayName(), DisplayName(), LinkTargetText(), 2),
      mpValueX(MakeXYPadAxis(u"X-Axis")),
      mpValueY(MakeXYPadAxis(u"Y-Axis")) {
  AddObservableMember(mSlidersVisible, MemberNameToElementName(TString(u"mSlidersVisible")), kXmlReadWrite | kUndoable);
  AddObservableMember(mResetOnRelease, MemberNameToElementName(TString(u"mResetOnRelease")), kXmlReadWrite | kUndoable);
  AddObservableMember(mResetSnapBackValueX, MemberNameToElementName(TString(u"mResetSnapBackValueX")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mResetSnapBackValueY, MemberNameToElementName(TString(u"mResetSnapBackValueY")),
                      kXmlReadWrite | kUndoable);
  AddParameterMember(mpValueX.Get(), TString(u"mpValueX"));
  AddParameterMember(mpValueY.Get(), TString(u"mpValueY"));
  // The indices count from 0, while the output names count from 1: link 0 is "Out1" for X and link
  // 1 is "Out2" for Y.
  RegisterOutputLink(0);
  RegisterOutputLink(1);
  InitTypeName();
}

void TXYPadDevice::UpdateDisplayName() { SetLinkTargetName(LinkTargetText()); }

// Does not call the base class version, so the link scalings keep their values. The axis positions
// are left alone too: only the snap-back targets return to the middle.
void TXYPadDevice::ResetPropertiesToDefaults() {
  mResetOnRelease.SetValue(false);
  mResetSnapBackValueX.SetValue(0.5f);
  mResetSnapBackValueY.SetValue(0.5f);
}
