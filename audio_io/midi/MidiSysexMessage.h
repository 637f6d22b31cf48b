#pragma once

// TMidiSysexMessage: a reference to system-exclusive bytes with their chunk class and time
// stamp. Copied by value; the bytes are referenced, never owned: they are valid only as long
// as their producer keeps them (during an input dispatch, until the dispatch returns). Whoever
// keeps a record longer copies the bytes (the MIDI server does).

#include "audio_io/midi/MidiMessage.h"

#include <cstdint>

// Where a record's bytes lie in a system-exclusive message.
enum EMidiSysexChunkClass : int32_t {
  kMidiSysexStart = 0,
  kMidiSysexEnd = 1,
  kMidiSysexMiddle = 2,
  kMidiSysexComplete = 3,
};

// The chunk class of bytes: more than one byte from 0xF0 to 0xF7 is complete; none is a
// middle; otherwise a 0xF0 and a 0xF7 anywhere make it complete, a 0xF0 alone a start, a
// 0xF7 alone an end, neither a middle. Reads no byte for a length of 0 or less.
EMidiSysexChunkClass SysexChunkClass(const uint8_t* bytes, int length);

struct TMidiSysexMessage {
  const uint8_t* mData = nullptr;
  uint64_t mLength = 0;
  EMidiSysexChunkClass mChunkClass = kMidiSysexMiddle;
  // Milliseconds.
  float mTime = 0.0f;

  // Invalid below two bytes (nothing is read then); universal when a start or complete chunk
  // has 0x7E or 0x7F as its second byte; system exclusive otherwise.
  TMidiMessageType Type() const;
};

// The names it also goes by, so that a search under either finds it.
using TMidiSysExMessage = TMidiSysexMessage;
