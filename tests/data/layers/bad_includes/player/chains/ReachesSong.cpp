// A chain reads its song only through the chains' song context.
#include "player/song/PlayerSong.h"
