#pragma once

// TFilterDeviceGraph: a device chain that also keeps connections from output ports to input
// ports of its devices and rewires them whenever the order of its devices changes: after every
// rewiring output port j of each device is connected to input port j of the next one, for
// every j both have, and nothing else touches those ports. A device without ports breaks the
// series there. A device's connections go before it is removed.
//
// What flows along a connection is the audio side's; the graph keeps the document side. GUI
// thread, like every chain.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceGraphConnection.h"

class TFilterDevicePort;

class TFilterDeviceGraph : public TFilterDeviceContainer {
public:
  TFilterDeviceGraph();

  void OnWillRemoveDevice(TFilterDevice* device, int index) override;
  void OnDevicesChanged() override;

  bool IsPortConnected(const TFilterDevicePort* port) const;
  // Each connection with the port at either end, one removal (and undo record) at a time.
  void RemovePortConnections(const TFilterDevicePort* port);
  // Of the device's input ports, then of its output ports.
  void RemoveDeviceConnections(const TFilterDevice* device);

  TDocumentList<TFilterDeviceGraphConnection>& Connections() { return *mpConnections; }

private:
  TPtr<TDocumentList<TFilterDeviceGraphConnection>> mpConnections;
};
