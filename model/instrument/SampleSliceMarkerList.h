#pragma once

// TSampleSliceMarkerList: the slice markers of a sample.

#include "document/DocumentList.h"
#include "model/instrument/SampleSliceMarker.h"

class TSampleSliceMarkerList : public TDocumentList<TSampleSliceMarker> {
public:
  TSampleSliceMarkerList() { InitTypeName(); }

  // The markers of the generator's first sample go, and with them the slices behind it.
  void DeleteAllMarkers(bool notifyRemoval);
};
