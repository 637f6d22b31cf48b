#pragma once

// The player instrument an instrument device drives from its chain: the instrument that owns
// the outermost chain (a sample effect chain), else the playing song's instrument at the
// device's linked index; null for none, and for a device in no chain. Audio role; allocates
// nothing.

class TPlayerDspDeviceChain;
class TPlayerInstrument;

TPlayerInstrument* ResolveLinkedPlayerInstrument(const TPlayerDspDeviceChain* chain, int linkedIndex);
