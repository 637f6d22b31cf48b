#pragma once

// The commands that carry a socket server's events from its thread to its target role. Each
// holds the server's id, never the server (SocketServerRegistry.h), and the event's data by
// value or counted reference, so it may run after the thread moved on or the server went.
// Running, it calls the server's operation under the registry's lookup when the server is
// still registered and running, and gives its place among the undelivered events back; the
// commands run beside the server whose operations they call (SocketServer.cpp), which makes them.
//
// An error's handler that raises a TReadableException has it logged under "Socket" as
// "Unhandled socket error: <message>"; the other commands leave a failure to the command
// intake.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "player/net/SocketClient.h"
#include "player/net/SocketMessageBuffer.h"
#include "player/net/Sockets.h"

#include <cstdint>

class TSocketErrorCommand : public TCommand {
public:
  TSocketErrorCommand(uint32_t serverId, const TSocketException& error) : mServerId(serverId), mError(error) {}
  void Execute() override;

private:
  uint32_t mServerId;
  TSocketException mError;
};

class TSocketAcceptedCommand : public TCommand {
public:
  TSocketAcceptedCommand(uint32_t serverId, TSocketClient* client) : mServerId(serverId), mpClient(client) {}
  void Execute() override;

private:
  uint32_t mServerId;
  TPtr<TSocketClient> mpClient;
};

class TSocketMessageCommand : public TCommand {
public:
  TSocketMessageCommand(uint32_t serverId, TSocketClient* client, TSocketMessageBuffer* buffer)
      : mServerId(serverId), mpClient(client), mpBuffer(buffer) {}
  void Execute() override;

private:
  uint32_t mServerId;
  TPtr<TSocketClient> mpClient;
  TPtr<TSocketMessageBuffer> mpBuffer;
};
