#include "player/sync/MidiSyncAgent.h"

#include "base/threads/ThreadManager.h"

TMidiSyncAgent::TMidiSyncAgent() : TObserver(kThreadRoleMidi) {}

TMidiSyncAgent::~TMidiSyncAgent() = default;
