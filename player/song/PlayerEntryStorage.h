#pragma once

// The entries of the tracks' MIDI and plug-in device players, one per instrument, kept sorted
// by their mInstrument, and the storage handed over to those players. When an inserted
// instrument would leave some player without room for one entry per instrument, the editing
// thread makes grown vectors and hands them to the audio thread with the instrument
// (TPlayerSong's instrument hand-off). The audio thread swaps a vector in wherever a player's
// own is shorter; the vector given up stays with the hand-over's storage object and dies with
// its last reference, which the GUI role takes. So entry rebuilds after many instrument
// inserts allocate nothing on the Audio role.

#include "base/core/CriticalSection.h"
#include "player/song/TrackNoteSlots.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Moves the entries into `storage` and swaps it in when it has more room than `entries`;
// `storage` then holds the old vector. Allocates nothing (the entries fit the larger room).
template <class TEntry>
void AdoptLargerEntryVector(std::vector<TEntry>& entries, std::vector<TEntry>& storage) {
  if (storage.capacity() <= entries.capacity()) {
    return;
  }
  storage.clear();
  storage.insert(storage.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
  entries.swap(storage);
  storage.clear();
}

// Insertion sort by instrument: the entries are nearly sorted after an append or a renumbering,
// and it needs no memory.
template <class TEntry>
void SortEntriesByInstrument(std::vector<TEntry>& entries) {
  for (std::size_t at = 1; at < entries.size(); ++at) {
    for (std::size_t back = at; back > 0 && entries[back - 1].mInstrument > entries[back].mInstrument; --back) {
      std::swap(entries[back - 1], entries[back]);
    }
  }
}

// Bisection over the sorted entries; null without one for the instrument.
template <class TEntry>
TEntry* FindEntryOfInstrument(std::vector<TEntry>& entries, int instrument) {
  const auto found = std::lower_bound(entries.begin(), entries.end(), instrument,
                                      [](const TEntry& entry, int wanted) { return entry.mInstrument < wanted; });
  return found != entries.end() && found->mInstrument == instrument ? &*found : nullptr;
}

// The sorted entries a track's device player keeps and the lock that guards their rebuilds,
// removals and re-sorts against the state queries of other threads (the audio thread spins for
// it, never sleeps on it).
template <class TEntryType>
class TSortedTrackEntries {
public:
  using TEntry = TEntryType;
  // Every entry holds the slots of TrackNoteSlots' layout.
  static constexpr int kColumns = TrackNoteSlots::kColumns;
  static constexpr int kKeys = TrackNoteSlots::kKeys;
  static constexpr int kSlots = TrackNoteSlots::kSlots;
  static constexpr int kFirstKeySlot = TrackNoteSlots::kFirstKeySlot;
  // The entries reserved beyond the song's instruments where a player is made.
  static constexpr int kSpareEntries = 8;

  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  const TEntry& EntryAt(int index) const { return mEntries[static_cast<std::size_t>(index)]; }
  // Bisection over the sorted entries; null without one.
  TEntry* FindEntry(int instrument) { return FindEntryOfInstrument(mEntries, instrument); }
  const TEntry* FindEntry(int instrument) const {
    return const_cast<TSortedTrackEntries*>(this)->FindEntry(instrument);
  }
  void SortEntries() {
    const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
    SortEntriesByInstrument(mEntries);
  }
  TCriticalSection& EntriesLock() const { return mEntriesLock; }
  // The room of the entries' storage (audio thread).
  std::size_t EntryCapacity() const { return mEntries.capacity(); }
  // Audio thread: under the entries lock the entries move into `storage` when it has more
  // room than their own; `storage` then holds the old vector.
  void AdoptEntryStorage(std::vector<TEntry>& storage) {
    const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
    AdoptLargerEntryVector(mEntries, storage);
  }
  // The slot of (column, phrase column), or of a key; -1 for indices outside the slots.
  static int SlotIndex(int column, int phraseColumn) { return TrackNoteSlots::SlotIndex(column, phraseColumn); }
  static int KeySlotIndex(int key) { return TrackNoteSlots::KeySlotIndex(key); }

protected:
  std::vector<TEntry> mEntries;
  mutable TCriticalSection mEntriesLock;
};
