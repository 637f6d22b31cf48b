#pragma once

// The text lines the MIDI monitor logs for a message, in fixed columns joined by three blanks:
// time ("1:02:03.004", hours not wrapped), the three bytes in hex, the device (20 wide), the
// channel ("01".."16", blanks for system messages), the type (18 wide), the subtype (30 wide)
// and the value. A system-exclusive message gets a header line in the same columns, then its
// bytes in hex: appended to the header for a universal message, else in lines of 96
// characters indented 14 blanks under the data column. Pure functions of their arguments.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

class TMidiMonitorPrefs;

// One logged line and the type whose colour it is drawn in.
struct TMidiMonitorLine {
  TMidiMessageType mType = kMidiInvalid;
  TString mText;
};

// "%d:%02d:%02d.%03d" of whole milliseconds.
TString MidiMonitorTimeText(uint32_t milliseconds);
TString MidiMonitorMessageLine(uint32_t milliseconds, const TString& deviceName, const TMidiMessage& message);
// Nothing for 3 bytes or fewer. A message of which only the first `sysex.mLength` bytes were
// kept of `fullLength` says so in its header line.
std::vector<TMidiMonitorLine> MidiMonitorSysexLines(uint32_t milliseconds, const TString& deviceName,
                                                    const TMidiSysexMessage& sysex, uint64_t fullLength);

// Whether the filters let the message through: notes, controllers, clock, MMC, system and
// active sensing each by their switch; invalid messages always.
bool MidiMonitorShowsMessage(const TMidiMonitorPrefs& filters, const TMidiMessage& message);
bool MidiMonitorShowsSysex(const TMidiMonitorPrefs& filters, const TMidiSysexMessage& sysex);
// Realtime messages the clock or active-sensing switch decides alone (F8, FA, FB, FC, FE).
bool IsMidiMonitorClockStatus(uint8_t status);
