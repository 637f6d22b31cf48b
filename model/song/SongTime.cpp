#include "model/song/SongTime.h"

#include "model/song/KorvaneSong.h"

TSongTime::TSongTime(TKorvaneSong* song, EThreadRole role) : TObserver(role), mSong(song) {}

TSongTime::~TSongTime() = default;
