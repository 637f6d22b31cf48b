#include "player/engine/PlayerEngine.h"
