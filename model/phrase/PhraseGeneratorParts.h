#pragma once

// TPhraseGeneratorParts: what the parts of an instrument's phrase generator (its phrases, their
// script devices and trigger options, the key map and its mappings) ask of the generator that
// holds them: its phrases by index, a new phrase, the selection, and the key map's mappings. The
// generator (TInstrumentPhraseGenerator) implements it and makes the parts; a part finds it among
// its ancestors, so that no part includes the generator.
//
// GUI thread.

class TInstrumentPhrase;
class TInstrumentPhraseMapping;

class TPhraseGeneratorParts {
public:
  virtual int PhraseCount() const = 0;
  // Null outside the list.
  virtual TInstrumentPhrase* PhraseAt(int index) const = 0;
  virtual int IndexOfPhrase(const TInstrumentPhrase* phrase) const = 0;
  virtual TInstrumentPhrase* InsertPhrase(int index) = 0;
  virtual void SelectPhrase(int index) = 0;
  // The selected phrase's index as stored, and storing one with the reference that follows it,
  // without the notifications of SelectPhrase (a phrase's preset load or save selects it so for
  // the time of the file operation).
  virtual int StoredSelectedPhraseIndex() const = 0;
  virtual void StoreSelectedPhraseIndex(int index) = 0;
  // The key map's mappings.
  virtual int MappingCount() const = 0;
  virtual TInstrumentPhraseMapping& MappingAt(int index) const = 0;

protected:
  TPhraseGeneratorParts() = default;
  virtual ~TPhraseGeneratorParts() = default;
  TPhraseGeneratorParts(const TPhraseGeneratorParts&) = delete;
  TPhraseGeneratorParts& operator=(const TPhraseGeneratorParts&) = delete;
};
