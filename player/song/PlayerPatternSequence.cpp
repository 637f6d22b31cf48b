/*
 * Copies the pattern index and muted tracks of each document sequence position into parallel
 * lists, then follows the document through notifiers. An added position and a changed muted list
 * each pass through two of them: the first makes the new objects and pushes them to a pending list
 * under the event, the second takes them by that event and links them in. Changes to the pattern
 * indices rebuild the used patterns before the engine is told, so it finds the lists in agreement
 * when it reacts.
 */
#include "player/song/PlayerPatternSequence.h"

#include "document/DocumentListEvents.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternSequenceEvents.h"
#include "player/PlayerSongEngine.h"
#include "player/common/PlayerListSwap.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/song/PlayerPatternSongContext.h"

#include <algorithm>

namespace {

// What an added position brings: its muted list and, when the lists need more room, three
// storages.
struct TPreparedPosition {
  TPtr<TPlayerPatternSequence::TMutedTracks> mpMuted;
  // The three storages are made together with one capacity, and stay null when the lists still
  // have room for the new position.
  TPtr<TPlayerListStorage<int>> mpIndexStorage;
  TPtr<TPlayerListStorage<TPtr<TPlayerPatternSequence::TMutedTracks>>> mpMutedStorage;
  TPtr<TPlayerListStorage<int>> mpUsedStorage;
};

struct TPreparedMutedTracks {
  TPtr<TPlayerPatternSequence::TMutedTracks> mpMuted;
};

}  // namespace

// Two readers rely on the sorting: the binary search in IsTrackMutedAt, and the comparison in
// OnMutedTracksChanged, for which {3, 1} and {1, 3} must be the same list. Duplicates are kept.
TPlayerPatternSequence::TMutedTracks::TMutedTracks(std::vector<int> tracks) : mTracks(std::move(tracks)) {
  std::sort(mTracks.begin(), mTracks.end());
}

TPlayerPatternSequence::TPlayerPatternSequence(TPlayerPatternSongContext* song, TPatternSequence* sequence)
    : mCurrentPosition(this, &sequence->mCurrentPosition), mpPatternSequence(sequence), mpSong(song) {
  const int count = sequence->EntryCount();
  // The room is made first, so the loop fills the lists without moving them.
  Reserve(static_cast<std::size_t>(count));
  for (int position = 0; position < count; ++position) {
    const TPatternSequenceEntry& entry = *sequence->EntryAt(position);
    mPatternIndices.push_back(entry.mPattern.Value());
    mMutedTracks.emplace_back(new TMutedTracks(entry.MutedTracks()));
  }
  UpdateUsedPatterns();
  // The preparing notifiers are delivered directly and are added ahead of their partners, which
  // use the default delivery.
  const TObservable::TNotifierMode anyThread = TObservable::kDeliverDirect;
  sequence->PosAddedObservable().AddNotifier(this, &TPlayerPatternSequence::OnPositionAddedPrepare, anyThread);
  sequence->PosAddedObservable().AddNotifier(this, &TPlayerPatternSequence::OnPositionAdded);
  sequence->Entries().RemovedObservable().AddNotifier(this, &TPlayerPatternSequence::OnPositionRemoved);
  sequence->Entries().SwappedObservable().AddNotifier(this, &TPlayerPatternSequence::OnPositionsSwapped);
  sequence->AssignmentChangedObservable().AddNotifier(this, &TPlayerPatternSequence::OnAssignmentChanged);
  sequence->MutedTracksChangedObservable().AddNotifier(this, &TPlayerPatternSequence::OnMutedTracksChangedPrepare,
                                                       anyThread);
  sequence->MutedTracksChangedObservable().AddNotifier(this, &TPlayerPatternSequence::OnMutedTracksChanged);
}

// One capacity serves all three lists: there are never more distinct patterns than positions, and
// UpdateUsedPatterns first copies the whole index list, duplicates included, into mUsedPatterns.
void TPlayerPatternSequence::Reserve(std::size_t count) {
  const std::size_t capacity = PlayerListCapacity(count);
  mPatternIndices.reserve(capacity);
  mMutedTracks.reserve(capacity);
  mUsedPatterns.reserve(capacity);
}

int TPlayerPatternSequence::CurrentPatternIndex() const {
  // Besides giving the default, this keeps std::clamp from being called with an upper bound of -1
  // below its lower bound of 0, which is undefined.
  if (mPatternIndices.empty()) {
    return 0;
  }
  // The engine's position may lie outside the list. With 4 positions, 6 reads position 3.
  const int position = std::clamp(mpSong->SongEngine().CurrentSequencePosition(), 0, PositionCount() - 1);
  return mPatternIndices[static_cast<std::size_t>(position)];
}

bool TPlayerPatternSequence::IsTrackMutedAt(int track, int position) const {
  if (position < 0 || position >= PositionCount() || track < 0 || track >= mpSong->PlayerTrackCount()) {
    return false;
  }
  const std::vector<int>& muted = MutedTracks(position);
  // Climbs from the track through its enclosing groups until the parent index is -1. With {5}
  // muted and track 3 inside group 5, the search misses 3, moves to 5 and returns true.
  for (int at = track; at >= 0; at = mpSong->ParentGroupTrackIndex(at)) {
    if (std::binary_search(muted.begin(), muted.end(), at)) {
      return true;
    }
  }
  return false;
}

void TPlayerPatternSequence::UpdateUsedPatterns() {
  // Sorting a copy in the used list itself, whose room follows the sequence's: a pattern index
  // read from a song file can be any number, so no table indexed by it is made.
  mUsedPatterns.assign(mPatternIndices.begin(), mPatternIndices.end());
  // Equal indices must be neighbours for std::unique to drop them: 4, 2, 4, 0 becomes 0, 2, 4, 4
  // and then 0, 2, 4.
  std::sort(mUsedPatterns.begin(), mUsedPatterns.end());
  mUsedPatterns.erase(std::unique(mUsedPatterns.begin(), mUsedPatterns.end()), mUsedPatterns.end());
}

void TPlayerPatternSequence::OnPositionAddedPrepare(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternSequencePosAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  TPreparedPosition prepared;
  prepared.mpMuted = new TMutedTracks(event->mMutedTracks);
  // The count comes from the document, as the audio lists belong to the other thread and must not
  // be read here.
  const std::size_t count = static_cast<std::size_t>(mpPatternSequence->EntryCount());
  if (PlayerListGrows(count)) {
    const std::size_t capacity = PlayerListCapacity(count);
    prepared.mpIndexStorage = new TPlayerListStorage<int>(capacity);
    prepared.mpMutedStorage = new TPlayerListStorage<TPtr<TMutedTracks>>(capacity);
    prepared.mpUsedStorage = new TPlayerListStorage<int>(capacity);
  }
  mPreparedPositions.Push(new TPlayerPreparedChange<TPreparedPosition>(event, std::move(prepared)));
}

void TPlayerPatternSequence::OnPositionAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternSequencePosAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  TPreparedPosition prepared = TPlayerPreparedChange<TPreparedPosition>::Take(mPreparedPositions, event);
  // Without a prepared list one is made from the event, because MutedTracks() dereferences its
  // entry unchecked and no null may enter mMutedTracks.
  if (!prepared.mpMuted) {
    prepared.mpMuted = new TMutedTracks(event->mMutedTracks);
  }
  // The larger storage has to be in place before the inserts and the rebuild below, which would
  // otherwise have to allocate.
  AdoptPlayerListStorage(mPatternIndices, prepared.mpIndexStorage.Get());
  AdoptPlayerListStorage(mMutedTracks, prepared.mpMutedStorage.Get());
  AdoptPlayerListStorage(mUsedPatterns, prepared.mpUsedStorage.Get());
  // A position past the end appends: 9 in a list of 4 becomes 4. Both inserts use the same place,
  // which keeps index and muted list paired.
  const int at = std::clamp(event->mPosition, 0, PositionCount());
  mPatternIndices.insert(mPatternIndices.begin() + at, event->mPatternIndex);
  mMutedTracks.insert(mMutedTracks.begin() + at, std::move(prepared.mpMuted));
  UpdateUsedPatterns();
  mpSong->SongEngine().OnSequenceChanged();
}

void TPlayerPatternSequence::OnPositionRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  // A sender of another type gives -1, which the range check below turns away.
  const int position = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || position < 0 || position >= PositionCount()) {
    return;
  }
  mPatternIndices.erase(mPatternIndices.begin() + position);
  mMutedTracks.erase(mMutedTracks.begin() + position);
  UpdateUsedPatterns();
  mpSong->SongEngine().OnSequenceChanged();
}

void TPlayerPatternSequence::OnPositionsSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  // The first swap also decides whether the notice applies. If it is refused, the muted lists stay
  // untouched too and the pairs hold.
  if (!swap || !SwapPlayerListElements(mPatternIndices, *swap)) {
    return;
  }
  SwapPlayerListElements(mMutedTracks, *swap);
  UpdateUsedPatterns();
  mpSong->SongEngine().OnSequenceChanged();
}

void TPlayerPatternSequence::OnAssignmentChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternSequenceAssignmentChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || event->mPosition < 0 || event->mPosition >= PositionCount()) {
    return;
  }
  // Only the pattern changes; the muted list stays with the position. The used patterns may
  // shrink: 0, 1, 1 with position 0 set to 1 leaves just 1.
  mPatternIndices[static_cast<std::size_t>(event->mPosition)] = event->mPatternIndex;
  UpdateUsedPatterns();
  mpSong->SongEngine().OnPatternLengthChanged();
}

void TPlayerPatternSequence::OnMutedTracksChangedPrepare(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternSequenceMutedTracksChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  TPreparedMutedTracks prepared{TPtr<TMutedTracks>(new TMutedTracks(event->mMutedTracks))};
  mPreparedMutedTracks.Push(new TPlayerPreparedChange<TPreparedMutedTracks>(event, std::move(prepared)));
}

void TPlayerPatternSequence::OnMutedTracksChanged(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternSequenceMutedTracksChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // Taken before the position is checked, so a notice for a position outside the list still claims
  // its own prepared change.
  TPreparedMutedTracks prepared = TPlayerPreparedChange<TPreparedMutedTracks>::Take(mPreparedMutedTracks, event);
  const int position = event->mPosition;
  if (position < 0 || position >= PositionCount()) {
    return;
  }
  if (!prepared.mpMuted) {
    prepared.mpMuted = new TMutedTracks(event->mMutedTracks);
  }
  // The old list lives on in `prepared` until the end of the notice; it then dies through the
  // GUI role.
  std::swap(mMutedTracks[static_cast<std::size_t>(position)], prepared.mpMuted);
  // After the swap this refers to the old list, which `prepared` keeps alive through the engine
  // call. Equal lists are not reported.
  const std::vector<int>& before = prepared.mpMuted->mTracks;
  const std::vector<int>& after = MutedTracks(position);
  if (before != after) {
    mpSong->SongEngine().OnTrackMuteChanged(position, before, after);
  }
}
