#pragma once

// TPlayerOscMapper: the audio side of the song's OSC actions, owned by the playing song.
//
// This form keeps the document mapper and maps nothing yet (the plug-in switches OSC off).

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "model/song/OscMapper.h"

class TPlayerSong;

class TPlayerOscMapper : public TAudioObject {
public:
  TPlayerOscMapper(TPlayerSong* song, TOscMapper* mapper) : mpSong(song), mpMapper(mapper) {}

private:
  TPlayerSong* mpSong;
  TPtr<TOscMapper> mpMapper;
};
