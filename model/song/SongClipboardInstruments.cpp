// The instruments of the clipboard's copies and pastes. They are declared with the other
// column parts in pattern/PatternClipboardParts.h and built here, above the pattern, where
// phrases, their instruments and the song's selection are known.

#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/PatternClipboardParts.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/KorvaneSong.h"

int ClipboardSourceInstrument(const TPatternLineContainer& source) {
  if (dynamic_cast<const TInstrumentPhrase*>(&source) == nullptr) {
    return -1;
  }
  const TKorvaneInstrument* instrument = FindOwningInstrument(&source);
  return instrument && instrument->InstrumentIndex() >= 0 ? instrument->InstrumentIndex() : -1;
}

int ClipboardPasteInstrument(int sourceInstrument, const TPatternLineContainer& target) {
  if (sourceInstrument == -1 || dynamic_cast<const TInstrumentPhrase*>(&target) != nullptr) {
    return -1;
  }
  if (const auto* song = dynamic_cast<const TKorvaneSong*>(target.GetDocumentRoot())) {
    return song->mSelectedInstrumentIndex.Value();
  }
  return sourceInstrument;
}
