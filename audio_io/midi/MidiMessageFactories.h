#pragma once

// The factories of time-stamped channel messages. Each takes a channel (0-15, added to the
// status base as it is: the caller keeps it in range) and data values, which are cut to their
// seven bits, and stamps the message with TMidiIO::Time of the current instance's MIDI device
// manager (0 without one). Any thread of the instance, the audio thread included: nothing
// allocates or locks.

#include "audio_io/midi/MidiMessage.h"

TMidiMessage MakeTimedMidiMessage(int channel, int note);
TMidiMessage MakeTimedNoteOnMessage(int channel, int note, int velocity);
TMidiMessage MakeTimedPolyAftertouchMessage(int channel, int note, int pressure);
TMidiMessage MakeTimedControlChangeMessage(int channel, int controller, int value);
TMidiMessage MakeTimedChannelPressureMessage(int channel, int pressure);
TMidiMessage MakeTimedPitchBendMessage(int channel, int lsb, int msb);
// Controller 120 and 123, value 0.
TMidiMessage MakeTimedAllSoundOffMessage(int channel);
TMidiMessage MakeTimedAllNotesOffMessage(int channel);
// Controller 0 with bits 7-13 of the bank, controller 32 with bits 0-6.
TMidiMessage MakeTimedBankSelectMsbMessage(int channel, int bank);
TMidiMessage MakeTimedBankSelectLsbMessage(int channel, int bank);
