#pragma once

// How a device in a chain names a chain beside its own by index: the track's chain for a device
// in a track chain, the instrument's sample FX chain for one in a sample FX chain, the holding
// device's inner chain for one in an inner chain of a device with several. Only a device inside
// the song can name another chain. GUI thread.

class TFilterDevice;
class TFilterDeviceContainer;

// In a chain that is no inner chain, or in an inner chain of a device with several.
bool CanAddressOtherChains(const TFilterDevice* device);
// The index of the device's own chain among its siblings; -1 when it cannot address others or
// is not in the song.
int OwnChainIndex(const TFilterDevice* device);
// The sibling chain at the index; null when there is none or the device cannot address it.
TFilterDeviceContainer* ChainByIndex(const TFilterDevice* device, int index);
