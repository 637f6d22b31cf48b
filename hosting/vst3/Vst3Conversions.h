#pragma once

// Conversions between the system's MIDI bytes and VST3 events, VST3 texts and TString, and the
// comparison of VST3 parameter descriptions, shared by the hosted VST3 plug-ins and the
// product's own VST3 shell. They keep no state, allocate nothing and write only their outputs,
// so the audio thread calls them for every event of a block.

#include "base/text/String.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <cstdint>

// One MIDI message as a VST3 event on bus 0, at the sample offset: note on (velocity above
// 0), note off (0x8n, and 0x9n with velocity 0), poly pressure, and control change, program
// change, channel pressure and pitch bend as legacy controller events (controller numbers the
// message's, 130, 128 and 129). Velocities and pressure as value / 127. The event counts as
// played live when the marker is 0. False (the event cleared) for other bytes.
bool MidiToVst3Event(uint8_t status, uint8_t data1, uint8_t data2, int32_t sampleOffset, int32_t marker,
                     Steinberg::Vst::Event& event);

// A VST3 event as MIDI bytes: note on, note off (as note on with velocity 0), poly pressure,
// and the legacy controller events (0-127 control change, 128 channel pressure, 129 pitch
// bend, 130 program change). Channels are clamped to 0..15, pitches and the scaled velocity
// and pressure to 0..127. The sample offset is always given; false for other events.
bool Vst3EventToMidi(const Steinberg::Vst::Event& event, uint8_t& status, uint8_t& data1, uint8_t& data2,
                     int32_t& sampleOffset);

// The text up to its terminator; all 128 units when the last one is not zero.
TString String128ToString(const Steinberg::Vst::String128 text);

// Same identifier, texts (case counts), step count, default value (exact; NaN equals
// nothing), unit and flags.
bool ParameterInfoEquals(const Steinberg::Vst::ParameterInfo& a, const Steinberg::Vst::ParameterInfo& b);
