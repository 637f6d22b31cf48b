#pragma once

// TPatternPool: the song's store of patterns, addressed by their position (the pattern index).
// Every pattern holds one slot per sequencer track of the song, in track order, so the song's
// track operations are mirrored here in every pattern. The pool is also the hub through which
// the rest of the program follows pattern content: an edit line the player may follow, the
// line-change listeners (player side and song time), and the events of every pattern, slot and
// slot automation repeated through the pool's own observables, so that an observer attaches
// once. Its events are made only while someone observes them.
//
//   pool.SetNumberOfPatterns(4);                 // one undo step; slots for every track
//   pool.AddLineChangeListener(this, &OnLine);   // every line change of every pattern
//
// Structural changes hold the command queues of the calling role, so that the engine receives
// their commands together. Everything but the line-change forwarding runs on the GUI thread;
// line changes reach the listeners on the thread that changes the line.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternPoolEvents.h"
#include "model/pattern/PatternTrackAliasChangedObservable.h"
#include "model/pattern/PatternTrackListEvents.h"
#include "model/pattern/TrackAutomationEventObservable.h"

#include <vector>

class TFilterDeviceParameter;
class TKorvaneSong;
class TPattern;
class TPatternLine;
class TPatternLineContainer;
class TPatternTrack;
class TSequencerTrack;

class TPatternPool : public TDocumentNode {
public:
  static constexpr int kMaxPatternLength = 512;

  using TLineChangeFunction = void (*)(void* receiver, TPattern* pattern, TPatternTrack* track, int row,
                                       const TPatternLine& oldLine, const TPatternLine& newLine);

  explicit TPatternPool(TKorvaneSong* song);
  ~TPatternPool() override;

  void OnAfterLoading(bool succeeded) override;
  void OnEndUndoRedo() override;

  // ---- structure, each one undo step of its name
  // One pattern of the default length, cleared, and the edit line 0.
  void Reset();
  // "Change Number of Patterns": new patterns at the end, or from the end, releasing every
  // alias to a pattern before it goes.
  void SetNumberOfPatterns(int count);
  // "Insert Track": a slot of the track's kind in every pattern (the song inserted the track).
  void InsertTrack(TSequencerTrack* track, int index);
  // "Delete Track": the slot at the index leaves every pattern, its aliases released first.
  void DeleteTrack(int index);
  // "Swap Tracks".
  void SwapTracks(int first, int second);
  // The track references of pattern commands and envelopes (send numbers and the meta devices'
  // track commands) as the song's track operations change the list: the references to a track
  // that goes, the ones in [first, last] moved by delta, and two tracks exchanged. The commands
  // come with the command rewriting; until then no command names a track.
  void RemoveTrackReferences(int index);
  void ShiftTrackReferences(int first, int last, int delta);
  void SwapTrackReferences(int first, int second);
  // The effect numbers and envelopes of a track's devices after its chain changed: a device
  // inserted at the index (not appended), removed from it, or two exchanged. They come with the
  // command rewriting; until then the patterns keep their commands.
  void ChangeEffectNumbersForInsertedDevice(int trackIndex, int deviceIndex);
  void ChangeEffectNumbersForRemovedDevice(int trackIndex, int deviceIndex);
  void ChangeEffectNumbersForSwappedDevices(int trackIndex, int first, int second);
  // "Set Number of Lines in Pattern"; the edit line stays inside the current pattern.
  void SetNumberOfLinesInPattern(int patternIndex, int count);
  // The pattern's length; the default length for an index past the end.
  int NumberOfLinesInPattern(int patternIndex) const;
  // The lines that play before the first pattern break ("ZB") of any slot.
  int PlayedNumberOfLinesInPattern(int patternIndex) const;
  // The slots of the first pattern; 0 without patterns.
  int NumberOfTracks() const;
  // A new pattern with a slot for every track of the song, appended (as SetNumberOfPatterns
  // makes them).
  TPattern* AppendPattern();
  // Every pattern its list position.
  void RenumberPatterns();

  // ---- access
  int NumberOfPatterns() const;
  // Null outside the pool.
  TPattern* PatternAt(int index) const;
  TDocumentList<TPattern>& Patterns() { return *mpPatterns; }
  // The slot of the track in the pattern, which forwards to its alias target; null outside
  // the pool.
  TPatternTrack* PatternTrackAt(int patternIndex, int trackIndex) const;
  TPatternLineContainer* PatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot when it shows its own lines; null for an alias slot and outside the pool.
  TPatternLineContainer* OwnPatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot of the track in the song's current pattern; null when there is none.
  TPatternLineContainer* CurrentPatternTrackLines(int trackIndex) const;
  TPatternClipboard& TempClipboard() { return *mpTempClipboard; }
  TDocumentList<TPatternClipboard>& Clipboards() { return *mpClipBoards; }
  // The default length in 1..512 (a file may hold any number).
  int DefaultPatternLength() const;

  // ---- line-change listeners: called in registration order; a listener may add and remove
  // listeners (itself too) during a pass, and passes may nest.
  void AddLineChangeListener(void* receiver, TLineChangeFunction function);
  // The first equal pair; nothing when there is none.
  void RemoveLineChangeListener(void* receiver, TLineChangeFunction function);

  // ---- automation state of the track device parameters: kept up to date here and consumed
  // by the parameters' views; the flags tell that a refresh waits for loading or undo to end.
  void RefreshParameterAutomationStates();
  void UpdateEnvelopeState(TFilterDeviceParameter* parameter, int trackIndex);
  bool IsRefreshPendingAfterLoading() const { return mRefreshAfterLoading; }
  bool IsRefreshPendingAfterUndoRedo() const { return mRefreshAfterUndoRedo; }

  // ---- the repeated events
  TPatternWasAddedObservable& PatternAddedObservable() { return mPatternAdded; }
  TPatternWasRemovedObservable& PatternRemovedObservable() { return mPatternRemoved; }
  TPatternsSwappedObservable& PatternsSwappedObservable() { return mPatternsSwapped; }
  TPatternTrackWasAddedObservable& PatternTrackAddedObservable() { return mTrackAdded; }
  TPatternTrackWasRemovedObservable& PatternTrackRemovedObservable() { return mTrackRemoved; }
  TPatternTracksSwappedObservable& PatternTracksSwappedObservable() { return mTracksSwapped; }
  TPatternTrackAliasChangedObservable& AliasChangedObservable() { return mAliasChanged; }
  TTrackAutomationAddedObservable& AutomationAddedObservable() { return mAutomationAdded; }
  TTrackAutomationRemovedObservable& AutomationRemovedObservable() { return mAutomationRemoved; }
  TTrackAutomationChangedObservable& AutomationChangedObservable() { return mAutomationChanged; }
  TNumberOfLinesInPatternChangedObservable& NumberOfLinesChangedObservable() { return mNumberOfLinesChanged; }
  TObservableBang& PatternNameBang() { return mPatternNameChanged; }

  // The edit line inside the current pattern: not saved, not undone. A change moves a stopped
  // engine that the song follows.
  TObservableBaseType<int>& CurrentLine() { return mCurrentLine; }

  TObservableBaseType<int> mHighliteStep{0};
  TObservableBaseType<int> mDefaultPatternLength{64};

private:
  struct TLineChangeListener {
    void* mReceiver;
    TLineChangeFunction mFunction;
  };

  static void OnPatternLineChanged(void* pool, TPattern* pattern, TPatternTrack* track, int row,
                                   const TPatternLine& oldLine, const TPatternLine& newLine);
  static void OnPatternLineSet(void* pool, TPattern* pattern, TPatternTrack* track, int row);
  static void OnPatternCommandEntered(void* pool, TPatternTrack* track, TCharacterPair number);
  void AttachPattern(TPattern& pattern);
  void DetachPattern(TPattern& pattern);
  void AttachPatternTrack(TPatternTrack& track);
  void DetachPatternTrack(TPatternTrack& track);
  // The envelope states of every envelope of the slot, or the pending flag while the song is
  // loading or in undo or redo.
  void UpdateEnvelopeStatesOf(TPatternTrack& track);
  bool IsLoadingOrInUndoRedo() const;

  void OnPatternAdded(TObservable* sender, int code);
  void OnPatternRemoved(TObservable* sender, int code);
  void OnPatternsSwapped(TObservable* sender, int code);
  void OnTrackAdded(TObservable* sender, int code);
  void OnTrackRemoved(TObservable* sender, int code);
  void OnTracksSwapped(TObservable* sender, int code);
  void OnAliasChanged(TObservable* sender, int code);
  void OnAutomationAddedOrRemoved(TObservable* sender, int code);
  void OnAutomationChanged(TObservable* sender, int code);
  void OnNumberOfLinesChanged(TObservable* sender, int code);
  void OnPatternNameChanged(TObservable* sender, int code);
  void OnCurrentLineChanged(TObservable* sender, int code);

  TWeakPtr<TKorvaneSong> mSong;
  TPtr<TPatternClipboard> mpTempClipboard;
  TPtr<TDocumentList<TPatternClipboard>> mpClipBoards;
  TPtr<TDocumentList<TPattern>> mpPatterns;
  TObservableBaseType<int> mCurrentLine{0};

  TPatternWasAddedObservable mPatternAdded;
  TPatternWasRemovedObservable mPatternRemoved;
  TPatternsSwappedObservable mPatternsSwapped;
  TPatternTrackWasAddedObservable mTrackAdded;
  TPatternTrackWasRemovedObservable mTrackRemoved;
  TPatternTracksSwappedObservable mTracksSwapped;
  TPatternTrackAliasChangedObservable mAliasChanged;
  TTrackAutomationAddedObservable mAutomationAdded;
  TTrackAutomationRemovedObservable mAutomationRemoved;
  TTrackAutomationChangedObservable mAutomationChanged;
  TNumberOfLinesInPatternChangedObservable mNumberOfLinesChanged;
  TObservableBang mPatternNameChanged;

  std::vector<TLineChangeListener> mLineChangeListeners;
  int mListenerIteration = -1;
  bool mRefreshAfterLoading = false;
  bool mRefreshAfterUndoRedo = false;
};
