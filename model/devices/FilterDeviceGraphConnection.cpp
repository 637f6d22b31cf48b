/*
 * Registers both ends as members that are read from and written to XML, and finds out by comparing
 * pointers, not contents, whether a port is at either end.
 */
#include "model/devices/FilterDeviceGraphConnection.h"

#include "document/NamingRules.h"

TFilterDeviceGraphConnection::TFilterDeviceGraphConnection()
    : mpFrom(new TDocumentPtr<TFilterDevicePort>()), mpTo(new TDocumentPtr<TFilterDevicePort>()) {
  AddNodeMember(mpFrom.Get(), MemberNameToElementName(TString(u"mpFrom")), kXmlReadWrite);
  AddNodeMember(mpTo.Get(), MemberNameToElementName(TString(u"mpTo")), kXmlReadWrite);
  InitTypeName();
}

bool TFilterDeviceGraphConnection::Touches(const TFilterDevicePort* port) const {
  return mpFrom->GetPointee() == port || mpTo->GetPointee() == port;
}
