#include "formats/documents/DeviceChainImportPrefs.h"

#include "document/NamingRules.h"

TDeviceChainImportPrefs::TDeviceChainImportPrefs() {
  AddObservableMember(mReplaceExistingDevices, LUMBO_MEMBER_ELEMENT_NAME(mReplaceExistingDevices), kXmlReadWrite);
  InitTypeName();
}

TDeviceChainImportPrefs::~TDeviceChainImportPrefs() = default;

TDeviceChainImportPrefs& TDeviceChainImportPrefs::operator=(const TDeviceChainImportPrefs& other) {
  if (this != &other) {
    mReplaceExistingDevices = other.mReplaceExistingDevices.Value();
  }
  return *this;
}
