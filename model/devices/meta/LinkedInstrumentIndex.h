#pragma once

// How the devices that name a song instrument by its index (the instrument devices' link, the
// trackers' source instrument) follow the song's instrument inserts, removals and swaps. -1
// names none and stays so. Each change goes through SetValue: undoable, and it notifies.

#include "base/values/Range.h"
#include "document/ObservableValue.h"

inline void FollowInstrumentsInserted(TObservableBaseType<int>& index, const TRange<int>& range, int delta) {
  const int value = index.Value();
  if (value != -1 && value >= range.Min() && value <= range.Max()) {
    index.SetValue(value + delta);
  }
}

inline void FollowInstrumentRemoved(TObservableBaseType<int>& index, int removed) {
  if (index.Value() == removed) {
    index.SetValue(-1);
  }
}

inline void FollowInstrumentsSwapped(TObservableBaseType<int>& index, int first, int second) {
  const int value = index.Value();
  if (value == first) {
    index.SetValue(second);
  } else if (value == second) {
    index.SetValue(first);
  }
}
