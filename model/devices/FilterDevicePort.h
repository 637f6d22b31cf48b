#pragma once

// TFilterDevicePort: one input or output of a device that the device graph wires
// (FilterDeviceGraph.h). A device keeps its ports in two lists (TFilterDevice::InputPorts,
// OutputPorts) and registers them as its node members, so that connections can name them by
// node path. The direction is fixed by the class and neither saved nor undoable.

#include "document/DocumentNode.h"

class TFilterDevicePort : public TDocumentNode {
public:
  static constexpr int kInput = 0;
  static constexpr int kOutput = 1;

  explicit TFilterDevicePort(int direction);

  int Direction() const { return mDirection; }

private:
  const int mDirection;
};
