// Modulation reads the engine only through the voice context.
#include "player/engine/PlayerEngine.h"
