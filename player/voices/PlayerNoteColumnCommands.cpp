#include "player/voices/PlayerNoteColumnCommands.h"

namespace TPlayerNoteColumnCommands {

void TTriggerSampleNoteOnCommand::Execute() {
  mRelease.Run();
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

void TTriggerStopCommand::Execute() {
  mRelease.Run();
  switch (mKind) {
    case kStop:
      mpColumn->StopNotes(mInstrument, -1, true);
      break;
    case kNewNoteAction:
      mpColumn->TriggerNewNoteAction(mInstrument, -1);
      break;
    case kNoteOff:
      mpColumn->ReleaseNotes(mInstrument, -1, true);
      break;
    case kCut:
      mpColumn->CutNotes(mInstrument, -1, true, mFadeSpeed);
      break;
    case kKill:
      mpColumn->KillNotes(mInstrument, -1, true);
      break;
  }
}

}  // namespace TPlayerNoteColumnCommands
