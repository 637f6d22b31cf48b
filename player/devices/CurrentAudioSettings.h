#pragma once

// The sample rate and the longest block that audio-side objects are built for: the player
// engine's when an engine exists and is not being set up, else the running audio device's,
// else 44100 Hz and 256 samples.

int CurrentSampleRate();
int CurrentBlockSize();
