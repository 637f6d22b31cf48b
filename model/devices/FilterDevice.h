#pragma once

// TFilterDevice: the document side of a device in a device chain. This form carries the
// chain's selection flag only.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TFilterDevice : public TDocumentNode {
public:
  TFilterDevice();
  ~TFilterDevice() override;

  // The chain's selection (TFilterDeviceContainer::SelectDevice): saved, not undone.
  TObservableBaseType<bool> mIsSelected{false};
};
