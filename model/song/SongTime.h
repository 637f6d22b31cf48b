#pragma once

// TSongTime: the conversion between song positions, beats and samples over the song
// document, for one thread role (the song's own runs in the GUI role).

#include "base/core/WeakPtr.h"
#include "document/Observer.h"

class TKorvaneSong;

class TSongTime : public TObserver {
public:
  TSongTime(TKorvaneSong* song, EThreadRole role);
  ~TSongTime() override;

private:
  TWeakPtr<TKorvaneSong> mSong;
};
