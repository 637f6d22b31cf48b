/*
 * Turns queued commands into calls on the engine that exists when a command runs, not when it was
 * made. That is why the instance is looked up afresh in each Execute. Two commands also post
 * follow-up work through the communicator: the MIDI one sends a second command to the Audio role,
 * the sample rate one a function to the GUI role.
 */
#include "player/engine/PlayerEngineRequests.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/engine/PlayerEngine.h"

void TPlaySongRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    // The 0 is the play mode, which the engine replaces with its own in plug-in mode.
    engine->StartPlayingAt(mSequencePosition, 0, mFromLineStart, mRestart, false);
  }
}

void TDelayedPlaySongRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->StartPlayingAt(mSequencePosition, 0, mFromLineStart, mRestart, true);
  }
}

void TStopAllNotesRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->StopAllNotes();
  }
}

void TPanicRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    // A default id, stored when nobody waits, equals no running thread's id, so the comparison is
    // then false and the stop of all effects keeps its delay.
    engine->ApplyPanic(mFlag, mWaiter == std::this_thread::get_id());
  }
}

void TMidiIOReenabledRequest::Execute() {
  TPlayerEngine* engine = TPlayerEngine::Instance();
  if (!engine) {
    return;
  }
  if (mRepost) {
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      // The copy carries false, so it reaches the engine call below and the posting ends after one
      // hop.
      communicator->PostCommand(kThreadRoleAudio, new TMidiIOReenabledRequest(false));
    }
    return;
  }
  engine->OnMidiIOReenabled();
}

void TSetBeatsBerMinRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->SetTempo(mNominalBpm, mEffectiveBpm, false);
  }
}

void TSetCurrentPosInSequencerRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->SetSequencePosition(mPosition);
  }
}

void TSetCurrentLineInPatternRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->SetLine(mLine);
  }
}

void TSetSampleRateRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->ApplySampleRateChange(mSampleRate);
    // The new rate's tables were built while blocks ran, so those of the rate before may have
    // stayed: the GUI role frees them, unless a block reads at that moment.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      // The lambda captures nothing, so it depends on neither this request nor the engine still
      // existing.
      communicator->PostFunction(kThreadRoleGui, [] { ReleaseUnusedDspLookupTables(); });
    }
  }
}

void TUpdateAutomationStateRequest::Execute() {
  if (TPlayerEngine* engine = TPlayerEngine::Instance()) {
    engine->RequestAutomationStateRefresh();
  }
}
