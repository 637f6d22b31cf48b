#pragma once

// TPhraseInstrumentContext: what the phrases ask of the instrument that holds them: its index in
// the song and its phrase generator; the instrument-wide mappings that name phrases (the macros'
// and parameter mappings' phrase targets), kept in step when phrases move, go or swap; and its
// keyzones (the sample each key plays, the samples a note-on at a velocity plays, every sample's
// base note and note range), which the phrases' sample references and the conversion of the
// instrument column read. The instrument (TKorvaneInstrument) implements it; a phrase, the phrase
// generator and a phrase's script device find it among their ancestors, so that the phrases do
// not depend on the instrument's folder.
//
// Everything here runs on the GUI thread.

#include "base/values/Range.h"

#include <vector>

class TDocumentNode;
class TInstrumentPhraseGenerator;
class TPhraseGeneratorParts;

// A sample's keyzone, as the conversion of the instrument column reads it.
struct TPhraseSampleZone {
  int mBaseNote = 0;
  int mNoteStart = 0;
  int mNoteEnd = 0;
};

class TPhraseInstrumentContext {
public:
  // The keys of the keyzones, note 0 to 119.
  static constexpr int kKeyCount = 120;

  virtual int InstrumentIndex() const = 0;
  virtual TInstrumentPhraseGenerator& PhraseGenerator() const = 0;
  // The same generator as its parts know it (PhraseGeneratorParts.h).
  virtual TPhraseGeneratorParts& PhraseGeneratorParts() const = 0;

  // ---- the instrument's mappings that target phrases
  virtual void ShiftPhraseMappings(const TRange<int>& range, int delta) = 0;
  virtual void RemovePhraseMappings(int phraseIndex) = 0;
  // The mappings of the two phrases' script parameters trade places.
  virtual void SwapPhraseScriptMappings(int first, int second) = 0;

  // ---- the keyzones
  // The sample a note-on of every key plays; -1 where none does.
  virtual void GetNoteOnKeyTable(int (&table)[kKeyCount]) const = 0;
  virtual std::vector<int> GetNoteOnSampleIndices(int note, int velocity) const = 0;
  virtual int SampleCount() const = 0;
  // The keyzone of a sample at an index below SampleCount().
  virtual TPhraseSampleZone SampleZone(int sampleIndex) const = 0;

protected:
  TPhraseInstrumentContext() = default;
  virtual ~TPhraseInstrumentContext() = default;
  TPhraseInstrumentContext(const TPhraseInstrumentContext&) = delete;
  TPhraseInstrumentContext& operator=(const TPhraseInstrumentContext&) = delete;
};

// The nearest ancestor of the node that is an instrument; null outside one.
TPhraseInstrumentContext* FindOwningInstrumentContext(const TDocumentNode* node);
