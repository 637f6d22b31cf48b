#include "model/song/LumboSong.h"

TLumboSong::TLumboSong(int songFlags) : TKorvaneSong(songFlags) { InitTypeName(); }

TLumboSong::~TLumboSong() = default;
