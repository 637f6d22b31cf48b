// The song's operations over several tracks. Solo and mute across tracks and the clamp of
// output routings come with the track operations; until then a song changes no other track
// when one is soloed, and keeps the routings it was given.

#include "model/song/KorvaneSong.h"

void TKorvaneSong::SetTrackSoloed(int index, bool soloed) {
  (void)index;
  (void)soloed;
}

void TKorvaneSong::UnsoloAllTracks() {}

void TKorvaneSong::UnmuteAllTracks() {}

void TKorvaneSong::ClampTrackOutputRoutings() {}
