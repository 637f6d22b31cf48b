#pragma once

// TPlayerInstrumentPhraseGenerator: the audio side of an instrument's phrases.
//
// This form counts, when it is made, the phrases that a phrase script plays.

class TInstrumentPhraseGenerator;

class TPlayerInstrumentPhraseGenerator {
public:
  explicit TPlayerInstrumentPhraseGenerator(TInstrumentPhraseGenerator* generator);

  int ScriptPhraseCount() const { return mScriptPhraseCount; }

private:
  int mScriptPhraseCount = 0;
};
