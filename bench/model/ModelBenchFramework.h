#pragma once

// The thread system, the system globals and the document framework as the plug-in's start-up
// brings them up, once for the model benchmarks; the benchmark thread is the GUI thread.

#include "base/core/WeakPtr.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentTypeRegistry.h"

inline void StartModelBenchFramework() {
  static const bool started = [] {
    SetThreadSystemRunning(true);
    TThreadManager::CreateInstance()->OnCreated();
    TThreadCommunicator::CreateInstance()->OnCreated();
    TCommandPoolGlobals::CreateInstance()->OnCreated();
    if (!WeakReferenceRegistryExists()) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    InitDocumentFramework();
    return true;
  }();
  (void)started;
}
