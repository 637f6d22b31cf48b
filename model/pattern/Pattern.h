#pragma once

// TPattern: one block of the song: a name, a number of lines and one pattern slot per
// sequencer track, in the song's track order. The pattern keeps its slots in step with itself
// (number of lines, pattern index, positions), forwards every line change of its slots and
// every effect number that enters or leaves a slot's automation cache to the delegates the
// pool installs, and tells its own observers of added, removed and swapped slots.
//
// A number of lines read from a file outside 1..512 is brought into that range before it
// reaches the slots and their envelopes.
//
// Everything runs on the document's GUI thread; line changes reach the line-change delegate
// on the thread that changes the line, under the slot's line-change lock.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackListEvents.h"

#include <vector>

class TPatternPool;
class TSequencerTrack;

class TPattern : public TDocumentNode {
public:
  static constexpr int kDefaultNumberOfLines = 64;
  static constexpr int kMaxNumberOfLines = 512;

  using TLineChangeFunction = void (*)(void* data, TPattern* pattern, TPatternTrack* track, int row,
                                       const TPatternLine& oldLine, const TPatternLine& newLine);
  using TSetLineFunction = void (*)(void* data, TPattern* pattern, TPatternTrack* track, int row);
  using TCommandEnteredFunction = void (*)(void* data, TPatternTrack* track, TCharacterPair number);

  TPattern();
  ~TPattern() override;

  void OnAfterLoading(bool succeeded) override;

  // The index the pool gave; else the position in the list that holds the pattern, -1 in none.
  int GetIndex() const;
  // Hands a changed index to every slot.
  void SetIndex(int index);
  int NumberOfLines() const { return mNumberOfLines.Value(); }
  // Every slot takes the count (brought into 1..512).
  void SetNumberOfLines(int count);
  bool HasContent() const;
  bool HasAutomation() const;
  // The name emptied and every slot reset; slots and length stay.
  void Clear();
  int CountMasterAndSendTracks() const;
  int TrackCount() const { return mpTracks->Count(); }
  TPatternTrack* Track(int index) const;
  // A slot of the sequencer track's kind at the position.
  TPatternTrack* InsertTrackFor(const TSequencerTrack& track, int position);
  // One slot per track, of its kind, from the position on in the tracks' order, as one change:
  // each slot is announced as InsertTrackFor announces it, and the slots are numbered once at
  // the end instead of after each (a song of many tracks would number them all per slot).
  void InsertTracksFor(const std::vector<TSequencerTrack*>& tracks, int position);
  TDocumentList<TPatternTrack>& Tracks() { return *mpTracks; }
  // Gives every slot its position and the pattern's index.
  void UpdateTrackIndices();

  // The pool that holds the pattern (it attaches and detaches it); null in none.
  TPatternPool* Pool() const { return mpPool; }
  void SetPool(TPatternPool* pool) { mpPool = pool; }

  // ---- the pool's delegates (null functions: nothing is forwarded)
  void SetLineChangeDelegate(void* data, TLineChangeFunction function);
  void SetSetLineDelegate(void* data, TSetLineFunction function);
  void SetCommandEnteredDelegate(void* data, TCommandEnteredFunction function);

  TPatternTrackWasAddedObservable& TrackAddedObservable() { return mTrackAdded; }
  TPatternTrackWasRemovedObservable& TrackRemovedObservable() { return mTrackRemoved; }
  TPatternTracksSwappedObservable& TracksSwappedObservable() { return mTracksSwapped; }

  TObservableBaseType<int> mNumberOfLines{kDefaultNumberOfLines};
  TObservableBaseType<TString> mName;

private:
  static void ForwardLineChange(void* pattern, TPatternLineContainer* container, int row,
                                const TPatternLine& oldLine, const TPatternLine& newLine);
  static void ForwardSetLine(void* pattern, TPatternLineContainer* container, int row);
  static void ForwardCommandEntered(void* pattern, TPatternTrack* track, TCharacterPair number);
  void OnTrackAdded(TObservable* sender, int code);
  void OnTrackRemoved(TObservable* sender, int code);
  void OnTracksSwapped(TObservable* sender, int code);
  void OnNumberOfLinesChanged(TObservable* sender, int code);
  void ConnectTrack(TPatternTrack& track);
  void DisconnectTrack(TPatternTrack& track);

  int mPatternIndex = -1;
  // Set while InsertTracksFor adds its slots: they are numbered once when it ends.
  bool mInsertingTracks = false;
  TPatternPool* mpPool = nullptr;
  void* mLineChangeData = nullptr;
  TLineChangeFunction mLineChange = nullptr;
  void* mSetLineData = nullptr;
  TSetLineFunction mSetLine = nullptr;
  void* mCommandEnteredData = nullptr;
  TCommandEnteredFunction mCommandEntered = nullptr;
  TPatternTrackWasAddedObservable mTrackAdded;
  TPatternTrackWasRemovedObservable mTrackRemoved;
  TPatternTracksSwappedObservable mTracksSwapped;
  TPtr<TDocumentList<TPatternTrack>> mpTracks;
};
