/*
 * Registers the velocity range between the two halves of the shared note source members and builds
 * the link text from the destination's name.
 */
#include "model/devices/meta/VelocityDevice.h"

#include "document/NamingRules.h"
#include "model/devices/MetaDeviceLink.h"

TString TVelocityDevice::DisplayName() { return TString(u"*Velocity Tracker"); }

TVelocityDevice::TVelocityDevice() : TNoteSourceMetaDevice(DisplayName(), TString(u"*Velocity")) {
  // This sequence is the saved order: source and scaling, the velocity range, then the link
  // parameters.
  RegisterSourceAndScaling();
  AddObservableMember(mVelocityMin, MemberNameToElementName(TString(u"mVelocityMin")), kXmlReadWrite | kUndoable);
  AddObservableMember(mVelocityMax, MemberNameToElementName(TString(u"mVelocityMax")), kXmlReadWrite | kUndoable);
  RegisterLinkParameters();
  InitTypeName();
}

void TVelocityDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*VEL>") + Link(0).DestinationName()); }
