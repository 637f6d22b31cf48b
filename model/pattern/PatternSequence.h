#pragma once

// TPatternSequence: the song's play order: entries that each name a pattern of the pool,
// optionally start a named section and list the tracks muted while they play; the current
// position, the sequencer's selection and the player's loop selection, and view settings
// stored with the song. It keeps the pattern at the current position, the current pattern and
// slot (at the song's selected track) and the sorted list of used patterns, and tells of their
// changes through bangs and one-shot events (made only while observed).
//
// A negative current position (from a file) reads as 0, a negative entry pattern as pattern
// 0. Pattern indices beyond the pool are kept (the getters fall back); nothing is sized by
// them.
//
// Everything runs on the document's GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceEvents.h"
#include "model/pattern/PatternSequenceSelection.h"
#include "model/pattern/PatternSongContext.h"

#include <vector>

class TPattern;
class TPatternTrack;

class TPatternSequence : public TDocumentNode {
public:
  explicit TPatternSequence(TPatternSongContext* song);

  void OnAfterLoading(bool succeeded) override;
  // The player's loop range becomes the saved loop selection.
  void OnBeforeSaving() override;

  // ---- changes
  // "Set Song Length in Sequencer": entries appended or removed at the end, as one change:
  // each entry is announced as it comes or goes, the used patterns are compared once at the
  // end (not twice per entry, which made long songs slow).
  void SetSongLength(int count);
  // "Change Pattern in Sequencer"; with `trim` the pool keeps only the patterns up to the last
  // one used or with content.
  void ChangePatternAt(int position, int patternIndex, bool trim);
  // Grows the pool to hold the pattern first; nothing for a position outside the list.
  void SetPatternAt(int position, int patternIndex);
  // Entry i plays patterns[i] for the entries the list reaches, as SetPatternAt would set them
  // one after the other (each assignment announced), as one change: the pool grown once, the
  // used patterns compared once.
  void SetPatternsAt(const std::vector<int>& patterns);
  void ClampPatternIndexes();
  void TrimPatternPool();
  // Every muted track value in first..last moves by delta.
  void ShiftMutedTracks(int first, int last, int delta);

  // ---- queries
  int EntryCount() const { return mpSequenceEntries->Count(); }
  TPatternSequenceEntry* EntryAt(int position) const;
  int CurrentPosition() const;
  // The pattern of the current entry, of the last one when the position lies past the end,
  // 0 without entries.
  int GetCurrentPatternIndex() const;
  TPattern* GetCurrentPattern() const;
  TPatternTrack* GetCurrentPatternTrack() const;
  // The greatest pattern an entry names or one of its slots aliases; 0 without entries.
  int HighestPatternIndex() const;
  // The last pattern with content or envelopes; 0 when none has any.
  int LastNonEmptyPatternIndex() const;
  // The distinct patterns the entries name, ascending.
  std::vector<int> ComputeUsedPatternIndices() const;
  const std::vector<int>& UsedPatternIndices() const { return mUsedPatterns; }
  std::vector<int> MutedTracksAt(int position) const;

  TDocumentList<TPatternSequenceEntry>& Entries() { return *mpSequenceEntries; }
  TPatternSequenceSelection& SequenceSelection() { return *mpSequenceSelection; }
  TPatternSequenceSelection& LoopSelection() { return *mpLoopSelection; }
  TObservableBaseType<int>& CurrentPatternIndex() { return mCurrentPatternIndex; }
  TObservableBang& CurrentPatternChanged() { return mCurrentPatternChanged; }
  TObservableBang& CurrentPatternTrackChanged() { return mCurrentPatternTrackChanged; }
  TObservableBang& SequenceChanged() { return mSequenceChanged; }
  TObservableBang& SectionStartsChanged() { return mSectionStartsChanged; }
  TObservableBang& SectionNamesChanged() { return mSectionNamesChanged; }
  TPatternSequencePosAddedObservable& PosAddedObservable() { return mPosAdded; }
  TPatternSequenceAssignmentChangedObservable& AssignmentChangedObservable() { return mAssignmentChanged; }
  TPatternSequenceUsedPatternsChangedObservable& UsedPatternsChangedObservable() { return mUsedPatternsChanged; }
  TPatternSequenceMutedTracksChangedObservable& MutedTracksChangedObservable() { return mMutedTracksChanged; }

  TObservableBaseType<int> mCurrentPosition{0};
  TObservableBaseType<int> mPatternNameWidth{0};
  TObservableBaseType<int> mPatternMatrixWidth{248};
  TObservableBaseType<int> mPatternSlotHeight{30};
  TObservableBaseType<int> mPatternSlotWidth{24};
  TObservableBaseType<int> mHighliteStep{2};
  TObservableBaseType<int> mHighliteOffset{0};
  TObservableBaseType<bool> mKeepSequenceSorted{true};

private:
  // Around the changes of a bulk operation: the used patterns are computed and compared once,
  // when the outermost one ends, against those before it began.
  class TEntryBatch {
  public:
    explicit TEntryBatch(TPatternSequence& sequence);
    ~TEntryBatch();
    TEntryBatch(const TEntryBatch&) = delete;
    TEntryBatch& operator=(const TEntryBatch&) = delete;

  private:
    TPatternSequence& mSequence;
  };
  bool InEntryBatch() const { return mEntryBatchDepth > 0; }
  // The position of the entry whose pattern value is the sender; -1 when none is.
  int PositionOfPatternValue(const TObservable* sender);
  void AttachEntry(TPatternSequenceEntry& entry);
  void DetachEntry(TPatternSequenceEntry& entry);
  void RefreshCurrentPattern();
  void RefreshCurrentPatternTrack();
  void CompareUsedPatterns();
  void UpdateCurrentPatternIndex();
  // After a change of the entries, with mUsedPatterns computed anew: the used-pattern event when
  // they differ from before (in a batch: when it ends), then the current pattern index,
  // pattern and pattern track.
  void FollowChangedEntries();
  // The pool's edit line kept inside the pattern's lines.
  void ClampPoolLineTo(int patternIndex);
  template <class TEvent>
  void SendSequenceEvent(TEvent& persistent, const TPtr<TEvent>& event, int code);

  void OnEntryAdded(TObservable* sender, int code);
  void OnEntryRemoved(TObservable* sender, int code);
  void OnEntryPatternChanged(TObservable* sender, int code);
  void OnEntryMutedTracksChanged(TObservable* sender, int code);
  void OnSectionStartChanged(TObservable* sender, int code);
  void OnSectionNameChanged(TObservable* sender, int code);
  void OnPositionChanged();

  TPatternSequencePosAddedObservable mPosAdded;
  TPatternSequenceAssignmentChangedObservable mAssignmentChanged;
  TPatternSequenceUsedPatternsChangedObservable mUsedPatternsChanged;
  TPatternSequenceMutedTracksChangedObservable mMutedTracksChanged;
  TObservableBaseType<int> mCurrentPatternIndex{0};
  TObservableBang mCurrentPatternChanged;
  TObservableBang mCurrentPatternTrackChanged;
  TObservableBang mSequenceChanged;
  TObservableBang mSectionStartsChanged;
  TObservableBang mSectionNamesChanged;
  TPtr<TDocumentList<TPatternSequenceEntry>> mpSequenceEntries;
  TPtr<TPatternSequenceSelection> mpSequenceSelection;
  TPtr<TPatternSequenceSelection> mpLoopSelection;
  std::vector<int> mPreviousUsedPatterns;
  std::vector<int> mUsedPatterns{0};
  int mEntryBatchDepth = 0;
  std::vector<int> mUsedPatternsBeforeBatch;
  // Where the last changed pattern value was found: a bulk assignment changes them in order.
  int mLastChangedPosition = -1;
  TWeakPtr<TPattern> mCurrentPattern;
  TWeakPtr<TPatternTrack> mCurrentPatternTrack;
  TPatternSongRef mSong;
};
