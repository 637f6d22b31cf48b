/*
 * Runs the phrase operations that were put off to a later sample, by calling the player again with
 * delay -1. Note-ons, note-offs, stops and cuts first give back their pending count through
 * TPendingRelease and then act, so the player no longer counts the command as waiting while it
 * carries it out. Effects share one command, which picks the handler by its kind.
 */
#include "player/voices/PlayerNoteColumnPlayerCommands.h"

#include "player/voices/PlayerTrackNoteColumnPlayer.h"

namespace TPlayerNoteColumnPlayerCommands {

void TPendingRelease::Run() {
  if (TPlayerTrackNoteColumnPlayer* player = mpPlayer) {
    // Cleared before the player is called, so that the destructor, which calls Run() again, finds
    // null and doesn't lower the counter a second time.
    mpPlayer = nullptr;
    if (mKind == kStops) {
      player->LowerPendingStop();
    } else {
      player->LowerPendingNoteOn(mKind);
    }
  }
}

void TTriggerPhraseNoteOnCommand::Execute() {
  mRelease.Run();
  const TPhraseNoteOn& on = mNoteOn;
  mpPlayer->TriggerPhraseNoteOn(on.mNote, on.mInstrument, on.mInstrumentByte, on.mVolume, on.mVolumeCharacters,
                                on.mPanning, on.mPanningCharacters, on.mLineOffset, on.mPhraseValue, on.mGlide,
                                on.mBackwards, on.mRetrigger, on.mAutoseek, on.mKind, -1);
}

bool TTriggerPhraseNoteOnCommandMatch::operator()(TCommand& command) const {
  // The cast gives null for a command of another type, which then doesn't match, even when
  // mInstrument is -1.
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

// Holds no TPendingRelease, as a relocation counts neither as a note-on nor as a stop.
void TTriggerPhraseRelocateToBeatPositionCommand::Execute() { mpPlayer->RelocateToBeatPosition(mBeats, -1); }

void TProcessPhraseEffectCommand::Execute() {
  TPlayerTrackNoteColumnPlayer& player = *mpPlayer;
  // The fields change meaning with the kind: mFlag is down, left or backwards, mAmount is the
  // sample offset for kSetPlayingDirectionAndOffset, and mValue is the line's volume for
  // kSliceVolume.
  const TArguments& a = mArguments;
  switch (mKind) {
    case kSetColumnVolume:
      player.SetColumnVolume(a.mValue, -1);
      break;
    case kSetColumnPanning:
      player.SetColumnPanning(a.mValue, -1);
      break;
    case kRestartColumnVolume:
      player.RestartColumnVolume(-1);
      break;
    case kResetModulation:
      player.ResetModulation(-1);
      break;
    case kSlideColumnVolume:
      player.SlideColumnVolume(a.mAmount, a.mTick, a.mFlag, a.mNoNote, -1);
      break;
    case kSlideColumnPanning:
      player.SlideColumnPanning(a.mAmount, a.mTick, a.mFlag, a.mNoNote, -1);
      break;
    case kSlideColumnPitch:
      player.SlideColumnPitch(a.mAmount, a.mTick, a.mFlag, a.mNoNote, -1);
      break;
    case kGlideColumnPitch:
      player.GlideColumnPitch(a.mAmount, a.mTick, -1);
      break;
    case kArpeggio:
      player.Arpeggio(a.mAmount, a.mTick, -1);
      break;
    case kSlidePitch:
      player.SlidePitch(a.mAmount, a.mTick, a.mFlag, a.mNoNote, -1);
      break;
    case kGlidePitch:
      player.GlidePitch(a.mAmount, a.mTick, -1);
      break;
    case kSliceVolume:
      player.SliceVolume(a.mAmount, a.mTick, a.mValue, -1);
      break;
    case kSlideVolume:
      player.SlideVolume(a.mAmount, a.mTick, a.mFlag, a.mNoNote, -1);
      break;
    case kVibrato:
      player.Vibrato(a.mAmount, a.mTick, -1);
      break;
    case kTremolo:
      player.Tremolo(a.mAmount, a.mTick, -1);
      break;
    case kAutoPan:
      player.AutoPan(a.mAmount, a.mTick, -1);
      break;
    case kSetPlayingDirectionAndOffset:
      player.SetPlayingDirectionAndOffset(a.mFlag, a.mAmount, -1);
      break;
  }
}

}  // namespace TPlayerNoteColumnPlayerCommands
