#pragma once

// TRecordManager: sample recording of a song. This form holds the one saved member.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"

class TRecordManager : public TDocumentNode {
public:
  // When a recording starts and stops: at once, or synchronised with the pattern.
  enum TQuantizationMode : int {
    kQuantizationModeNone = 0,
    kQuantizationModePattern = 1,
  };

  TRecordManager();
  ~TRecordManager() override;

  // The track whose device chain processes the input while recording; -1 for none. Saved and
  // recorded for undo.
  TObservableBaseType<int> mLinkedTrackIndex{-1};
};

template <>
struct TEnumValueNames<TRecordManager::TQuantizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Pattern"};
    return kNames;
  }
};
