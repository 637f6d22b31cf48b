#pragma once

// TLumboSong: the plug-in's song document (type LumboSong). It is a TKorvaneSong in all but
// its type name and the track headroom of a new song, which is 0 dB: the plug-in's host mixes
// its outputs, so a new song plays its tracks at unity gain instead of the stand-alone -6 dB.
//
//   const TPtr<TLumboSong> song(new TLumboSong(4));

#include "model/song/KorvaneSong.h"

class TLumboSong : public TKorvaneSong {
public:
  explicit TLumboSong(int songFlags);

  void OnAfterLoading(bool succeeded) override;
};
