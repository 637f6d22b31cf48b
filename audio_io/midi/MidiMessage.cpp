/*
 * Classifies short MIDI messages from their status byte and, where that is not enough, a data
 * byte; Channel builds on Type to tell channel messages from system ones.
 */
#include "audio_io/midi/MidiMessage.h"

namespace {

constexpr uint8_t kMidiChannelModeFirstController = 120;

}  // namespace

const char* MidiMessageTypeName(TMidiMessageType type) {
  switch (type) {
    case kMidiNoteOff:
      return "Note Off";
    case kMidiNoteOn:
      return "Note On";
    case kMidiPolyAftertouch:
      return "Poly Aftertouch";
    case kMidiControlChange:
      return "Control Change";
    case kMidiChannelMode:
      return "Channel Mode";
    case kMidiProgramChange:
      return "Program Change";
    case kMidiChannelPressure:
      return "Channel Aftertouch";
    case kMidiPitchBend:
      return "Pitch Bend";
    case kMidiSystemExclusive:
      return "Sys Ex";
    case kMidiUniversalSystemExclusive:
      return "Sys Ex Universal";
    case kMidiSystemCommon:
      return "Sys Common";
    case kMidiSystemRealTime:
      return "Sys Realtime";
    default:
      return "Invalid";
  }
}

TMidiMessageType TMidiMessage::Type() const {
  if (mStatus < 0x80 || mStatus == 0xF0) {
    return kMidiInvalid;
  }
  switch (mStatus & 0xF0) {
    case 0x80:
      return kMidiNoteOff;
    case 0x90:
      // Status 0x93 with data 60 and 0 is a note off, so callers should test Type rather than the
      // raw status.
      return mData2 == 0 ? kMidiNoteOff : kMidiNoteOn;
    case 0xA0:
      return kMidiPolyAftertouch;
    case 0xB0:
      return mData1 < kMidiChannelModeFirstController ? kMidiControlChange : kMidiChannelMode;
    case 0xC0:
      return kMidiProgramChange;
    case 0xD0:
      return kMidiChannelPressure;
    case 0xE0:
      return kMidiPitchBend;
    default:
      // Only 0xF1 to 0xFF get here, since 0xF0 was rejected above.
      return mStatus < 0xF8 ? kMidiSystemCommon : kMidiSystemRealTime;
  }
}

int TMidiMessage::Channel() const {
  const TMidiMessageType type = Type();
  // The low nibble of a system status is part of its type: 0xF8 would otherwise read as channel 8.
  // Channels count from 0, so 0x93 gives 3.
  if (type == kMidiSystemCommon || type == kMidiSystemRealTime) {
    return -1;
  }
  return mStatus & 0x0F;
}
