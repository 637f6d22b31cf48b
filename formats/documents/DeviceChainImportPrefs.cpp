/*
 * Registers the flag as a read-write XML member in the constructor and copies that flag alone on
 * assignment, so a further member would have to be named in both places.
 */
#include "formats/documents/DeviceChainImportPrefs.h"

#include "document/NamingRules.h"
#include "document/ObservableCopy.h"

TDeviceChainImportPrefs::TDeviceChainImportPrefs() {
  AddObservableMember(mReplaceExistingDevices, LUMBO_MEMBER_ELEMENT_NAME(mReplaceExistingDevices), kXmlReadWrite);
  InitTypeName();
}

TDeviceChainImportPrefs::~TDeviceChainImportPrefs() = default;

TDeviceChainImportPrefs& TDeviceChainImportPrefs::operator=(const TDeviceChainImportPrefs& other) {
  return CopyObservableValues(*this, other, &TDeviceChainImportPrefs::mReplaceExistingDevices);
}
