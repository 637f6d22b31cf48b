/*
 * Sets up the base song, then its own type name and unity headroom.
 */
#include "model/song/LumboSong.h"

#include "model/GlobalSongData.h"

TLumboSong::TLumboSong(int songFlags) : TKorvaneSong(songFlags) {
  InitTypeName();
  GlobalSongData().mGlobalTrackHeadroom = 1.0f;
}

void TLumboSong::OnAfterLoading(bool succeeded) { TKorvaneSong::OnAfterLoading(succeeded); }
