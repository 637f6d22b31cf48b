#pragma once

// THostMidiEvent: one MIDI event between a host shell and the plug-in engine, in both
// directions (host input to the engine, the engine's output queue to the host). The record is
// plain data of a fixed 32 bytes, so that the queues are arrays reserved once and the audio
// thread copies events without allocating.

#include <cstdint>
#include <cstring>

struct THostMidiEvent {
  // Status byte, first and second data byte; the other five bytes are written as 0 and never
  // read.
  uint8_t mMessage[8] = {};
  // Carried unchanged; a host shell puts its own address and two 32-bit fields of -1 here.
  uint8_t mSenderData[16] = {};
  // Frames from the start of the current block.
  int32_t mFrameOffset = 0;
  // Always 1 (a MIDI event).
  int32_t mKind = 1;
};

static_assert(sizeof(THostMidiEvent) == 32, "the event record is 32 bytes");

// A host's MIDI message for the engine: the sender data holds the shell's address and two
// 32-bit fields of -1.
inline THostMidiEvent MakeHostMidiEvent(const void* sender, uint8_t status, uint8_t data1, uint8_t data2,
                                        int32_t frameOffset) {
  THostMidiEvent record;
  record.mMessage[0] = status;
  record.mMessage[1] = data1;
  record.mMessage[2] = data2;
  const int32_t unset = -1;
  std::memcpy(record.mSenderData, &sender, sizeof(sender));
  std::memcpy(record.mSenderData + 8, &unset, sizeof(unset));
  std::memcpy(record.mSenderData + 12, &unset, sizeof(unset));
  record.mFrameOffset = frameOffset;
  return record;
}
