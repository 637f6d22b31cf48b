#pragma once

// The entries of the tracks' MIDI and plug-in device players, one per instrument, kept sorted
// by their mInstrument, and the storage handed over to those players. When an inserted
// instrument would leave some player without room for one entry per instrument, the editing
// thread makes grown vectors and hands them to the audio thread with the instrument
// (TPlayerSong's instrument hand-off). The audio thread swaps a vector in wherever a player's
// own is shorter; the vector given up stays with the hand-over's storage object and dies with
// its last reference, which the GUI role takes. So entry rebuilds after many instrument
// inserts allocate nothing on the Audio role.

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
