// How commands and requests reach the engine.

#include "player/engine/PlayerEngine.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"

void TPlayerEngine::QueueTransportRequest(TCommand* request) { mTransportRequests.Push(request); }

void TPlayerEngine::PostCommand(TCommand* command, int sampleOffset) {
  // Timed intake comes with the schedulers; until then a posted command is dropped.
  const TPtr<TCommand> dropped(command);
  (void)sampleOffset;
}

void TPlayerEngine::RelocateToLine(int line, bool redirectLine) {
  (void)line;
  (void)redirectLine;
}

void TPlayerEngine::RequestAutomationStateUpdate() {}

// Moving and looping the sequence come with the transport control; until then the engine
// moves nowhere and loops no range.
void TPlayerEngine::SetCurrentPosInSequencer(int position) { (void)position; }

bool TPlayerEngine::GetSequenceLoopRange(int& first, int& last) const {
  (void)first;
  (void)last;
  return false;
}
