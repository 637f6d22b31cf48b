/*
 * Construction only passes the GUI role to the observer base.
 */
#include "player/sync/JackTransport.h"

#include "base/threads/ThreadManager.h"

TJackTransport::TJackTransport() : TObserver(kThreadRoleGui) {}

