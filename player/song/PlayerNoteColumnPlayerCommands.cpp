/*
 * Runs phrase operations whose delay has elapsed: each Execute calls back into the player with
 * delay -1, the counted ones lowering their pending counter first.
 */
#include "player/song/PlayerNoteColumnPlayerCommands.h"

#include "player/song/PlayerTrackNoteColumnPlayer.h"

namespace TPlayerNoteColumnPlayerCommands {

void LowerPending(TPlayerTrackNoteColumnPlayer& player, int kind) {
  if (kind == kPendingStops) {
    player.LowerPendingStop();
  } else {
    player.LowerPendingNoteOn(kind);
  }
}

void TTriggerPhraseNoteOnCommand::Execute() {
  // Comes before the note-on, so that the player no longer counts this command as pending while
  // the note starts.
  mRelease.Run();
  mpPlayer->TriggerPhraseNoteOn(mNoteOn, -1);
}

bool TTriggerPhraseNoteOnCommandMatch::operator()(TCommand& command) const {
  const auto* noteOn = dynamic_cast<const TTriggerPhraseNoteOnCommand*>(&command);
  return noteOn && (mInstrument == -1 || noteOn->NoteOnInstrument() == mInstrument);
}

void TTriggerPhraseNoteOffCommand::Execute() {
  mRelease.Run();
  mpPlayer->TriggerPhraseNoteOff(-1);
}

void TTriggerPhraseNoteStopCommand::Execute() {
  mRelease.Run();
  mpPlayer->TriggerPhraseNoteStop(-1);
}

void TTriggerPhraseNoteCutCommand::Execute() {
  mRelease.Run();
  mpPlayer->TriggerPhraseNoteCut(-1);
}

// No counter is lowered here, as a relocation is not counted as pending.
void TTriggerPhraseRelocateToBeatPositionCommand::Execute() { mpPlayer->RelocateToBeatPosition(mBeats, -1); }

}  // namespace TPlayerNoteColumnPlayerCommands
