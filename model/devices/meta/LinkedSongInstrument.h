#pragma once

// The instrument an instrument device drives, as its document sees it: the instrument that
// owns the outermost chain around the device (a sample effect chain, reached through the
// sub-chains of enclosing devices), else the instrument of the device's song at `linkedIndex`;
// null for none (no chain, no song, an index outside the instruments). GUI thread.

class TFilterDevice;
class TKorvaneInstrument;

TKorvaneInstrument* ResolveLinkedSongInstrument(const TFilterDevice& device, int linkedIndex);
