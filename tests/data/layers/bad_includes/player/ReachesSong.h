#pragma once
// The engine's door for the song side knows nothing of the song.
#include "player/song/PlayerSong.h"
