// The song's operations over its instruments. The MIDI input routing table and the
// instruments' trigger tracks are filled with the instrument operations; until then the
// table stays empty and no instrument is bound to a track.

#include "model/song/KorvaneSong.h"

#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"

void TKorvaneSong::RebuildMidiInputRouting() {}

void TKorvaneSong::AssignInstrumentTriggerTracks() {}

void TKorvaneSong::ReplaceInstrument(int index, TKorvaneInstrument* instrument) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!instrument || index < 0 || index >= mpInstruments->Count()) {
    return;
  }
  SetManeuverName(TString(u"Replace Instrument"), 0.0f);
  // The new one goes in before the old one leaves, so that the list never shrinks below the
  // selected index on the way.
  mpInstruments->InsertNode(instrument, index);
  mpInstruments->RemoveAt(index + 1);
}
