#pragma once

// TDeviceChainImportPrefs: whether a loaded effect chain replaces the devices of the chain it
// is loaded into, or is appended to them.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TDeviceChainImportPrefs : public TDocumentNode {
public:
  TDeviceChainImportPrefs();
  ~TDeviceChainImportPrefs() override;
  // Copies the value through its observable, so observers hear of the change.
  TDeviceChainImportPrefs& operator=(const TDeviceChainImportPrefs& other);

  TObservableBaseType<bool> mReplaceExistingDevices{true};
};
