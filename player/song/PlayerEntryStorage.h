#pragma once

// Entry storage handed over to the tracks' MIDI and plug-in device players. When an inserted
// instrument would leave some player without room for one entry per instrument, the editing
// thread makes grown vectors and hands them to the audio thread with the instrument
// (TPlayerSong's instrument hand-off). The audio thread swaps a vector in wherever a player's
// own is shorter; the vector given up stays with the hand-over's storage object and dies with
// its last reference, which the GUI role takes. So entry rebuilds after many instrument
// inserts allocate nothing on the Audio role.

#include <iterator>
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
