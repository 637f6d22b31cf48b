#pragma once

// The source tag of a MIDI event sent for a note, and the form in which an output that queues
// timed events itself (the host's MIDI output) hands queued events back. Plain data; the
// device layer's output ports and the song's MIDI device players share them.

#include <cstdint>

// The source of a MIDI event sent for a note: the sending player and the note column and
// phrase column it came from (-1 for notes played directly on a track).
struct TMidiSourceTag {
  const void* mSender = nullptr;
  int32_t mColumn = -1;
  int32_t mPhraseColumn = -1;
  bool operator==(const TMidiSourceTag&) const = default;
};

// An event waiting in the queue of an output that queues timed events itself: its message
// bytes, source and frame offset from the current block's start.
struct TQueuedMidiEvent {
  uint8_t mBytes[3] = {};
  TMidiSourceTag mTag;
  int32_t mFrameOffset = 0;
};
