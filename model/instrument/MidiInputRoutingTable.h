#pragma once

// TMidiInputRoutingTable: which instrument and track receive which MIDI input; the song
// rebuilds it whole from its instruments' MIDI input properties. Routes are kept per device
// name (exact, case matters) and per channel, each level in order of first appearance, and
// within a channel one route per instrument. The table is run-time data, never saved.
//
// GUI thread.

#include "base/text/String.h"
#include "document/DocumentNode.h"

#include <vector>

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
  ~TMidiInputRoutingTable() override;

  // Enters the route of the instrument on the device and channel, or updates its range and
  // track.
  void SetRouting(const TString& deviceName, int channel, int noteRangeLow, int noteRangeHigh,
                  int instrumentIndex, int assignedTrack);
  void Clear();
  // Every route: by device, then channel, then instrument, each in order of first appearance.
  std::vector<TRoute> Routes() const;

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
};
