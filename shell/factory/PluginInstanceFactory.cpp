/*
 * Creates and releases plug-in instances, undoing a creation that fails part of the way.
 * CreateHostInstance and ReleaseHostInstance form the outer layer, which gives an instance its
 * global storage, its place in the counts and the GUI role. The inner layer builds the
 * application, document, engine, GUI and shell in that order, and reports exceptions as a status
 * message and a null result. Creation and release in both layers take the host-call gate first and
 * the instance lock second.
 */
#include "shell/instance/PluginInstanceFactory.h"

#include "app/application/Application.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/startup/ProcessStartUp.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "shell/app/LumboApp.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/engine/LumboPluginEngine.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/startup/ApiStartup.h"
#include "shell/vst2/VstPluginShell.h"
#include "shell/vst3/Vst3PluginShell.h"

#include <atomic>
#include <exception>

namespace {

// Changed only with the instance lock held. The step from 0 to 1 calls InitializeApi and the step
// back to 0 calls FinalizeApi.
int gApiInstanceCount = 0;
std::atomic<void (*)()> gPluginCreationProbe{nullptr};
std::atomic<TPluginEngineMaker> gPluginEngineMaker{nullptr};
std::atomic<TPluginDocumentMaker> gPluginDocumentMaker{nullptr};

void FactoryLog(const char16_t* text) { WriteLogEntry(TString(u"Lumbo"), TString(text)); }

void FactoryEndInstance() {
  if (--gApiInstanceCount == 0) {
    FinalizeApi();
  }
}

// The application in the instance's slot loses the slot's reference (its window, which comes
// with the editor, would be closed first).
void FactoryReleaseApplication() {
  if (TApplication* application = GetApplication()) {
    application->Release();
  }
}

TAudioPluginShell* FactoryBuild(EPluginShellKind kind, void* hostCallback) {
  // Counted before any step that can throw, so CreatePluginShellInstance can tell from the number
  // whether there is a count to take back.
  if (++gApiInstanceCount == 1) {
    InitializeApi();
  }
  if (void (*probe)() = gPluginCreationProbe.load(std::memory_order_acquire)) {
    probe();
  }
  TLumboPluginApp* application = new TLumboPluginApp();
  application->AddReference();  // the slot's
  // A Start that returns false raises no exception, so the caller's clean-up does not run and both
  // the slot's reference and the count are given back here.
  if (!application->Start(TStringDeque{ModuleFilePath(true)})) {
    FactoryReleaseApplication();
    FactoryEndInstance();
    return nullptr;
  }
  FactoryLog(u"Creating plugin shell instance...");
  const TPluginDocumentMaker documentMaker = gPluginDocumentMaker.load(std::memory_order_acquire);
  // These local pointers hold the parts while the shell is built. If a later step throws, they let
  // go in reverse order: GUI, engine, document.
  const TPtr<TLumboPluginDocument> document(documentMaker ? documentMaker() : new TLumboPluginDocument());
  const TPluginEngineMaker maker = gPluginEngineMaker.load(std::memory_order_acquire);
  const TPtr<TAudioPluginShell::TEngine> engine(maker ? maker(document.Get())
                                                      : new TLumboPluginEngine(document.Get()));
  const TPtr<TLumboPluginGui> gui(new TLumboPluginGui(document.Get()));
  TAudioPluginShell* shell = nullptr;
  // The host callback is used for this kind only; the other shell is built without it.
  if (kind == EPluginShellKind::kVst2) {
    shell = new TVstPluginShell(reinterpret_cast<audioMasterCallback>(hostCallback), document.Get(), engine.Get(),
                                gui.Get());
  } else {
    shell = new TVst3PluginShell(document.Get(), engine.Get(), gui.Get());
  }
  shell->AddReference();  // the caller's
  return shell;
}

}  // namespace

std::recursive_mutex& PluginInstanceLock() {
  // Recursive because ReleaseHostInstance already holds it when it calls
  // ReleasePluginShellInstance, which locks it again on the same thread.
  static std::recursive_mutex lock;
  return lock;
}

int ApiInstanceCount() { return gApiInstanceCount; }

TAudioPluginShell* CreatePluginShellInstance(EPluginShellKind kind, void* hostCallback) {
  // The gate before the instance lock: a host's other thread waits for both in that order.
  const TScopedHostCallGate gate;
  const std::lock_guard<std::recursive_mutex> lock(PluginInstanceLock());
  const int countBefore = gApiInstanceCount;
  // Declared outside the try block so that the text outlives the exception and can be shown after
  // the clean-up.
  TString failure;
  try {
    return FactoryBuild(kind, hostCallback);
  } catch (const TReadableException& exception) {
    failure = exception.Message();
  } catch (const std::exception& exception) {
    // The pattern library's loader and the standard library throw these.
    failure = TString(exception.what(), TString::kEncodingUtf8);
  } catch (...) {
    failure = TString(u"Unknown error");
  }
  try {
    FactoryReleaseApplication();
    // With two instances alive countBefore is 2; a throw after the increment finds 3 and counts
    // back to 2. For a first instance the same step goes from 1 to 0 and finalises the API.
    if (gApiInstanceCount > countBefore) {
      FactoryEndInstance();
    }
  } catch (...) {
    // A finalisation that fails half-way leaves what it could not release; nothing may leave
    // the factory.
  }
  ShowStatusMessage(FormatWithString(TString(u"Plugin failed to initialize: '%s'"), failure), 2);
  return nullptr;
}

void ReleasePluginShellInstance(TAudioPluginShell* shell) {
  // The gate before the instance lock: a host's other thread waits for both in that order.
  const TScopedHostCallGate gate;
  const std::lock_guard<std::recursive_mutex> lock(PluginInstanceLock());
  FactoryReleaseApplication();
  FactoryLog(u"Releasing plugin shell instance...");
  // A null shell skips only this release; the application reference and the count are given up all
  // the same, so each successful creation needs exactly one call.
  if (shell) {
    shell->Release();
  }
  // Pending commands run before FactoryEndInstance, which may finalise the API they could still
  // need.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessAllCommands();
  }
  FactoryEndInstance();
}

// Passing null brings back the built-in document, as FactoryBuild then makes its own.
void SetPluginDocumentMakerForTesting(TPluginDocumentMaker maker) {
  gPluginDocumentMaker.store(maker, std::memory_order_release);
}

void SetPluginEngineMakerForTesting(TPluginEngineMaker maker) {
  gPluginEngineMaker.store(maker, std::memory_order_release);
}

void SetPluginCreationProbeForTesting(void (*probe)()) { gPluginCreationProbe.store(probe, std::memory_order_release); }

namespace {

void FactoryRemoveHostInstance() {
  TThreadManager* manager = TThreadManager::Instance();
  const bool entered = manager && manager->CurrentRole() != kThreadRoleGui;
  if (entered) {
    manager->EnterRole(kThreadRoleGui);
  }
  // Read before the removal changes it. After the last instance the manager pointer is not used
  // again, so nothing here depends on the manager outliving that removal.
  const bool last = PlugInInstanceCount() == 1;
  RemovePlugInInstance();
  if (entered && !last) {
    manager->LeaveRole(kThreadRoleGui);
  }
}

// The inner block ends the scope first, so the storage is no longer the current one when it is
// destroyed.
void FactoryDestroyHostStorage(int32_t storage) {
  {
    const TGlobalStorageScope scope(storage);
    if (TThreadManager* manager = TThreadManager::Instance(); manager && manager->CurrentRole() != kThreadRoleGui) {
      manager->EnterRole(kThreadRoleGui);
    }
  }
  DestroyGlobalStorage(storage);
}

}  // namespace

void* CreateHostInstance(void* (*create)(void* argument), void* argument, std::atomic<int>& formatCount) {
  // The gate before the instance lock: a host's other thread waits for both in that order.
  const TScopedHostCallGate gate;
  const std::lock_guard<std::recursive_mutex> lock(PluginInstanceLock());
  // A negative index means no storage was made, so a throw from CreateGlobalStorage skips the
  // destruction at the end.
  int32_t storage = -1;
  void* instance = nullptr;
  try {
    storage = CreateGlobalStorage();
    const TGlobalStorageScope scope(storage);
    bool counted = false;
    try {
      AddPlugInInstance();
      // Set only once AddPlugInInstance has returned; if that throws, formatCount was never raised
      // and must not be lowered.
      counted = true;
      formatCount.fetch_add(1, std::memory_order_acq_rel);
      const TScopedThreadRole gui(kThreadRoleGui);
      instance = create(argument);
    } catch (...) {
      instance = nullptr;
    }
    if (!instance) {
      if (counted) {
        formatCount.fetch_sub(1, std::memory_order_acq_rel);
      }
      // The start-up counts the instance even when it threw.
      FactoryRemoveHostInstance();
    } else if (TThreadManager* manager = TThreadManager::Instance();
               manager && manager->CurrentRole() == kThreadRoleGui) {
      // The scoped role above has already ended, so a GUI role still found here is not its own; it
      // is taken off before the thread goes back to the host.
      manager->LeaveRole(kThreadRoleGui);
    }
  } catch (...) {
    instance = nullptr;
  }
  if (!instance && storage >= 0) {
    FactoryDestroyHostStorage(storage);
  }
  return instance;
}

void ReleaseHostInstance(TAudioPluginShell* shell, void (*beforeRelease)(TAudioPluginShell* shell),
                         std::atomic<int>& formatCount) {
  // Read first because the release below may destroy the shell, while the index is needed up to
  // the last line. The shell must not be null.
  const int32_t storage = shell->GlobalStorageIndex();
  // The gate before the instance lock: a host's other thread waits for both in that order.
  const TScopedHostCallGate gate;
  const std::lock_guard<std::recursive_mutex> lock(PluginInstanceLock());
  {
    const TGlobalStorageScope scope(storage);
    {
      // The GUI role covers the callback and the release only. It ends before
      // FactoryRemoveHostInstance, which checks the role and enters it for itself.
      const TScopedThreadRole gui(kThreadRoleGui);
      if (beforeRelease) {
        beforeRelease(shell);
      }
      ReleasePluginShellInstance(shell);
    }
    formatCount.fetch_sub(1, std::memory_order_acq_rel);
    FactoryRemoveHostInstance();
  }
  FactoryDestroyHostStorage(storage);
}
