#include "model/instrument/MidiInputRoutingTable.h"

#include <algorithm>

TMidiInputRoutingTable::TMidiInputRoutingTable() { InitTypeName(); }

TMidiInputRoutingTable::~TMidiInputRoutingTable() = default;

void TMidiInputRoutingTable::SetRouting(const TString& deviceName, int channel, int noteRangeLow,
                                        int noteRangeHigh, int instrumentIndex, int assignedTrack) {
  auto device = std::find_if(mDevices.begin(), mDevices.end(),
                             [&](const TDeviceEntry& entry) { return entry.mDeviceName == deviceName; });
  if (device == mDevices.end()) {
    device = mDevices.insert(mDevices.end(), TDeviceEntry{deviceName, {}});
  }
  auto channels = std::find_if(device->mChannels.begin(), device->mChannels.end(),
                               [&](const TChannelEntry& entry) { return entry.mChannel == channel; });
  if (channels == device->mChannels.end()) {
    channels = device->mChannels.insert(device->mChannels.end(), TChannelEntry{channel, {}});
  }
  auto route = std::find_if(channels->mRoutes.begin(), channels->mRoutes.end(),
                            [&](const TRoute& entry) { return entry.mInstrumentIndex == instrumentIndex; });
  if (route == channels->mRoutes.end()) {
    route = channels->mRoutes.insert(channels->mRoutes.end(), TRoute{deviceName, channel, instrumentIndex});
  }
  route->mNoteRangeLow = noteRangeLow;
  route->mNoteRangeHigh = noteRangeHigh;
  route->mAssignedTrack = assignedTrack;
}

void TMidiInputRoutingTable::Clear() { mDevices.clear(); }

std::vector<TMidiInputRoutingTable::TRoute> TMidiInputRoutingTable::Routes() const {
  std::vector<TRoute> routes;
  for (const TDeviceEntry& device : mDevices) {
    for (const TChannelEntry& channel : device.mChannels) {
      routes.insert(routes.end(), channel.mRoutes.begin(), channel.mRoutes.end());
    }
  }
  return routes;
}
