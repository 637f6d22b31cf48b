// The song knows nothing of the routing devices that address its tracks.
#include "player/routing/MultiSendDspDevice.h"
