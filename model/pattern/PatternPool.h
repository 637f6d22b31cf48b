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
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternPoolEvents.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrackAliasChangedObservable.h"
#include "model/pattern/PatternTrackListEvents.h"
#include "model/pattern/TrackAutomationEventObservable.h"

#include <cstdint>
#include <utility>
#include <vector>

class TFilterDevice;
class TFilterDeviceParameter;
class TInstrumentCommandOperationFilter;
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

  explicit TPatternPool(TPatternSongContext* song);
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
  // "Insert Track": the slots of several tracks the song inserted from the index on, in their
  // order, added to each pattern as one change (TPattern::InsertTracksFor).
  void InsertTracks(const std::vector<TSequencerTrack*>& tracks, int index);
  // "Delete Track": the slot at the index leaves every pattern, its aliases released first.
  void DeleteTrack(int index);
  // "Swap Tracks".
  void SwapTracks(int first, int second);
  // ---- command rewriting: pattern commands and envelopes keep addressing the same devices,
  // tracks, slices and phrases while those move. Each runs inside the caller's open undo step
  // and names it (when it has no name yet) as given; every slot's own lines are rewritten
  // through GetLine and SetLine without the set-line listeners; alias slots keep theirs.
  //
  // The track references (send numbers of the send devices' receivers, track numbers of the
  // meta devices' destination tracks) in commands and envelope points, as the song's track
  // operations change the list: the references to a track that goes (called while it is still
  // there; points removed, an envelope left empty by that removed too), those in
  // [first, last] moved by delta (called after the change; a result outside 0..255 clears the
  // command or removes the point), and two tracks exchanged. No undo name of their own.
  void RemoveTrackReferences(int index);
  void ShiftTrackReferences(int first, int last, int delta);
  void SwapTrackReferences(int first, int second);
  // "Change Effect Numbers in Pattern": the device commands ('1'..'Y') and envelopes of a
  // track's devices after its chain changed: a device inserted at the index (not appended),
  // removed from it (called before it goes), or two exchanged. A command would need a device
  // past 34 is cleared; MIDI command data and the 'Z' commands never change.
  void ChangeEffectNumbersForInsertedDevice(int trackIndex, int deviceIndex);
  void ChangeEffectNumbersForRemovedDevice(int trackIndex, int deviceIndex);
  void ChangeEffectNumbersForSwappedDevices(int trackIndex, int first, int second);
  // "0S" slice numbers of the sample of the instrument (by its index in the song), in the
  // note columns the keyzones give to that sample alone: "Shift Slice Marker References in
  // Pattern" (values in [first, last] to (value + delta) mod 256, so 255 moves down by one)
  // and "Swap Slice Marker References in Pattern".
  void ShiftSliceMarkerReferences(int instrumentIndex, int sampleIndex, int first, int last, int delta);
  void SwapSliceMarkerReferences(int instrumentIndex, int sampleIndex, int first, int second);
  // "Remove Slice Marker Reference in Pattern": the "0S" commands with the slice's value go.
  void RemoveSliceMarkerReferences(int instrumentIndex, int sampleIndex, int slice);
  // "Ramp Slice Marker References in Pattern": notes of the instrument (named explicitly) that
  // equal a pair's old note get its new note, each compared with the note before the ramp;
  // the empty note also empties instrument, volume, panning and delay.
  void RampSliceMarkerReferences(int instrumentIndex, const std::vector<std::pair<int, int>>& notes);
  // "Shift Phrase References in Pattern": "0Z" values (phrases counted from 1) of the phrases
  // [first, last] (counted from 0) moved by delta, in the instrument's note columns and the
  // lines that play nothing else.
  void ShiftPhraseReferences(int instrumentIndex, int first, int last, int delta);
  // The sample commands (note columns) and effect columns of the number in the sequencer
  // tracks, as far as the filter takes them: those of the value cleared, those in
  // [first, last] to (value + delta) mod 256, and two values exchanged. No undo name.
  void ClearCommandReferences(TCharacterPair number, const TInstrumentCommandOperationFilter& filter,
                              int value);
  void ShiftCommandReferences(TCharacterPair number, const TInstrumentCommandOperationFilter& filter,
                              int first, int last, int delta);
  void SwapCommandReferences(TCharacterPair number, const TInstrumentCommandOperationFilter& filter,
                             int first, int second);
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
  // The indices of the patterns from `from` on (all of them when it is not set).
  void RenumberPatterns(int from = 0);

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

  // ---- line writes held (PatternPoolLineWrites.cpp): a load or an import writes its lines
  // inside a hold. Meanwhile a changed line of a slot updates neither the automation caches nor
  // the line's listeners; when the outermost hold ends, each changed slot (and each slot that
  // shows it) rebuilds its cache once, and every changed row reaches the callbacks and the
  // line-change listeners once, from the line it held before the hold to the one it holds
  // after it. The parameters' automation states (below) are refreshed once, after the caches,
  // instead of at each change the hold saw. Holds nest; only the GUI thread holds.
  class TLineWriteHold {
  public:
    explicit TLineWriteHold(TPatternPool& pool);
    ~TLineWriteHold();
    TLineWriteHold(const TLineWriteHold&) = delete;
    TLineWriteHold& operator=(const TLineWriteHold&) = delete;

  private:
    TWeakPtr<TPatternPool> mPool;
  };
  bool IsHoldingLineWrites() const { return mLineWriteHolds > 0; }
  // The slot's row changed while held; the first line before the change is kept.
  void HoldLineChange(TPatternTrack& slot, int row, const TPatternLine& oldLine);
  // The slots that show the slot of the track in the pattern (aliases of it), from a list that
  // is built again only after the slots' layout changed (patterns or slots added, removed or
  // moved, an alias set or released); no walk over the pool per line.
  const std::vector<TPatternTrack*>& AliasingSlots(int patternIndex, int trackIndex);
  // Any slot's layout changed: every pool's list of aliasing slots is built anew when next
  // asked.
  static void NoteAliasLayoutChange();
  // The song that built the pool; null once it is gone.
  TPatternSongContext* Song() const { return mSong.Get(); }

  // ---- line-change listeners: called in registration order; a listener may add and remove
  // listeners (itself too) during a pass, and passes may nest.
  void AddLineChangeListener(void* receiver, TLineChangeFunction function);
  // The first equal pair; nothing when there is none.
  void RemoveLineChangeListener(void* receiver, TLineChangeFunction function);

  // ---- automation state of the track device parameters (PatternPoolAutomationState.cpp):
  // whether a pattern the sequence uses holds commands or an envelope with points for a
  // parameter, kept on the parameters and consumed by their views; the flags tell that a
  // refresh waits for loading, undo or a hold of line writes to end. A parameter's commands count only in its own
  // track, the master mixer's tempo, lines-per-beat and ticks-per-line parameters ("ZT", "ZL",
  // "ZK") in every track.
  void RefreshParameterAutomationStates();
  void UpdateEnvelopeState(TFilterDeviceParameter* parameter, int trackIndex);
  // Counts only commands in visible effect columns of own slots with content; without
  // patterns the flag keeps its value.
  void UpdateCommandState(TFilterDeviceParameter* parameter, int trackIndex);
  void RefreshDeviceCommandStates(TFilterDevice* device, int trackIndex);
  void RefreshDeviceEnvelopeStates(TFilterDevice* device, int trackIndex);
  void RefreshTrackCommandStates(TSequencerTrack* track, int trackIndex);
  bool IsRefreshPendingAfterLoading() const { return mRefreshAfterLoading; }
  bool IsRefreshPendingAfterUndoRedo() const { return mRefreshAfterUndoRedo; }
  bool IsRefreshPendingAfterLineWriteHold() const { return mRefreshAfterLineWriteHold; }
  // The number that addresses the parameter in effect columns; "00" for none.
  TCharacterPair EffectNumberForParameter(const TFilterDeviceParameter* parameter) const;
  bool IsGlobalSongParameter(const TFilterDeviceParameter* parameter) const;
  // The queries of the automation view on the song's current pattern; alias slots and slots
  // without content count here.
  bool HasPatternCommandsInCurrentPattern(const TFilterDeviceParameter* parameter) const;
  bool HasEnvelopeInCurrentPattern(const TFilterDeviceParameter* parameter) const;
  // "Delete Automation in Pattern": every command of the parameter on all 512 lines and all
  // 8 effect columns of its track (every track for a global parameter), MIDI command data
  // left alone; or its envelope.
  void DeletePatternCommands(int patternIndex, const TFilterDeviceParameter* parameter);
  void DeleteEnvelope(int patternIndex, const TFilterDeviceParameter* parameter);
  // Moves the editing position (sequence position, track, effect column, line) to the next or
  // previous command of the parameter in song order, wrapping around the sequence once;
  // nothing when there is none or the sequence has no entries.
  void SelectNextPatternCommand(const TFilterDeviceParameter* parameter);
  void SelectPreviousPatternCommand(const TFilterDeviceParameter* parameter);
  // Code 3 after each full refresh, for views that redraw every parameter at once.
  TObservableBang& AutomationStatesRefreshedObservable() { return mAutomationStatesRefreshed; }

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
  // While loading, in undo or redo or holding line writes: marks the full refresh pending and
  // answers true.
  bool DefersAutomationRefresh();
  // The song while it holds this pool; null while it builds or releases its members.
  TPatternSongContext* OwningSong() const;
  // The index of the song track whose chain holds the parameter's device; -1 elsewhere.
  int TrackIndexOfParameter(const TFilterDeviceParameter* parameter) const;
  int TrackIndexOfDevice(const TFilterDevice* device) const;
  TSequencerTrack* TrackOfDevice(const TFilterDevice* device) const;
  // The parameter an effect number addresses in the track; null for none.
  TFilterDeviceParameter* ParameterForEffectNumber(int trackIndex, TCharacterPair number) const;
  // The command state of the parameter a number addresses, after the number entered or left a
  // column of the track. Every changed column counts, not only a number new to the slot: a
  // command typed into a shown column while a hidden one holds it already changes the state.
  void OnEffectNumberChanged(int trackIndex, TCharacterPair number);
  void UpdateCommandStatesOfLine(TPatternTrack& track, const TPatternLine& oldLine, const TPatternLine& newLine);
  template <bool kForwards>
  void SelectPatternCommand(const TFilterDeviceParameter* parameter);
  void AttachSequencerTrack(TSequencerTrack& track);
  void DetachSequencerTrack(TSequencerTrack& track);
  void AttachDevice(TFilterDevice& device);
  void DetachDevice(TFilterDevice& device);
  void OnUsedPatternsChanged(TObservable* sender, int code);
  void OnSongTrackAdded(TObservable* sender, int code);
  void OnSongTrackRemoved(TObservable* sender, int code);
  void OnVisibleEffectColumnsChanged(TObservable* sender, int code);
  void OnChainDeviceAdded(TObservable* sender, int code);
  void OnChainDeviceRemoved(TObservable* sender, int code);
  void OnChainDevicesSwapped(TObservable* sender, int code);
  void OnDeviceParameterSetChanged(TObservable* sender, int code);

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
  void OnCurrentLineChanged();

  TPatternSongRef mSong;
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

  // The held line changes: per slot, its rows, each with the line it held before the hold: an
  // index into the lines kept, or -1 for an empty one (a row a load or an import fills), which
  // keeps no line.
  struct THeldSlot {
    TWeakPtr<TPatternTrack> mSlot;
    const TPatternTrack* mAddress = nullptr;
    std::vector<bool> mRowHeld;
    std::vector<std::pair<int, int>> mRows;
    std::vector<TPatternLine> mLinesBefore;
  };
  void EndLineWriteHold();
  int mLineWriteHolds = 0;
  std::vector<THeldSlot> mHeldSlots;
  // The entry of the slot held last: writes come slot after slot.
  std::size_t mLastHeldSlot = 0;
  // The aliasing slots by (target pattern, track), and the layout generation they were built
  // for (-1: never).
  std::vector<std::pair<std::pair<int, int>, std::vector<TPatternTrack*>>> mAliasingSlots;
  int64_t mAliasLayoutGeneration = -1;
  bool mRefreshAfterLoading = false;
  bool mRefreshAfterUndoRedo = false;
  bool mRefreshAfterLineWriteHold = false;
  // While the rows of a hold whose end refreshed the states reach the listeners.
  bool mReportingRefreshedLines = false;
  TObservableBang mAutomationStatesRefreshed;
  // The track of a device that is being removed, between the two notifications.
  TWeakPtr<TSequencerTrack> mTrackOfRemovedDevice;
};
