#include "player/net/SocketEventCommands.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "player/net/SocketServer.h"
#include "player/net/SocketServerRegistry.h"

namespace {

// The server an event is for, when it is to see the event: registered (its place among the
// undelivered events is given back) and running.
TSocketServer* ReceivingSocketServer(const TSocketServerLookup& lookup) {
  TSocketServer* server = lookup.Server();
  if (!server) {
    return nullptr;
  }
  server->FinishEvent();
  return server->IsRunning() ? server : nullptr;
}

}  // namespace

void TSocketErrorCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    try {
      server->OnError(mError);
    } catch (const TReadableException& exception) {
      WriteLogEntry(TString(u"Socket"), FormatWithString(TString(u"Unhandled socket error: %s"), exception.Message()));
    }
  }
}

void TSocketAcceptedCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    server->OnAccepted(*mpClient);
  }
}

void TSocketMessageCommand::Execute() {
  const TSocketServerLookup lookup(mServerId);
  if (TSocketServer* server = ReceivingSocketServer(lookup)) {
    server->OnMessage(*mpClient, *mpBuffer);
  }
}
