#include "model/devices/FilterDevice.h"

#include "document/NamingRules.h"

TFilterDevice::TFilterDevice() {
  AddObservableMember(mIsSelected, MemberNameToElementName(TString(u"mIsSelected")), kXmlReadWrite);
  InitTypeName();
}

TFilterDevice::~TFilterDevice() = default;
