#pragma once

// What the pattern line tests share: the mnemonic texts and the node classes of the line's XML
// form, as the registration of the song model's classes makes them, and builders of columns.

#include "document/DocumentClassRegistry.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternSelection.h"
#include "tests/model/ModelTestSupport.h"

#include <string>

inline void RegisterPatternLineTestClasses() {
  RegisterDocumentClass<TPatternLineNode>(TString(u"TPatternLineNode"));
  RegisterDocumentClass<TPatternLineNoteColumnNode>(TString(u"TPatternLineNoteColumnNode"));
  RegisterDocumentClass<TPatternLineEffectColumnNode>(TString(u"TPatternLineEffectColumnNode"));
}

class PatternLineTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
  }
  void TearDown() override {
    ReleasePatternLineMnemonics();
    ModelTest::TearDown();
  }
};

// "C0" and the like as a character pair.
inline TCharacterPair Pair(const char* text) { return MakeCharacterPair(text[0], text[1]); }

inline std::string PairText(TCharacterPair pair) {
  return std::string{FirstCharacter(pair), SecondCharacter(pair)};
}

inline TPatternLineNoteColumn NoteColumnOf(uint8_t note,
                                           uint8_t instrument = TPatternLineNoteColumn::kEmptyInstrument,
                                           const char* volume = "FF", const char* panning = "FF",
                                           uint8_t delay = 0, const char* effect = "00",
                                           uint8_t effectValue = 0) {
  return {note, instrument, Pair(volume), Pair(panning), delay, Pair(effect), effectValue};
}

// "10100000": flags 0..7 of a sub-column mask.
inline TPatternSubColumnMask SubColumnMaskOf(const char* flags) {
  TPatternSubColumnMask mask;
  for (int i = 0; i < TPatternSubColumnMask::kCount; ++i) {
    mask[i] = flags[i] == '1';
  }
  return mask;
}

inline TPatternLineEffectColumn EffectColumnOf(const char* number, uint8_t value) {
  return {Pair(number), value};
}

// One column of a container's line replaced, without the set-line listeners.
inline void PutNoteColumn(TPatternLineContainer& container, int row, int column, const TPatternLineNoteColumn& note) {
  TPatternLine line = container.GetLine(row);
  line.SetNoteColumn(column, note, false);
  container.SetLine(row, line, false);
}

inline void PutEffectColumn(TPatternLineContainer& container, int row, int column, const char* number,
                            uint8_t value) {
  TPatternLine line = container.GetLine(row);
  line.SetEffectColumn(column, EffectColumnOf(number, value), false);
  container.SetLine(row, line, false);
}
