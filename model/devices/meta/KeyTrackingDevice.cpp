/*
 * Sets up the tracker's saved members and names the device after the parameter its link points at.
 */
#include "model/devices/meta/KeyTrackingDevice.h"

#include "document/NamingRules.h"
#include "model/devices/MetaDeviceLink.h"

TString TKeyTrackingDevice::DisplayName() { return TString(u"*Key Tracker"); }

TKeyTrackingDevice::TKeyTrackingDevice() : TNoteSourceMetaDevice(DisplayName(), TString(u"*Key")) {
  // Members are saved in the order they are registered here, so source and scaling stand before
  // the mode and key range, and the link's parameters follow last.
  RegisterSourceAndScaling();
  AddObservableMember(mKeyTrackingMode, MemberNameToElementName(TString(u"mKeyTrackingMode")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mKeyTrackingMin, MemberNameToElementName(TString(u"mKeyTrackingMin")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mKeyTrackingMax, MemberNameToElementName(TString(u"mKeyTrackingMax")),
                      kXmlReadWrite | kUndoable);
  RegisterLinkParameters();
  InitTypeName();
}

void TKeyTrackingDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*KEY>") + Link(0).DestinationName()); }
