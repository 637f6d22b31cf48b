/*
 * Looks up the phrase to show from the song's current selection alone, so the parts can call it
 * without an editor.
 */
#include "views/phrase/InstrumentPhraseEditorPartsHost.h"

#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/song/KorvaneSong.h"

// Null when there is no song, no selected instrument or no selected phrase, so callers must check
// the result.
TInstrumentPhrase* TInstrumentPhraseEditorPartsHost::ShownPhraseOf(const TKorvaneSong* song) {
  const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
}
