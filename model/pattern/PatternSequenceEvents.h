#pragma once

// The one-shot events of the pattern sequence: an entry added (before and after), an entry's
// pattern changed (old pattern before, new after), an entry's muted tracks changed (the list
// before and after), and the sorted list of used patterns changed.

#include "base/core/Ptr.h"
#include "document/Observable.h"

#include <utility>
#include <vector>

class TPatternSequenceEntry;

class TPatternSequencePosAddedObservable : public TObservableOneShotBang {
public:
  TPatternSequencePosAddedObservable();
  TPatternSequencePosAddedObservable(TPatternSequenceEntry* entry, int position);
  ~TPatternSequencePosAddedObservable() override;

  TPtr<TPatternSequenceEntry> mpEntry;
  int mPosition = -1;
  int mPatternIndex = -1;
  std::vector<int> mMutedTracks;
};

class TPatternSequenceAssignmentChangedObservable : public TObservableOneShotBang {
public:
  TPatternSequenceAssignmentChangedObservable() = default;
  TPatternSequenceAssignmentChangedObservable(int position, int patternIndex)
      : mPosition(position), mPatternIndex(patternIndex) {}

  int mPosition = -1;
  int mPatternIndex = -1;
};

class TPatternSequenceMutedTracksChangedObservable : public TObservableOneShotBang {
public:
  TPatternSequenceMutedTracksChangedObservable() = default;
  TPatternSequenceMutedTracksChangedObservable(int position, std::vector<int> mutedTracks)
      : mPosition(position), mMutedTracks(std::move(mutedTracks)) {}

  int mPosition = -1;
  std::vector<int> mMutedTracks;
};

class TPatternSequenceUsedPatternsChangedObservable : public TObservableOneShotBang {
public:
  TPatternSequenceUsedPatternsChangedObservable() = default;
  TPatternSequenceUsedPatternsChangedObservable(int kind, std::vector<int> usedPatterns)
      : mKind(kind), mUsedPatterns(std::move(usedPatterns)) {}

  int mKind = 3;
  std::vector<int> mUsedPatterns;
};
