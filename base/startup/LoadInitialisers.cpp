#include "base/startup/LoadInitialisers.h"

#include "base/core/GlobalStorage.h"
#include "base/memory/Memory.h"
#include "base/system/Log.h"
#include "base/system/OperatingSystem.h"
#include "base/text/StringEncoding.h"
#include "base/text/TypeNames.h"
#include "base/threads/SpinLock.h"

void RunLoadInitialisers() {
  // Stores the module handle and attaches the module.
  LibraryEntryPoint(OwnModuleHandle(), kLibraryProcessAttach);
  // Before anything can run out of memory.
  SetUpEmergencyReserve();
  // The spin lock's back-off depends on it.
  InitialiseHardwareThreadCount();
  // The default storage, index 0: the storage of every thread that never switched.
  CreateGlobalStorage();
}

void RunUnloadInitialisers() {
  // The log writes its closing line while the string layer and the allocator still work.
  TLog::CloseForUnload();
  // Strings held by the string layer go while frees still reach the heap. Other threads'
  // CString rings go when those threads end.
  ForgetTypeNames();
  FreeNarrowStringRing();
  FreeAllGlobalStorages();
  TearDownEmergencyReserve();
  LibraryEntryPoint(OwnModuleHandle(), kLibraryProcessDetach);
}
