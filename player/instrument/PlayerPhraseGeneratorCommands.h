#pragma once

// The two commands that carry a phrase program change between the threads: a program value
// arriving anywhere but on the Audio role is handed to the Audio role, which switches the
// audio side at once and hands the new mode and selection back to the GUI role so that the
// document follows. They are defined beside the generator they drive
// (PlayerInstrumentPhraseGenerator.cpp).

#include "base/core/Ptr.h"
#include "base/threads/Command.h"

class TInstrumentPhraseGenerator;
class TPlayerInstrumentPhraseGenerator;

class TPlayerPhraseGeneratorSetActivePhraseProgramCommand : public TCommand {
public:
  TPlayerPhraseGeneratorSetActivePhraseProgramCommand(TPlayerInstrumentPhraseGenerator* generator, int program);
  ~TPlayerPhraseGeneratorSetActivePhraseProgramCommand() override;
  // Audio role.
  void Execute() override;

private:
  TPtr<TPlayerInstrumentPhraseGenerator> mpGenerator;
  int mProgram;
};

class TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand : public TCommand {
public:
  // Posted by the audio side's generator; writes its latest program's mode and selection.
  TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand(TPlayerInstrumentPhraseGenerator* generator,
                                                                TInstrumentPhraseGenerator* document);
  ~TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand() override;
  // GUI role. A generator no longer inside an instrument (being detached) is left alone.
  void Execute() override;

private:
  TPtr<TPlayerInstrumentPhraseGenerator> mpGenerator;
  TPtr<TInstrumentPhraseGenerator> mpDocument;
};
