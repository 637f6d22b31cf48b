/*
 * Two commands carry phrase generator state across roles: one sets the active program on the
 * player's generator in the Audio role, the other writes the playback mode and selected phrase to
 * the document in the GUI role. Both take plain integers when built and touch their target only in
 * Execute.
 */
#include "player/phrases/PlayerPhraseGeneratorCommands.h"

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
    TInstrumentPhraseGenerator* document, int mode, int selectedIndex)
    : mpDocument(document), mMode(mode), mSelectedIndex(selectedIndex) {}

TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::~TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand() =
    default;

void TPlayerPhraseGeneratorSetSelectedPhraseAndPlaybackModeCommand::Execute() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A document generator that no longer has a parent node is left untouched.
  if (!mpDocument || !mpDocument->GetParentNode()) {
    return;
  }
  mpDocument->mPlaybackMode.SetEnumValue(static_cast<TInstrumentTypes::TPhrasePlaybackMode>(mMode));
  // The mode above is set either way: with 3 phrases, index 3 changes the mode and keeps the
  // selection.
  if (mSelectedIndex < mpDocument->Phrases().Count()) {
    mpDocument->SelectPhrase(mSelectedIndex);
  }
}
