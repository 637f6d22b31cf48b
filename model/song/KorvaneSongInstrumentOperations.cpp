// The song's operations over its instruments. The MIDI input routing table and the
// instruments' trigger tracks are filled with the instrument operations; until then the
// table stays empty and no instrument is bound to a track.

#include "model/song/KorvaneSong.h"

void TKorvaneSong::RebuildMidiInputRouting() {}

void TKorvaneSong::AssignInstrumentTriggerTracks() {}
