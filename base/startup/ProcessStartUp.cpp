/*
 * Ties the set-up and tear-down of shared state to the edges of one instance count.
 * AddPlugInInstance runs ProcessStartUp on the step from 0 to 1, and RemovePlugInInstance runs
 * ProcessShutDown on the step back to 0. The singletons made by the first are looked up and
 * destroyed by the second, so a new step cleared at shut-down needs its place in both sequences.
 */
#include "base/startup/ProcessStartUp.h"

#include "base/core/WeakPtr.h"
#include "base/crash/CrashHandling.h"
#include "base/files/Directory.h"
#include "base/folders/TemporaryFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/system/RandomSeed.h"
#include "base/system/RuntimeRandom.h"
#include "base/text/ConstantStrings.h"
#include "base/text/ReadableException.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/vector/VectorDispatch.h"

namespace {

int gInstanceCount = 0;

}  // namespace

void ProcessStartUp() {
  InitialiseRandomSeed();
  SeedRuntimeRandom(SystemTickCount());
  InitialiseVectorDispatch();
  DetectProcessorCounts();
  LookUpOptionalThreadFunctions();

  SetThreadSystemRunning(true);
  TThreadManager::CreateInstance()->OnCreated();
  TThreadCommunicator::CreateInstance()->OnCreated();
  TSystemGlobals::CreateInstance()->OnCreated();
  CreateWeakReferenceRegistry();
  InitConstantStrings();
  PrepareOutOfMemoryMessage();
  TCommandPoolGlobals::CreateInstance()->OnCreated();
  RemoveStaleTemporaryDirectories();
  // A crash handler may only write to what is open already.
  OpenCrashLog();
}

void ProcessShutDown() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    // Pending commands run first, while the system globals, command pools and thread manager still
    // exist.
    communicator->ProcessAllCommands();
  }
  if (TSystemGlobals* globals = TSystemGlobals::Instance()) {
    // The path lives in the system globals, so the folder must go before they are destroyed below.
    if (!globals->mTemporaryFolderPath.IsEmpty()) {
      const TDirectory folder(globals->mTemporaryFolderPath);
      if (folder.Exists()) {
        folder.Remove();
      }
    }
  }
  TLog::SetInstance(nullptr);
  // The four singletons go in the reverse order of their creation.
  TCommandPoolGlobals::DestroyInstance();
  SetOutOfMemoryMessage(TString());
  ReleaseConstantStrings();
  DeleteWeakReferenceRegistry();
  TSystemGlobals::DestroyInstance();
  TThreadCommunicator::DestroyInstance();
  SetThreadSystemRunning(false);
  TThreadManager::DestroyInstance();
  CloseCrashLog();
  ClearGlobalStorageRegistrations();
}

void AddPlugInInstance() {
  // The count rises before the start-up runs: after an exception it stays at 1, and another add
  // without a remove would reach 2 and skip the start-up.
  if (++gInstanceCount == 1) {
    ProcessStartUp();
  }
}

void RemovePlugInInstance() {
  // A surplus remove at 0 changes nothing, so the count never turns negative.
  if (gInstanceCount > 0 && --gInstanceCount == 0) {
    ProcessShutDown();
  }
}

int PlugInInstanceCount() { return gInstanceCount; }
