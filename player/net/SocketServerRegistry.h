#pragma once

// The process-wide registry of socket servers, by id: how the servers' event commands, which
// hold an id and never the server, reach a server that may be gone by the time they run. Ids
// come from a process-wide counter; the first is 1 and none is used twice.
//
// A server is looked up and used under the registry's lock (TSocketServerLookup), and it leaves
// the registry under that lock before it can die (TSocketServer::MayBeDeletedNow), so a found
// server stays alive until the lookup ends. The lock is a spin lock, as the lookups run on the
// audio thread: it is held for a map operation or for one event of a server, and registration
// allocates outside it. An event run under a lookup must not register or unregister a server,
// nor drop a server's last reference.

#include "base/threads/SpinLock.h"

#include <cstdint>

class TSocketServer;

// The server's new id.
uint32_t RegisterSocketServer(TSocketServer* server);
// Nothing for an id that is not registered.
void UnregisterSocketServer(uint32_t id);
bool IsSocketServerRegistered(uint32_t id);

// Holds the registry's lock for its lifetime and finds the server of the id (null: none).
class TSocketServerLookup {
public:
  explicit TSocketServerLookup(uint32_t id);
  TSocketServerLookup(const TSocketServerLookup&) = delete;
  TSocketServerLookup& operator=(const TSocketServerLookup&) = delete;

  TSocketServer* Server() const { return mpServer; }

private:
  TSpinLockGuard mGuard;
  TSocketServer* mpServer = nullptr;
};
