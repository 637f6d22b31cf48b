#include "base/startup/LoadInitialisers.h"

#include "base/core/Memory.h"
#include "base/crash/CrashHandling.h"
#include "base/globals/GlobalStorage.h"
#include "base/log/Log.h"
#include "base/math/FastSine.h"
#include "base/process/ChildProcess.h"
#include "base/startup/FloatingPointState.h"
#include "base/system/OperatingSystem.h"
#include "base/text/StringEncoding.h"
#include "base/text/TypeNames.h"
#include "base/threads/CommandPoolAllocator.h"
#include "base/threads/SpinLock.h"

namespace {

// The hooks of the last load, for its unload.
TLoadHooks gLoadedHooks;

void RunLoadHook(void (*hook)()) {
  if (hook) {
    hook();
  }
}

}  // namespace

void RunLoadInitialisers(const TLoadHooks& hooks) {
  gLoadedHooks = hooks;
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
  // The table sine of the scripts and the filter models, before any audio thread reads it.
  FillFastSineTables();
  // The resolvers and unloaders of the 17 entries, in their fixed order.
  RunLoadHook(hooks.mRegisterMotivixEntries);
  // Its own equal-temperament table and one attempt to load the client library.
  RunLoadHook(hooks.mSetUpMtsEspClient);
  // Last: a fault on a guarded path may use everything above.
  InstallCrashHandlers();
}

void RunUnloadInitialisers() {
  // Children started by this library end with it, while the log can still tell of them.
  CloseProcessCleanupJob();
  // Also closes the crash log's descriptor.
  RemoveCrashHandlers();
  RunLoadHook(gLoadedHooks.mReleaseDspLookupTables);
  RunLoadHook(gLoadedHooks.mReleaseMtsEspClient);
  RunLoadHook(gLoadedHooks.mClearMotivixEntries);
  gLoadedHooks = {};
  // The log writes its closing line while the string layer and the allocator still work.
  TLog::CloseForUnload();
  // Strings held by the string layer go while frees still reach the heap. Other threads'
  // CString rings stay theirs.
  ForgetTypeNames();
  CloseNarrowStringRings();
  CloseCommandPoolThreadChains();
  FreeAllGlobalStorages();
  TearDownEmergencyReserve();
  LibraryEntryPoint(OwnModuleHandle(), kLibraryProcessDetach);
}
