/*
 * Passes EQ 10's default frequencies and bandwidths to the shared equaliser base.
 */
#include "devices/eq/Eq10DspDevice.h"

#include "model/devices/eq/Eq10Device.h"

TEq10DspDevice::TEq10DspDevice(TEq10Device* document)
    : TEqBandsDspDevice(document, TEq10Device::kDefaultFrequencies, TEq10Device::kDefaultBandWidths) {}

