/*
 * Sets up one input parameter and registers nine output links that it can feed, all in saved
 * order.
 */
#include "model/devices/meta/VivuzDevice.h"

#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NativeDeviceParameter.h"

TString TVivuzDevice::DisplayName() { return TString(u"*Vivuz"); }

TVivuzDevice::TVivuzDevice()
    : TMetaDevice(DisplayName(), DisplayName(), DisplayName(), kOutputCount),
      mpInputValue(MakeDeviceParameter(TString(u"Input"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                       TFilterDeviceParameter::kUnipolar,
                                       TFilterDeviceParameter::kMixerAndDevice)) {
  mpInputValue->SetAppliedImmediately(1);
  AddParameterMember(mpInputValue.Get(), TString(u"mpInputValue"));
  AddObservableMember(mVisiblePages, MemberNameToElementName(TString(u"mVisiblePages")), kXmlReadWrite | kUndoable);
  // The base class was given kOutputCount links, so each index here has one. Five parameters per
  // output make 45, and "IsActive" and "Input" bring the total to 47.
  for (int link = 0; link < kOutputCount; ++link) {
    RegisterOutputLink(link);
  }
  InitTypeName();
}

void TVivuzDevice::UpdateDisplayName() { SetLinkTargetName(DisplayName()); }
