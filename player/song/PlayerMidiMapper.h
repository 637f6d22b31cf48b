#pragma once

// TPlayerMidiMapper: the audio side's index of the song's MIDI mappings, owned by the playing
// song.
//
// This form keeps the document mapper and indexes nothing yet.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "model/song/MidiMapper.h"

class TPlayerSong;

class TPlayerMidiMapper : public TAudioObject {
public:
  TPlayerMidiMapper(TPlayerSong* song, TMidiMapper* mapper) : mpSong(song), mpMapper(mapper) {}

private:
  TPlayerSong* mpSong;
  TPtr<TMidiMapper> mpMapper;
};
