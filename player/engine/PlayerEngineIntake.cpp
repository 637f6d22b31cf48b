// How commands and requests reach the engine: the immediate, timed, line and block-start
// intake, the automation grid of the mixing pass, the redirected requests and the removal of
// what must not run any more. Pushes come from any thread; only the audio thread takes, runs,
// removes and releases, and never runs a command while it holds a spin lock (a command may
// schedule again).

#include "player/engine/PlayerEngine.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "player/engine/PlayerEngineCommands.h"
#include "player/engine/PlayerEngineRequests.h"

namespace {

// Device automation lands on multiples of this many samples.
constexpr int kAutomationGrid = 16;

void RunIntakeCommandNow(TCommand* command) {
  const TPtr<TCommand> held(command);
  command->Execute();
}

bool IsOnAudioThread() { return CurrentThreadRole() == kThreadRoleAudio; }

}  // namespace

void TPlayerEngine::RunNowOrSubmitImmediately(TCommand* command) {
  if (IsOnAudioThread()) {
    RunIntakeCommandNow(command);
  } else {
    mImmediateCommands.Push(command);
  }
}

void TPlayerEngine::PostCommand(TCommand* command, int sampleOffset) { SubmitCommand(command, sampleOffset); }

void TPlayerEngine::SubmitCommand(TCommand* command, int sampleOffset) {
  if (!command) {
    return;
  }
  if (sampleOffset < 0) {
    RunNowOrSubmitImmediately(command);
    return;
  }
  if (sampleOffset == 0) {
    // Only the audio thread reads the intake flag: another thread never runs audio code here.
    if (IsOnAudioThread() && mRunningIntake) {
      RunIntakeCommandNow(command);
    } else {
      mImmediateCommands.Push(command);
    }
    return;
  }
  const TSpinLockGuard guard(&mIntakeLock);
  mTimedCommands->Schedule(command, sampleOffset);
}

void TPlayerEngine::ScheduleAutomationCommand(TCommand* command, int sampleOffset) {
  if (!command) {
    return;
  }
  const int gridOffset = sampleOffset & ~(kAutomationGrid - 1);
  if (gridOffset <= 0) {
    RunNowOrSubmitImmediately(command);
    return;
  }
  const TSpinLockGuard guard(&mAutomationLock);
  mAutomationCommands->Schedule(command, gridOffset);
}

void TPlayerEngine::SubmitAudioTimeAutomation(TCommand* command) {
  if (!command) {
    return;
  }
  const TSpinLockGuard guard(&mIntakeLock);
  mLineCommands.Push(command);
}

void TPlayerEngine::QueueTransportRequest(TCommand* request) { mTransportRequests.Push(request); }

void TPlayerEngine::QueueLineCommand(TCommand* request) { mLineCommands.Push(request); }

void TPlayerEngine::PostRequest(TCommand* request, bool lineSynchronised) {
  if (!request) {
    return;
  }
  const TPtr<TCommand> held(request);
  TCommand* redirector = lineSynchronised
                             ? static_cast<TCommand*>(new TPlayerEngineCommands::TLineRedirector(request, this))
                             : static_cast<TCommand*>(new TPlayerEngineCommands::TTransportRedirector(request, this));
  if (redirector) {
    mpThreadCommunicator->PostCommand(kThreadRoleAudio, redirector);
  }
}

void TPlayerEngine::RelocateToLine(int line, bool redirectLine) {
  PostRequest(new TSetCurrentLineInPatternRequest(line), redirectLine);
}

void TPlayerEngine::RequestAutomationStateUpdate() {
  mpThreadCommunicator->PostCommand(kThreadRoleAudio, new TUpdateAutomationStateRequest());
}

void TPlayerEngine::RequestStopAllNotes() {
  mpThreadCommunicator->PostCommand(kThreadRoleAudio, new TStopAllNotesRequest());
}

void TPlayerEngine::RequestMidiIOReenabled() {
  mpThreadCommunicator->PostCommand(kThreadRoleGui, new TMidiIOReenabledRequest(true));
}

void TPlayerEngine::RunIntakePiece(int maxSamples, int* advanced) {
  mRunningIntake = true;
  mImmediateCommands.RunAll();
  // The due commands run with the clock at their position, so that what they stamp or
  // schedule counts from where they run; the clock moves on over the piece afterwards.
  TCommand* due;
  {
    const TSpinLockGuard guard(&mIntakeLock);
    due = mTimedCommands->TakeDue();
  }
  TCommandScheduler::RunTakenCommands(due);
  {
    const TSpinLockGuard guard(&mIntakeLock);
    *advanced = mTimedCommands->AdvanceClock(maxSamples);
  }
  mRunningIntake = false;
}

void TPlayerEngine::RemovePendingStarts() {
  const TPlayerEngineCommands::TIsStartPlayingCommand isStart;
  mLineCommands.RemoveCommandsIf(isStart);
  mImmediateCommands.RemoveCommandsIf(isStart);
  const TPlayerEngineCommands::TIsDelayedStartPlayingCommand isDelayedStart;
  const TSpinLockGuard guard(&mIntakeLock);
  mTimedCommands->RemoveCommandsIf(isDelayedStart);
}

void TPlayerEngine::ReleasePendingCommands() {
  mLineCommands.ReleaseAll();
  mTransportRequests.ReleaseAll();
  mImmediateCommands.ReleaseAll();
  {
    const TSpinLockGuard guard(&mIntakeLock);
    mTimedCommands->Clear();
  }
  const TSpinLockGuard guard(&mAutomationLock);
  mAutomationCommands->Clear();
}

void TPlayerEngine::SetCurrentPosInSequencer(int position) {
  PostRequest(new TSetCurrentPosInSequencerRequest(position), false);
}

bool TPlayerEngine::GetSequenceLoopRange(int& first, int& last) const {
  if (mSequenceLoopRange[0] < 0) {
    return false;
  }
  first = mSequenceLoopRange[0];
  last = mSequenceLoopRange[1];
  return true;
}

int64_t TPlayerEngine::CommandClock() const { return mTimedCommands ? mTimedCommands->Now() : 0; }
