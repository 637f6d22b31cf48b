#pragma once

// What the VST3 shell's sources share: the scope of a host call (the instance's storage and
// the GUI role).

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"

// The instance's storage and the GUI role for the duration of a host call.
class TVst3ShellCall {
public:
  explicit TVst3ShellCall(int32_t storage) : mStorage(storage), mRole(kThreadRoleGui) {}

private:
  TGlobalStorageScope mStorage;
  TScopedThreadRole mRole;
};
