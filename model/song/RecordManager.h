#pragma once

// TRecordManager: sample recording of a song. This form holds the one saved member and the
// recording state that loading a new song ends.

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

  // Whether a recording runs; StopRecording ends it (nothing when none runs).
  bool IsRecording() const { return mRecording; }
  void StartRecording() { mRecording = true; }
  void StopRecording() { mRecording = false; }

private:
  bool mRecording = false;
};

template <>
struct TEnumValueNames<TRecordManager::TQuantizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Pattern"};
    return kNames;
  }
};
