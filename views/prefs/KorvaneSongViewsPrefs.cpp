#include "views/prefs/KorvaneSongViewsPrefs.h"

TKorvaneSongViewsPrefs::TKorvaneSongViewsPrefs() {
  InitTypeName();
}

TKorvaneSongViewsPrefs::~TKorvaneSongViewsPrefs() = default;
