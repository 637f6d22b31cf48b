#include "player/song/PlayerSong.h"
