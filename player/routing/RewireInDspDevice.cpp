/*
 * Passes the document and the tail sleep mode to the base.
 */
#include "player/routing/RewireInDspDevice.h"

#include "model/devices/RewireInDevice.h"

TRewireInDspDevice::TRewireInDspDevice(TRewireInDevice* document) : TRoutingDspDevice(document, kSleepAfterTail) {}

