/*
 * Tries the chain's own instrument first and falls back to the song's list only when the chain has
 * none.
 */
#include "devices/meta/LinkedPlayerInstrument.h"

#include "player/chains/PlayerDspDeviceChain.h"
#include "player/song/PlayerSong.h"

TPlayerInstrument* ResolveLinkedPlayerInstrument(const TPlayerDspDeviceChain* chain, int linkedIndex) {
  if (!chain) {
    return nullptr;
  }
  if (TPlayerInstrument* instrument = chain->FindInstrument()) {
    return instrument;
  }
  const TPlayerSong* song = chain->Song();
  // With 4 instruments, indexes 0 to 3 resolve; -1 and 4 give null.
  if (song && linkedIndex >= 0 && linkedIndex < song->InstrumentCount()) {
    return song->Instrument(linkedIndex);
  }
  return nullptr;
}
