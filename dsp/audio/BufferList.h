#pragma once

// A list of float channel buffers as an audio device hands them to a player: entry i of the
// left and the right list of one direction are the two channels of stereo pair i. A host may
// pass one buffer for an input and an output channel, and for both channels of a pair.
// Samples are 32-bit floats at the engine's full scale of +-32768.
struct TBufferList {
  float** mChannels = nullptr;
  int mCount = 0;
};
