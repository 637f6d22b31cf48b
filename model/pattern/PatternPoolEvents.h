#pragma once

// The pool's own events about its pattern list: a pattern added (with its slots and their
// aliases), removed or swapped, each repeating what the list reported, and a pattern's number
// of lines about to change or changed. The pool repeats the events of its patterns, slots and
// slot automations through its own instances of their classes as well.

#include "base/core/Ptr.h"
#include "document/DocumentListEvents.h"

#include <vector>

class TPattern;
class TPatternTrack;

class TPatternWasAddedObservable : public TDocumentWasAddedObservable {
public:
  TPatternWasAddedObservable();
  TPatternWasAddedObservable(const TDocumentWasAddedObservable& listEvent, TPattern* pattern);
  ~TPatternWasAddedObservable() override;

  TPtr<TPattern> mpPattern;
  // In slot order.
  std::vector<TPtr<TPatternTrack>> mTracks;
  std::vector<int> mAliasPatternIndices;
};

class TPatternWasRemovedObservable : public TDocumentWasRemovedObservable {
public:
  using TDocumentWasRemovedObservable::TDocumentWasRemovedObservable;
  TPatternWasRemovedObservable() = default;
  explicit TPatternWasRemovedObservable(const TDocumentWasRemovedObservable& listEvent)
      : TDocumentWasRemovedObservable(listEvent) {}
};

class TPatternsSwappedObservable : public TDocumentListElementsSwappedObservable {
public:
  TPatternsSwappedObservable() = default;
  explicit TPatternsSwappedObservable(const TDocumentListElementsSwappedObservable& listEvent)
      : TDocumentListElementsSwappedObservable(listEvent) {}
};

class TNumberOfLinesInPatternChangedObservable : public TObservableOneShotBang {
public:
  TNumberOfLinesInPatternChangedObservable() = default;
  TNumberOfLinesInPatternChangedObservable(int numberOfLines, int patternIndex)
      : mNumberOfLines(numberOfLines), mPatternIndex(patternIndex) {}

  int mNumberOfLines = -1;
  int mPatternIndex = -1;
};
