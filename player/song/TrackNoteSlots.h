#pragma once

// The note slot layout the MIDI and plug-in device players of a track share: 12 slots for the
// track's note columns, 12 × 12 for the phrase columns those play, then 120 for keys played
// directly on the track.

namespace TrackNoteSlots {

constexpr int kColumns = 12;
constexpr int kKeys = 120;
constexpr int kSlots = kColumns + kColumns * kColumns + kKeys;
constexpr int kFirstKeySlot = kColumns + kColumns * kColumns;

// The slot of (column, phrase column -1 for the column itself); -1 outside the slots.
constexpr int SlotIndex(int column, int phraseColumn) {
  if (column < 0 || column >= kColumns || phraseColumn < -1 || phraseColumn >= kColumns) {
    return -1;
  }
  return phraseColumn < 0 ? column : kColumns + kColumns * column + phraseColumn;
}

// The slot of a directly played key; -1 outside 0 … 119.
constexpr int KeySlotIndex(int key) { return key >= 0 && key < kKeys ? kFirstKeySlot + key : -1; }

}  // namespace TrackNoteSlots
