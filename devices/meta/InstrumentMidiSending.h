#pragma once

// How the instrument MIDI devices ("*Instr. MIDI Control", "*Instr. MIDI-CC") reach the
// instrument they drive from their chain: the receiver of a send (the playing song, the
// player instrument resolved as every instrument device resolves it, the track the message
// travels through and the chain's pending line delay), and the three ways a message goes on:
// the instrument's MIDI output, its hosted plug-in and its own voices.
//
// The track is the one that owns the device's chain (through sub-chain devices), unless it is
// a send track; send tracks and instrument chains send through the track index after the
// sequencer tracks. Audio role; allocates nothing (the phrase program command comes from the
// command pool).

class TDspDevice;
class TPlayerInstrument;
class TPlayerSong;

enum class TInstrumentMidiMessage : int { kPitchBend = 0, kChannelPressure = 1, kControlChange = 2, kProgramChange = 3 };

struct TInstrumentMidiReceiver {
  TPlayerSong* mpSong = nullptr;
  TPlayerInstrument* mpInstrument = nullptr;
  int mInstrument = -1;
  int mTrack = 0;
  // 1/256 line.
  int mLineDelay = 0;
};

// False when the device is in no chain, it or a sub-chain device above it is bypassed, the
// engine plays no song, or no instrument of the song is found.
bool FindInstrumentMidiReceiver(const TDspDevice& device, int linkedIndex, TInstrumentMidiReceiver& receiver);

// The message's two data bytes: (LSB, MSB) for a pitch bend, (value, 0) for channel pressure
// and program change, (controller, value) for a control change; each masked to 7 bits. The
// channel is the output's or the plug-in routing's.
struct TInstrumentMidiData {
  int mFirst = 0;
  int mSecond = 0;
};

// To the instrument's MIDI output, when its MIDI generator has an output device.
void SendInstrumentMidiOutput(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                              const TInstrumentMidiData& data);
// To its hosted plug-in at the delay's sample offset, waking the plug-in device; false when the
// instrument plays no plug-in.
bool SendInstrumentPluginMidi(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                              const TInstrumentMidiData& data);
// To the instrument's own voices: pitch bend and channel pressure set their macros, a control
// change reaches the instrument's controller handling (which acts only without plug-in and
// MIDI output), a program change selects the phrase program.
void SendInstrumentVoiceMidi(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                             const TInstrumentMidiData& data);
