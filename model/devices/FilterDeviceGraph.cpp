/*
 * Keeps the connection list in step with the order of the devices by clearing the connections at
 * their ports and building new ones between neighbours. The removal hook and the change hook both
 * clear through RemoveDeviceConnections, which goes port by port through RemovePortConnections.
 * The list is the one piece of state they share.
 */
#include "model/devices/FilterDeviceGraph.h"

#include "document/NamingRules.h"
#include "model/devices/FilterDevicePort.h"

#include <algorithm>

TFilterDeviceGraph::TFilterDeviceGraph() : mpConnections(new TDocumentList<TFilterDeviceGraphConnection>()) {
  AddNodeMember(mpConnections.Get(), MemberNameToElementName(TString(u"mpConnections")),
                kXmlReadWrite | kUndoable);
  InitTypeName();
}

bool TFilterDeviceGraph::IsPortConnected(const TFilterDevicePort* port) const {
  for (int i = 0; i < mpConnections->Count(); ++i) {
    if (mpConnections->At(i)->Touches(port)) {
      return true;
    }
  }
  return false;
}

void TFilterDeviceGraph::RemovePortConnections(const TFilterDevicePort* port) {
  for (int i = 0; i < mpConnections->Count();) {
    if (mpConnections->At(i)->Touches(port)) {
      // The index stays after a removal, since the next connection moves into the freed place and
      // would otherwise be skipped.
      mpConnections->RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void TFilterDeviceGraph::RemoveDeviceConnections(const TFilterDevice* device) {
  for (const TPtr<TFilterDevicePort>& port : device->InputPorts()) {
    RemovePortConnections(port.Get());
  }
  for (const TPtr<TFilterDevicePort>& port : device->OutputPorts()) {
    RemovePortConnections(port.Get());
  }
}

void TFilterDeviceGraph::OnWillRemoveDevice(TFilterDevice* device, int) { RemoveDeviceConnections(device); }

void TFilterDeviceGraph::OnDevicesChanged() {
  for (int i = 0; i < DeviceCount(); ++i) {
    RemoveDeviceConnections(GetDevice(i));
  }
  for (int i = 0; i + 1 < DeviceCount(); ++i) {
    const std::vector<TPtr<TFilterDevicePort>> outputs = GetDevice(i)->OutputPorts();
    const std::vector<TPtr<TFilterDevicePort>> inputs = GetDevice(i + 1)->InputPorts();
    // The shorter side decides: 3 outputs before 2 inputs give 2 connections, and the third output
    // stays free.
    const std::size_t pairs = std::min(outputs.size(), inputs.size());
    for (std::size_t j = 0; j < pairs; ++j) {
      RemovePortConnections(outputs[j].Get());
      RemovePortConnections(inputs[j].Get());
      const TPtr<TFilterDeviceGraphConnection> connection(new TFilterDeviceGraphConnection());
      // Both ends are set before the append, so the list never holds a half-made connection.
      connection->mpFrom->SetPointee(outputs[j].Get());
      connection->mpTo->SetPointee(inputs[j].Get());
      mpConnections->AppendNode(connection.Get());
    }
  }
}
