// The song's operations over its instruments. The MIDI input routing table and the
// instruments' trigger tracks are filled with the instrument operations; until then the
// table stays empty and no instrument is bound to a track, and the instrument count changes
// only at the end of the list.

#include "model/song/KorvaneSong.h"

#include "base/threads/ThreadManager.h"
#include "model/instrument/KorvaneInstrument.h"

#include <algorithm>

void TKorvaneSong::RebuildMidiInputRouting() {}

void TKorvaneSong::AssignInstrumentTriggerTracks() {}

void TKorvaneSong::SetNumberOfInstruments(int count) {
  const TManeuverScope step(this);
  SetManeuverName(TString(u"Change Number of Instruments"), false, 2000.0f);
  while (mpInstruments->Count() < count) {
    mpInstruments->AppendNode(new TKorvaneInstrument());
  }
  while (mpInstruments->Count() > std::max(count, 0)) {
    mpInstruments->RemoveAt(mpInstruments->Count() - 1);
  }
}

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
