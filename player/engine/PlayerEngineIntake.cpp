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
