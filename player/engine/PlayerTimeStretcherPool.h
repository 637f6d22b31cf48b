#pragma once

// TPlayerTimeStretcherPool: the time stretchers that beat-synchronised samples take on the
// audio thread without allocating, refilled on the GUI role. The playing song owns one.
//
// This form holds no stretchers yet.

#include "dsp/audio/AudioObject.h"

class TPlayerSong;

class TPlayerTimeStretcherPool : public TAudioObject {
public:
  explicit TPlayerTimeStretcherPool(TPlayerSong* song) : mpSong(song) {}

private:
  TPlayerSong* mpSong;
};
