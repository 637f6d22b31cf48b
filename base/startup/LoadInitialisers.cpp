#include "base/startup/LoadInitialisers.h"

#include "base/core/GlobalStorage.h"
#include "base/memory/Memory.h"
#include "base/startup/FloatingPointState.h"
#include "base/startup/MotivixEntries.h"
#include "base/startup/MtsEspClient.h"
#include "base/system/ChildProcess.h"
#include "base/system/CrashHandling.h"
#include "base/system/Log.h"
#include "base/system/OperatingSystem.h"
#include "base/text/StringEncoding.h"
#include "base/text/TypeNames.h"
#include "base/threads/SpinLock.h"

void RunLoadInitialisers(const TLoadHooks& hooks) {
  // Stores the module handle and attaches the module.
  LibraryEntryPoint(OwnModuleHandle(), kLibraryProcessAttach);
  // Before anything can run out of memory.
  SetUpEmergencyReserve();
  // The spin lock's back-off depends on it.
  InitialiseHardwareThreadCount();
  // The default storage, index 0: the storage of every thread that never switched.
  CreateGlobalStorage();
  // The hosting code runs hosted plug-ins in the loading thread's floating-point mode.
  CaptureLoadFloatingPointState();
  // The resolvers and unloaders of the 17 entries, in their fixed order.
  RegisterMotivixEntries();
  // Its own equal-temperament table and one attempt to load the client library.
  SetUpMtsEspClient();
  if (hooks.mBuildDspLookupTables) {
    hooks.mBuildDspLookupTables();
  }
  // Last: a fault on a guarded path may use everything above.
  InstallCrashHandlers();
}

void RunUnloadInitialisers() {
  // Children started by this library end with it, while the log can still tell of them.
  CloseProcessCleanupJob();
  // Also closes the crash log's descriptor.
  RemoveCrashHandlers();
  ReleaseMtsEspClient();
  ClearMotivixEntries();
  // The log writes its closing line while the string layer and the allocator still work.
  TLog::CloseForUnload();
  // Strings held by the string layer go while frees still reach the heap. Other threads'
  // CString rings stay theirs.
  ForgetTypeNames();
  CloseNarrowStringRings();
  FreeAllGlobalStorages();
  TearDownEmergencyReserve();
  LibraryEntryPoint(OwnModuleHandle(), kLibraryProcessDetach);
}
