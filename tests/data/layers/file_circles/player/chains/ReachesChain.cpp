// A device reaches the chain that holds it only through its link (TDspDeviceChainLink).
#include "player/chains/HoldsDevices.h"
