/*
 * Sorts system-exclusive bytes into chunk classes by their start and end bytes, then uses a
 * record's class and second byte to tell universal messages from others.
 */
#include "audio_io/midi/MidiSysexMessage.h"

namespace {

constexpr uint8_t kSysexStartByte = 0xF0;
constexpr uint8_t kSysexEndByte = 0xF7;

}  // namespace

EMidiSysexChunkClass SysexChunkClass(const uint8_t* bytes, int length) {
  if (length > 1 && bytes[0] == kSysexStartByte && bytes[length - 1] == kSysexEndByte) {
    return kMidiSysexComplete;
  }
  if (length <= 0) {
    return kMidiSysexMiddle;
  }
  bool start = false;
  bool end = false;
  // Position and order do not count here: 01 F0 02 F7 03 comes out complete, and so does F7 F0.
  for (int index = 0; index < length; ++index) {
    start = start || bytes[index] == kSysexStartByte;
    end = end || bytes[index] == kSysexEndByte;
  }
  if (start && end) {
    return kMidiSysexComplete;
  }
  if (start) {
    return kMidiSysexStart;
  }
  return end ? kMidiSysexEnd : kMidiSysexMiddle;
}

TMidiMessageType TMidiSysexMessage::Type() const {
  if (mLength < 2 || !mData) {
    return kMidiInvalid;
  }
  const bool universal = mData[1] == 0x7E || mData[1] == 0x7F;
  // In a middle or end chunk the second byte is mere payload, so 0x7E there proves nothing.
  if (universal && (mChunkClass == kMidiSysexStart || mChunkClass == kMidiSysexComplete)) {
    return kMidiUniversalSystemExclusive;
  }
  return kMidiSystemExclusive;
}
