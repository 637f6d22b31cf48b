#pragma once

// TMidiMessage: a short MIDI message of up to three bytes with its time stamp, the value that
// carries MIDI wherever it travels (ports, the MIDI device manager, the MIDI server, hosted
// plug-ins). Copied by value. Ports pack it for the system as one 32-bit word: status |
// data1 << 8 | data2 << 16.
//
// Time stamps are milliseconds: of the instance's MIDI device manager (TMidiIO::Time) for the
// messages the factories (MidiMessageFactories.h) make, of the port's own clock for what
// system ports receive.

#include <cstdint>

// What a message or a system-exclusive record is; the MIDI monitor names each type
// (MidiMessageTypeName).
enum TMidiMessageType : int32_t {
  kMidiNoteOff = 0,
  kMidiNoteOn = 1,
  kMidiPolyAftertouch = 2,
  kMidiControlChange = 3,
  kMidiChannelMode = 4,
  kMidiProgramChange = 5,
  kMidiChannelPressure = 6,
  kMidiPitchBend = 7,
  kMidiSystemExclusive = 8,
  kMidiUniversalSystemExclusive = 9,
  kMidiSystemCommon = 10,
  kMidiSystemRealTime = 11,
  kMidiInvalid = 12,
};

// "Note Off", "Note On", "Poly Aftertouch", "Control Change", "Channel Mode", "Program Change",
// "Channel Aftertouch", "Pitch Bend", "Sys Ex", "Sys Ex Universal", "Sys Common",
// "Sys Realtime", "Invalid"; "Invalid" for any other value.
const char* MidiMessageTypeName(TMidiMessageType type);

struct TMidiMessage {
  uint8_t mStatus = 0;
  // 0 when the message has no such byte.
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
  // Milliseconds.
  float mTime = 0.0f;

  // Every status byte has a type: 0x80-0x8F note off, 0x90-0x9F note on (off with velocity 0),
  // 0xA0 poly aftertouch, 0xB0 control change (channel mode from controller 120 on), 0xC0
  // program change, 0xD0 channel pressure, 0xE0 pitch bend, 0xF1-0xF7 system common,
  // 0xF8-0xFF real time; 0xF0 and data bytes (below 0x80) are invalid.
  TMidiMessageType Type() const;
  // -1 for system common and real-time messages, else the low nibble of the status (invalid
  // messages included).
  int Channel() const;
  // status | data1 << 8 | data2 << 16.
  uint32_t PackedWord() const {
    return static_cast<uint32_t>(mStatus) | static_cast<uint32_t>(mData1) << 8 | static_cast<uint32_t>(mData2) << 16;
  }

  bool operator==(const TMidiMessage&) const = default;
};
