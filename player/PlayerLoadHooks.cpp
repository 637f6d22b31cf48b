#include "player/PlayerLoadHooks.h"

#include "base/startup/LoadInitialisers.h"
#include "player/MotivixEntries.h"
#include "player/MotivixLibrary.h"
#include "player/MtsEspClient.h"

void AddMotivixLoadHooks(TLoadHooks& hooks) {
  hooks.mRegisterMotivixEntries = &RegisterMotivixEntries;
  // The entry lists go at unload, and with them the memory the pattern library was given (its
  // pool is freed while the allocator still works, not by a static destructor after it).
  hooks.mClearMotivixEntries = [] {
    ClearMotivixEntries();
    ReleaseMotivixMemoryPool();
  };
}

void AddPlayerLoadHooks(TLoadHooks& hooks) {
  AddMotivixLoadHooks(hooks);
  hooks.mSetUpMtsEspClient = [] { SetUpMtsEspClient(); };
  hooks.mReleaseMtsEspClient = &ReleaseMtsEspClient;
}
