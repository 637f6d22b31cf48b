#pragma once

// The OSC action mapping of a song.
//
// The process-wide OSC switch: while it is off, no song loads the OSC action script and no
// OSC server starts. It is on when the library is loaded; the plug-in's API start-up turns it
// off before any song exists. Any thread may read it.

void SetOscSwitch(bool on);
bool IsOscSwitchOn();
