// The song reaches the engine that drives it only through TPlayerSongEngine.
#include "player/engine/PlayerEngine.h"
