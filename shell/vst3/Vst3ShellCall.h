#pragma once

// What the VST3 shell's sources share: the scope of a host call (the process's host call gate,
// the instance's storage and the GUI role).

#include "base/globals/GlobalStorage.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadManager.h"

// For the duration of a host call (controller, component state, view and run-loop calls, from
// whatever thread): the gate, waited for (HostCallGate.h), the instance's storage and the GUI role.
class TVst3ShellCall {
public:
  explicit TVst3ShellCall(int32_t storage) : mStorage(storage), mRole(kThreadRoleGui) {}

private:
  TScopedHostCallGate mGate;
  TGlobalStorageScope mStorage;
  TScopedThreadRole mRole;
};
