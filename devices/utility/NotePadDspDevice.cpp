/*
 * Passes its document to the base device and adds nothing else.
 */
#include "devices/utility/NotePadDspDevice.h"

#include "model/devices/utility/NotePadDevice.h"

TNotePadDspDevice::TNotePadDspDevice(TNotePadDevice* document) : TDspDevice(document, kSleepAtOnce) {}

