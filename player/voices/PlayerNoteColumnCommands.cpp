/*
 * Runs due note-ons and previews on their column, lowering the pending count first so the column
 * no longer counts the running command.
 */
#include "player/voices/PlayerNoteColumnCommands.h"

namespace TPlayerNoteColumnCommands {

void TTriggerSampleNoteOnCommand::Execute() {
  mRelease.Run();
  // Index 0 is an explicit sample; negative means use the keyzone range.
  if (mExplicitSample >= 0) {
    mpColumn->StartExplicitSampleNoteOn(mExplicitSample, mNoteOn, mCompensate);
  } else {
    mpColumn->StartSampleNoteOn(mFirst, mLast, mNoteOn, mCompensate);
  }
}

void TTriggerSamplePreviewEvent::Execute() {
  mRelease.Run();
  mpColumn->TriggerSamplePreview(mNote, mInstrument, mSample, mVolume, mPanning, mStartFrame, mNoLoop, mRaw,
                                 -1, true);
}

}  // namespace TPlayerNoteColumnCommands
