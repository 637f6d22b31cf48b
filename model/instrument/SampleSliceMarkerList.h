#pragma once

// TSampleSliceMarkerList: the slice markers of a sample.

#include "document/DocumentList.h"
#include "model/instrument/SampleSliceMarker.h"

class TSampleSliceMarkerList : public TDocumentList<TSampleSliceMarker> {
public:
  TSampleSliceMarkerList() { InitTypeName(); }
};
