#pragma once

// The texts with which the MIDI monitor names what it logs, beside the message type names of
// MidiMessage.h: the subtype and value columns of a short message, controller names and the
// names of system-exclusive messages (manufacturers, universal messages, MIDI Machine
// Control). Pure functions of the message; nothing is cached. The bytes may come from outside
// (host, ports): a malformed message names nothing it cannot name and reads no byte beyond
// its length.

#include "audio_io/midi/MidiMessage.h"
#include "audio_io/midi/MidiSysexMessage.h"

class TString;

// By type: the note name of the first data byte for notes and poly aftertouch ("C-5" for
// 60), the controller text for control changes, the channel mode name ("All Notes Off"), the
// name of a system common or real-time status ("Song Position Pointer", "Active Sensing");
// empty otherwise.
TString MidiMessageSubtypeText(const TMidiMessage& message);
// By type: the second data byte for notes, poly aftertouch and controllers; the first for
// program change and channel aftertouch; the bend from -8192 to +8191 (signed except 0); the
// first data byte for F1 and F3 and the 14-bit song position for F2; empty otherwise.
TString MidiMessageValueText(const TMidiMessage& message);
// "CC 7 [Channel Volume MSB]", or "CC 3" for a controller without a name.
TString MidiControllerText(int controller);
// The manufacturer of a system-exclusive message (one-byte and three-byte IDs, "Unknown"
// for others), the name of a universal message ("General System Info", "MMC Play"); empty for
// a middle or end fragment, a universal message of 4 bytes or fewer and an invalid one.
TString MidiSysexName(const TMidiSysexMessage& sysex);
