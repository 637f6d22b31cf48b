/*
 * Makes the device and attaches it to its document in a second step, once the constructor has
 * finished.
 */
#include "player/routing/SendDspDevice.h"

#include "model/devices/SendDevice.h"

TSendDspDevice::TSendDspDevice(TSendDevice* document) : TMultiSendDspDevice(document) {}

TDspDevice* CreateSendDspDevice(TFilterDevice* document, int flag) {
  auto* send = dynamic_cast<TSendDevice*>(document);
  if (!send) {
    return nullptr;
  }
  auto* device = new TSendDspDevice(send);
  device->AttachToDocument();
  return device;
}
