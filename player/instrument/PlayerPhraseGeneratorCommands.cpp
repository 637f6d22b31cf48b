/*
 * Carries phrase program changes between the player's phrase generator and its document, one
 * command for each direction. The first runs on the Audio role and hands the generator the program
 * it was built with. The second runs on the GUI role and holds no values: it fetches mode and
 * selection from the generator when it executes, then writes them to the document.
 */
#include "player/instrument/PlayerPhraseGeneratorCommands.h"

#include "base/threads/ThreadManager.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"

TPlayerPhraseGeneratorSetActivePhraseProgramCommand::TPlayerPhraseGeneratorSetActivePhraseProgramCommand(
    TPlayerInstrumentPhraseGenerator* generator, int program)
    : mpGenerator(generator), mProgram(program) {}

TPlayerPhraseGeneratorSetActivePhraseProgramCommand::~TPlayerPhraseGeneratorSetActivePhraseProgramCommand() = default;

void TPlayerPhraseGeneratorSetActivePhraseProgramCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (mpGenerator) {
    mpGenerator->SetActivePhraseProgram(mProgram);
  }
}

TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand(
    TPlayerInstrumentPhraseGenerator* generator, TInstrumentPhraseGenerator* document)
    : mpGenerator(generator), mpDocument(document) {}

TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::~TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand() =
    default;

void TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int mode = 0;
  int selectedIndex = -1;
  mpGenerator->TakeDocumentProgramUpdate(mode, selectedIndex);
  // A document without a parent node is left untouched; the update has been fetched from the
  // generator by then.
  if (!mpDocument || !mpDocument->GetParentNode()) {
    return;
  }
  mpDocument->mPlaybackMode.SetEnumValue(static_cast<TInstrumentTypes::TPhrasePlaybackMode>(mode));
  // The phrase list may have shrunk before this runs: with 4 phrases, index 3 is selected and 4 is
  // skipped, while the mode stays written.
  if (selectedIndex < mpDocument->Phrases().Count()) {
    mpDocument->SelectPhrase(selectedIndex);
  }
}
