#include "player/instrument/PlayerInstrumentPhraseGenerator.h"

#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"

TPlayerInstrumentPhraseGenerator::TPlayerInstrumentPhraseGenerator(TInstrumentPhraseGenerator* generator) {
  const TDocumentList<TInstrumentPhrase>& phrases = generator->Phrases();
  for (int index = 0; index < phrases.Count(); ++index) {
    if (phrases.At(index)->mPlaybackMode.EnumValue() == TInstrumentPhrase::kPlaybackModeScript) {
      ++mScriptPhraseCount;
    }
  }
}
