#pragma once

// The thread system and the document framework as the plug-in's start-up brings them up,
// with the pattern line's node classes and texts, for the song model's benchmarks; the
// benchmark thread is the GUI thread.

#include "base/core/WeakPtr.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineMnemonics.h"

inline void StartModelBenchFramework() {
  static const bool started = [] {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    InitDocumentFramework();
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
