// The audio settings sit below the device base that is built for them.
#include "player/chains/DspDevice.h"
