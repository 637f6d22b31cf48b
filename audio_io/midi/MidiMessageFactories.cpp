/*
 * Funnels the channel message factories through one helper, which composes the status byte and
 * takes the time stamp. The public functions differ only in the status base they pass and in which
 * data bytes they fix or derive.
 */
#include "audio_io/midi/MidiMessageFactories.h"

#include "audio_io/midi/MidiIO.h"

namespace {

TMidiMessage TimedMidiMessage(int statusBase, int channel, int data1, int data2) {
  TMidiMessage message;
  // Base 0x90 with channel 2 gives 0x92. Channel 16 would carry into the upper nibble and give
  // 0xA0, a poly aftertouch instead of a note-on.
  message.mStatus = static_cast<uint8_t>(statusBase + channel);
  message.mData1 = static_cast<uint8_t>(data1 & 0x7F);
  // The mask wraps and does not clamp: a velocity of 128 becomes 0, which MIDI receivers take as a
  // note-off.
  message.mData2 = static_cast<uint8_t>(data2 & 0x7F);
  const TMidiIO* manager = TMidiIO::Instance();
  message.mTime = manager ? manager->Time() : 0.0f;
  return message;
}

}  // namespace

// Builds a note-off (status 0x80) with release velocity 0.
TMidiMessage MakeTimedMidiMessage(int channel, int note) { return TimedMidiMessage(0x80, channel, note, 0); }

TMidiMessage MakeTimedNoteOnMessage(int channel, int note, int velocity) {
  return TimedMidiMessage(0x90, channel, note, velocity);
}

TMidiMessage MakeTimedPolyAftertouchMessage(int channel, int note, int pressure) {
  return TimedMidiMessage(0xA0, channel, note, pressure);
}

TMidiMessage MakeTimedControlChangeMessage(int channel, int controller, int value) {
  return TimedMidiMessage(0xB0, channel, controller, value);
}

TMidiMessage MakeTimedChannelPressureMessage(int channel, int pressure) {
  return TimedMidiMessage(0xD0, channel, pressure, 0);
}

TMidiMessage MakeTimedPitchBendMessage(int channel, int lsb, int msb) { return TimedMidiMessage(0xE0, channel, lsb, msb); }

TMidiMessage MakeTimedAllSoundOffMessage(int channel) { return TimedMidiMessage(0xB0, channel, 120, 0); }

TMidiMessage MakeTimedAllNotesOffMessage(int channel) { return TimedMidiMessage(0xB0, channel, 123, 0); }

TMidiMessage MakeTimedBankSelectMsbMessage(int channel, int bank) {
  // Bank 300 is 2 * 128 + 44: this sends 2, and the LSB message sends 44 through the helper's
  // mask.
  return TimedMidiMessage(0xB0, channel, 0, (bank >> 7) & 0x7F);
}

TMidiMessage MakeTimedBankSelectLsbMessage(int channel, int bank) { return TimedMidiMessage(0xB0, channel, 32, bank); }
