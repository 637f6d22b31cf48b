#pragma once

// TPlayerNoteColumnPool: the note columns that voices start on the audio thread without
// allocating, taken from stock and refilled on the GUI role. The playing song owns one.
//
// This form holds no columns yet.

#include "dsp/audio/AudioObject.h"

class TPlayerSong;

class TPlayerNoteColumnPool : public TAudioObject {
public:
  explicit TPlayerNoteColumnPool(TPlayerSong* song) : mpSong(song) {}

private:
  TPlayerSong* mpSong;
};
