#pragma once

// The MIDI action mapping of a song.
//
// The process-wide MIDI action script switch: while it is off, no song loads or runs the MIDI
// action script. It is on when the library is loaded; the plug-in's API start-up turns it off
// before any song exists. Any thread may read it.

void SetMidiActionScriptSwitch(bool on);
bool IsMidiActionScriptSwitchOn();
