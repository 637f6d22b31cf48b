#pragma once

// TPlayerInstrumentPhraseGenerator: the audio side of an instrument's phrases.
//
// This form counts, when it is made, the phrases that a phrase script plays, and plays none.

class TInstrumentPhraseGenerator;

class TPlayerInstrumentPhraseGenerator {
public:
  explicit TPlayerInstrumentPhraseGenerator(TInstrumentPhraseGenerator* generator);

  int ScriptPhraseCount() const { return mScriptPhraseCount; }
  // Whether a note with the phrase trigger (-1 the generator's mode, 0 none, 1..126 a phrase
  // number, 127 and above the key map) starts a phrase. This form plays no phrases.
  bool PlaysPhraseForNote(int note, int phraseTrigger) const { return false; }

private:
  int mScriptPhraseCount = 0;
};
