#pragma once

// TLumboSong: the plug-in's song document (type LumboSong), a song that the plug-in document
// cuts down to one track and one instrument. This form adds nothing to the song but its type.

#include "model/song/KorvaneSong.h"

class TLumboSong : public TKorvaneSong {
public:
  explicit TLumboSong(int songFlags);
  ~TLumboSong() override;
};
