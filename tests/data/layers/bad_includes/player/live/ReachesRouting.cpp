// The live note input and the routing devices sit side by side above the song.
#include "player/routing/SendDspDevice.h"
