#pragma once

// TRecordManager: sample recording of a song. This form holds the one saved member.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TRecordManager : public TDocumentNode {
public:
  TRecordManager();
  ~TRecordManager() override;

  // The track whose device chain processes the input while recording; -1 for none.
  TObservableBaseType<int> mLinkedTrackIndex{-1};
};
