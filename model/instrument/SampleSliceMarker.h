/*
 * Holds one slice position as a document node whose value is saved, can be undone and notifies
 * observers, which is how the marker list learns of moves.
 */
#pragma once

// TSampleSliceMarker: a slice position in a sample's frames.

#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"

#include <cstdint>

class TSampleSliceMarker : public TDocumentNode {
public:
  explicit TSampleSliceMarker(uint32_t samplePosition = 0) : mSamplePosition(samplePosition) {
    AddObservableMember(mSamplePosition, LUMBO_MEMBER_ELEMENT_NAME(mSamplePosition), kXmlReadWrite | kUndoable);
    InitTypeName();
  }

  TObservableBaseType<uint32_t> mSamplePosition;
};
