#pragma once

// TEnvelopeSelectionContent: the portable copy of a selected envelope span: its points with
// times from the span's start and the span's length. It travels between envelopes as its XML
// through the application's clipboard of its document type ("EnvelopeSelectionContent").
// Made by TEnvelope::CopySelection or read from the clipboard; belongs to no envelope.

#include "document/DocumentNode.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <deque>

class TApplicationClipboard;

class TEnvelopeSelectionContent : public TDocumentNode {
public:
  TEnvelopeSelectionContent();

  // The clipboard registered for this node's document type; null when there is none.
  TApplicationClipboard* ClipboardSlot() const;
  // The points with times moved so that the first lies at the offset; the length given.
  void Fill(const std::deque<TEnvelopePoint>& points, int offset, int rangeLength);
  // The length, and from the last point backwards the points that lie at or beyond it
  // (measured from the first point) removed.
  void SetRangeLength(int length);

  TObservableList<TObservableBaseType<TEnvelopePoint>> mPoints;
  TObservableBaseType<int> mRangeLength{0};
};
