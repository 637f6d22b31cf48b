#pragma once

// TScriptingToolApplication: the application class between the framework's TApplication and
// the song views' application: it loads the scripting tools when the application starts,
// unloads them when it shuts down, reloads a tool whose files changed, and rebuilds what the
// tools registered (MIDI mappings, file import hooks) on request. The product's application
// classes call these versions first.
//
// GUI thread.

#include "app/application/Application.h"
#include "base/core/Singleton.h"
#include "base/threads/Command.h"

#include <atomic>
#include <cstdint>

class TScriptingToolApplication : public TApplication {
public:
  // "Loading scripting tools..." (status, information); true.
  bool Initialize(const TStringDeque& arguments) override;
  void ShutDown() override;
  void RegisterKeyBindings() override {}

  // Reloads the loaded tool whose bundle holds the file.
  virtual void ReloadToolOfFile(const TString& filePath);
  virtual void RebuildMidiMappings() {}
  virtual void RebuildFileImportHooks() {}

  // Post the rebuilds to the GUI role, unless one of the same kind is pending; the command
  // does nothing unless the application exists, runs and is a tool application.
  static void PostRebuildMidiMappings();
  static void PostRebuildFileImportHooks();
};

// Calls a tool application function that rebuilds something; pending from its posting until
// the command dies.
template <void (TScriptingToolApplication::*Function)()>
class TInvokeScriptingToolApplicationFunctionCommand : public TCommand, public TGlobalStorageAware {
public:
  TInvokeScriptingToolApplicationFunctionCommand() { sPending.fetch_add(1, std::memory_order_relaxed); }
  ~TInvokeScriptingToolApplicationFunctionCommand() override { sPending.fetch_sub(1, std::memory_order_relaxed); }
  void Execute() override;

  static int32_t PendingCount() { return sPending.load(std::memory_order_relaxed); }

private:
  static inline std::atomic<int32_t> sPending{0};
};
