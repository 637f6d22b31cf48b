#include "model/pattern/PatternSequence.h"

#include "model/song/KorvaneSong.h"

TPatternSequence::TPatternSequence(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TPatternSequence::~TPatternSequence() = default;
