#pragma once

// The song model's benchmarks: the framework with the pattern line's node classes and texts,
// and the lines they work on.

#include "bench/model/ModelBenchFramework.h"
#include "document/DocumentClassRegistry.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineMnemonics.h"

// The framework with the pattern line's node classes and texts.
inline void StartPatternLineBenchFramework() {
  static const bool started = [] {
    StartModelBenchFramework();
    RegisterDocumentClass<TPatternLineNoteColumnNode>(TString(u"TPatternLineNoteColumnNode"));
    RegisterDocumentClass<TPatternLineEffectColumnNode>(TString(u"TPatternLineEffectColumnNode"));
    InitPatternLineMnemonics();
    return true;
  }();
  (void)started;
}

// A line of two note columns and one effect column, as a busy pattern holds them, varied by i.
inline TPatternLine ModelBenchLine(int i) {
  TPatternLine line;
  line.SetLineIndex(i);
  line.SetNoteColumn(0,
                     {static_cast<uint8_t>(36 + i % 60), 1, MakeCharacterPair('4', '0'),
                      TPatternLineNoteColumn::kEmptyVolPan, 0, TPatternLineNoteColumn::kEmptyEffectNumber, 0},
                     false);
  line.SetNoteColumn(
      1,
      {static_cast<uint8_t>(48 + i % 12), 2, TPatternLineNoteColumn::kEmptyVolPan,
       MakeCharacterPair('8', '0'), static_cast<uint8_t>(i % 256), MakeCharacterPair('0', 'S'), 16},
      false);
  line.SetEffectColumn(0, {MakeCharacterPair('0', 'V'), static_cast<uint8_t>(i % 256)}, false);
  return line;
}
