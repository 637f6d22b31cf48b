#pragma once

// TMidiInputRoutingTable: which instrument and track receive which MIDI input; the song
// rebuilds it whole from its instruments' MIDI input properties. Routes are kept per device
// name (exact, case matters) and per channel, each level in order of first appearance, and
// within a channel one route per instrument. The table is run-time data, never saved.
//
// Every added, changed or removed route is announced with a fresh event object that carries
// the route's data and the notifiers of the table's long-lived template event of its kind.
//
// GUI thread.

#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"

#include <utility>
#include <vector>

// A route that entered the table, or (the changed event) a route after SetRouting updated it.
class TMidiInputRoutingAddedObservable : public TObservableOneShotBang {
public:
  TMidiInputRoutingAddedObservable() = default;
  TMidiInputRoutingAddedObservable(const TString& deviceName, int channel, int instrumentIndex, int assignedTrack,
                                   int noteRangeLow, int noteRangeHigh)
      : mDeviceName(deviceName),
        mChannel(channel),
        mInstrumentIndex(instrumentIndex),
        mAssignedTrack(assignedTrack),
        mNoteRangeLow(noteRangeLow),
        mNoteRangeHigh(noteRangeHigh) {}

  TString mDeviceName;
  int mChannel = 0;
  int mInstrumentIndex = -1;
  int mAssignedTrack = -1;
  int mNoteRangeLow = -1;
  int mNoteRangeHigh = -1;
};

class TMidiInputRoutingChangedObservable : public TMidiInputRoutingAddedObservable {
public:
  using TMidiInputRoutingAddedObservable::TMidiInputRoutingAddedObservable;
};

class TMidiInputRoutingRemovedObservable : public TObservableOneShotBang {
public:
  TMidiInputRoutingRemovedObservable() = default;
  TMidiInputRoutingRemovedObservable(const TString& deviceName, int channel, int instrumentIndex)
      : mDeviceName(deviceName), mChannel(channel), mInstrumentIndex(instrumentIndex) {}

  TString mDeviceName;
  int mChannel = 0;
  int mInstrumentIndex = -1;
};

class TMidiInputRoutingTable : public TDocumentNode {
public:
  struct TRoute {
    TString mDeviceName;
    int mChannel = 0;
    int mInstrumentIndex = -1;
    int mNoteRangeLow = -1;
    int mNoteRangeHigh = -1;
    int mAssignedTrack = -1;
  };

  TMidiInputRoutingTable();

  // Enters the route of the key's instrument on the device and channel, or updates its range
  // and track: `range` is (low, high), `key` is (instrument index, assigned track). Announces
  // an added route, or a changed one (also when nothing changed).
  void SetRouting(const TString& deviceName, int channel, std::pair<int, int> range, std::pair<int, int> key);
  // Empties the table, then announces the removal of every route in table order.
  void Clear();
  // Every route: by device, then channel, then instrument, each in order of first appearance.
  std::vector<TRoute> Routes() const;

  TMidiInputRoutingAddedObservable& RoutingAddedObservable() { return mRoutingAdded; }
  TMidiInputRoutingChangedObservable& RoutingChangedObservable() { return mRoutingChanged; }
  TMidiInputRoutingRemovedObservable& RoutingRemovedObservable() { return mRoutingRemoved; }

private:
  struct TChannelEntry {
    int mChannel = 0;
    std::vector<TRoute> mRoutes;
  };
  struct TDeviceEntry {
    TString mDeviceName;
    std::vector<TChannelEntry> mChannels;
  };

  std::vector<TDeviceEntry> mDevices;
  TMidiInputRoutingAddedObservable mRoutingAdded;
  TMidiInputRoutingChangedObservable mRoutingChanged;
  TMidiInputRoutingRemovedObservable mRoutingRemoved;
};
