#pragma once

// TFilterDeviceGraphConnection: one connection of a device graph, from an output port to an
// input port, both named by document pointers, so that it survives saving and loading.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "model/devices/DocumentPtr.h"
#include "model/devices/FilterDevicePort.h"

class TFilterDeviceGraphConnection : public TDocumentNode {
public:
  TFilterDeviceGraphConnection();

  // True when either end points at the port.
  bool Touches(const TFilterDevicePort* port) const;

  TPtr<TDocumentPtr<TFilterDevicePort>> mpFrom;
  TPtr<TDocumentPtr<TFilterDevicePort>> mpTo;
};
