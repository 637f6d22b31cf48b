/*
 * Keeps the settings of an outside source as saved members, with no signal processing of its own
 * here. The panning and volume come from the line input's factory functions, so both devices share
 * the same parameter setup.
 */
#include "model/devices/RewireInDevice.h"

#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/LineInDevice.h"

TString TRewireInDevice::DeviceName() { return TString(u"#ReWire Input"); }

TRewireInDevice::TRewireInDevice()
    : TEffectDevice(DeviceName(), DeviceName(), TString(u"#ReWire-In")),
      mpPanning(TLineInDevice::MakePanningParameter()),
      mpVolume(TLineInDevice::MakeVolumeParameter()) {
  // Registration order is the order of the saved elements.
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")), kXmlReadWrite | kUndoable);
  AddObservableMember(mChannelIndex, MemberNameToElementName(TString(u"mChannelIndex")), kXmlReadWrite | kUndoable);
  AddObservableMember(mChannelMode, MemberNameToElementName(TString(u"mChannelMode")), kXmlReadWrite | kUndoable);
  AddParameterMember(mpPanning.Get(), TString(u"mpPanning"));
  AddParameterMember(mpVolume.Get(), TString(u"mpVolume"));
  InitTypeName();
}
