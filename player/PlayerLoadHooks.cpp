#include "player/PlayerLoadHooks.h"

#include "base/startup/LoadInitialisers.h"
#include "player/MotivixEntries.h"
#include "player/MtsEspClient.h"

void AddPlayerLoadHooks(TLoadHooks& hooks) {
  hooks.mRegisterMotivixEntries = &RegisterMotivixEntries;
  hooks.mClearMotivixEntries = &ClearMotivixEntries;
  hooks.mSetUpMtsEspClient = [] { SetUpMtsEspClient(); };
  hooks.mReleaseMtsEspClient = &ReleaseMtsEspClient;
}
