#include "base/startup/LoadInitialisers.h"

#include "base/core/GlobalStorage.h"
#include "base/memory/Memory.h"

void RunLoadInitialisers() {
  AttachModule();
  // The default storage, index 0: the storage of every thread that never switched.
  CreateGlobalStorage();
}

void RunUnloadInitialisers() {
  FreeAllGlobalStorages();
  DetachModule();
}
