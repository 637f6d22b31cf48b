/*
 * Keeps the routes in three nested lists, by device, channel and instrument, searched from the
 * front and grown at the end. SetRouting finds or creates each level, fills in the route and then
 * announces it; Clear detaches the whole content before it announces the removals. Both announce
 * from local copies, so a listener may change the table while it is being called.
 */
#include "model/instrument/MidiInputRoutingTable.h"

#include "base/core/Ptr.h"

#include <algorithm>

namespace {

// Without notifiers on the template no event is made; otherwise the TPtr holds the new event until
// Notify has returned.
template <class TEvent, class... TArgs>
void AnnounceRoutingEvent(TEvent& templateEvent, TArgs&&... args) {
  if (!templateEvent.HasNotifiers()) {
    return;
  }
  const TPtr<TEvent> event(new TEvent(std::forward<TArgs>(args)...));
  event->CopyNotifiersFrom(templateEvent);
  event->Notify(TObservable::kDidChange);
}

}  // namespace

TMidiInputRoutingTable::TMidiInputRoutingTable() { InitTypeName(); }

void TMidiInputRoutingTable::SetRouting(const TString& deviceName, int channel, std::pair<int, int> range,
                                        std::pair<int, int> key) {
  auto device = std::find_if(mDevices.begin(), mDevices.end(),
                             [&](const TDeviceEntry& entry) { return entry.mDeviceName == deviceName; });
  if (device == mDevices.end()) {
    // Growing the vector may invalidate the old iterator, so the one insert returns takes its
    // place.
    device = mDevices.insert(mDevices.end(), TDeviceEntry{deviceName, {}});
  }
  auto channels = std::find_if(device->mChannels.begin(), device->mChannels.end(),
                               [&](const TChannelEntry& entry) { return entry.mChannel == channel; });
  if (channels == device->mChannels.end()) {
    channels = device->mChannels.insert(device->mChannels.end(), TChannelEntry{channel, {}});
  }
  auto route = std::find_if(channels->mRoutes.begin(), channels->mRoutes.end(),
                            [&](const TRoute& entry) { return entry.mInstrumentIndex == key.first; });
  // Has to be decided before the insert, after which a new route can't be told from a known one.
  const bool isNew = route == channels->mRoutes.end();
  if (isNew) {
    route = channels->mRoutes.insert(channels->mRoutes.end(), TRoute{deviceName, channel, key.first});
  }
  // Runs for new and known routes alike; a new one holds -1 in these three fields until here.
  route->mNoteRangeLow = range.first;
  route->mNoteRangeHigh = range.second;
  route->mAssignedTrack = key.second;
  // A copy, because a listener that calls SetRouting or Clear may move or destroy the element the
  // iterator points at.
  const TRoute entered = *route;
  if (isNew) {
    AnnounceRoutingEvent(mRoutingAdded, entered.mDeviceName, entered.mChannel, entered.mInstrumentIndex,
                         entered.mAssignedTrack, entered.mNoteRangeLow, entered.mNoteRangeHigh);
  } else {
    AnnounceRoutingEvent(mRoutingChanged, entered.mDeviceName, entered.mChannel, entered.mInstrumentIndex,
                         entered.mAssignedTrack, entered.mNoteRangeLow, entered.mNoteRangeHigh);
  }
}

void TMidiInputRoutingTable::Clear() {
  // Listeners may set routes again while they hear of the removals: the table is empty first.
  const std::vector<TDeviceEntry> removed = std::move(mDevices);
  mDevices.clear();
  for (const TDeviceEntry& device : removed) {
    for (const TChannelEntry& channel : device.mChannels) {
      for (const TRoute& route : channel.mRoutes) {
        AnnounceRoutingEvent(mRoutingRemoved, device.mDeviceName, channel.mChannel, route.mInstrumentIndex);
      }
    }
  }
}

// The routes are copied out, so later changes to the table don't reach the returned list.
std::vector<TMidiInputRoutingTable::TRoute> TMidiInputRoutingTable::Routes() const {
  std::vector<TRoute> routes;
  for (const TDeviceEntry& device : mDevices) {
    for (const TChannelEntry& channel : device.mChannels) {
      routes.insert(routes.end(), channel.mRoutes.begin(), channel.mRoutes.end());
    }
  }
  return routes;
}
