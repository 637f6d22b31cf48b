#pragma once

// The process-wide MIDI run mode, set by the API start-up before it creates the first MIDI
// device manager: bit 0 the system's MIDI ports, bit 1 the internal ports that other parts of
// the program hand in. The plug-in sets 2: inside a host only internal ports are used.

inline constexpr int kMidiRunModePlatformPorts = 1;
inline constexpr int kMidiRunModeInternalPorts = 2;

int MidiRunMode();
void SetMidiRunMode(int mode);
bool MidiRunModeUsesPlatformPorts();
bool MidiRunModeUsesInternalPorts();
