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

void TProcessColumnEffectCommand::Execute() {
  switch (mKind) {
    case kMemorizeRetriggerOffset:
      mpColumn->MemorizeRetriggerOffset(-1);
      break;
    case kResetRetriggerOffset:
      mpColumn->ResetRetriggerOffset(-1);
      break;
    case kSetColumnVolume:
      mpColumn->SetColumnVolume(mValue, -1);
      break;
    case kSetColumnPanning:
      mpColumn->SetColumnPanning(mValue, -1);
      break;
    case kRestartColumnVolume:
      mpColumn->RestartColumnVolume(-1);
      break;
    case kSetPlayingDirectionAndOffset:
      mpColumn->SetPlayingDirectionAndOffset(mFlag, mOffset, -1);
      break;
  }
}

}  // namespace TPlayerNoteColumnCommands
