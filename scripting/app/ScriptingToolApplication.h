#pragma once

// TScriptingToolApplication: the application class between the framework's TApplication and
// the song views' application. It owns the loaded scripting tools: it loads every installed
// bundle at start (the user's "Scripts/Tools" first, then the resource folder's), upgrades
// or disables bundles written for another API generation, adds the tools' menu entries to
// the application's menus and their key bindings to the main window's, keeps the
// application-wide lists of tool MIDI mappings and file import hooks, reloads a tool whose
// files changed, and unloads all tools at shut-down. The product's application classes call
// these versions first.
//
// Menus and key-binding tables are reached through two narrow interfaces
// (TScriptingToolMenu, TScriptingToolKeyBindings, ScriptingToolMenusAndKeys.h);
// ScriptingToolDocumentAdapters.h implements them over menu entry lists and the main window's
// key-binding document.
//
// GUI thread; the two Post functions may be called from the thread running a tool's Lua code.

#include "app/application/Application.h"
#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "base/threads/Command.h"
#include "document/Observable.h"
#include "scripting/app/ScriptingToolMenusAndKeys.h"
#include "scripting/tools/ScriptingTool.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TScriptingToolDocumentKeys;
class TVisitedLinkTargets;

class TScriptingToolApplication : public TApplication {
public:
  // U+223F (sine wave) and a space: before the titles of tool menu entries and sub-menus and
  // the names of tool key bindings.
  static const char16_t kToolTitlePrefix[];

  struct TToolMidiMapping {
    TString mName;
    TPtr<TScriptingTool::TMidiMapping> mAction;
  };
  struct TToolFileImportHook {
    TString mCategory;
    std::vector<TString> mExtensions;
    TPtr<TScriptingTool::TFileImportHook> mAction;
  };
  // A key the user had assigned to a tool key binding, kept across a reload.
  struct TSavedToolKey {
    TString mScope;
    TString mTopic;
    TString mName;
    TString mKey;
  };
  // One tool entry for a menu: the rest of its name below the menu path.
  struct TToolMenuSource {
    TString mName;
    TPtr<TScriptingTool::TMenuEntry> mEntry;
  };

  TScriptingToolApplication();
  ~TScriptingToolApplication() override;

  // "Loading scripting tools..." (status, information), then every installed tool; true.
  bool Initialize(const TStringDeque& arguments) override;
  // The MIDI mapping list, then the file import hook list.
  void AfterInitialize() override;
  // Releases the main window, unregisters the tool key bindings, unloads every tool and
  // rebuilds what they had added, then the framework's shut-down.
  void ShutDown() override;
  // Unregisters the tool key bindings and registers them again with the keys they had.
  void RegisterKeyBindings() override;

  // Adds the tools' entries below the menu path ("Main Menu:Tools" ...) to the menu.
  void AddMenuEntries(TScriptingToolMenu& menu, const TString& menuPath);

  // Reloads the first loaded tool whose bundle folder holds the file.
  virtual void ReloadToolOfFile(const TString& filePath);
  virtual void RebuildMidiMappings();
  virtual void RebuildFileImportHooks();

  // Post the rebuilds to the GUI role, unless one of the same kind is pending; the command
  // does nothing unless the instance's tool application exists and has been initialised.
  static void PostRebuildMidiMappings();
  static void PostRebuildFileImportHooks();

  void LoadAllTools();
  // The bundles below the folder, in natural order of their names; plain folders are
  // searched recursively. The ids of upgraded and of incompatible bundles are appended.
  void LoadToolsInFolder(const TDirectory& folder, TStringDeque& autoUpgraded, TStringDeque& incompatible);
  // The menu entries of one tool's entries: sub-menus (natural order) first, then the
  // leaves in registration order.
  static std::vector<TScriptingToolMenuItem> BuildToolMenuEntries(const std::vector<TToolMenuSource>& sources);
  void RegisterToolKeyBindings(const std::vector<TSavedToolKey>& savedKeys);
  std::vector<TSavedToolKey> UnregisterToolKeyBindings();

  bool IsToolApplicationInitialized() const { return mToolsInitialized; }
  const std::deque<TPtr<TScriptingTool>>& Tools() const { return mTools; }
  const std::deque<TToolMidiMapping>& ToolMidiMappings() const { return mMidiMappings; }
  const std::deque<TToolFileImportHook>& ToolFileImportHooks() const { return mFileImportHooks; }
  // Notified with 2 before and 3 after each rebuild of the list.
  TObservableBang& MidiMappingsChangedObservable() { return mMidiMappingsChanged; }
  TObservableBang& ImportHooksChangedObservable() { return mImportHooksChanged; }

  // The script API version the bundles are checked against: the engine's, unless set.
  double ToolApiVersion() const;
  void SetToolApiVersion(double version);

protected:
  // The main window's key bindings (its key-binding document); null while there is none.
  virtual TScriptingToolKeyBindings* ToolKeyBindings();
  // Closes the modal dialogs open below the main window.
  virtual void CloseModalDialogs();
  // Releases the main window (the first step of the shut-down).
  virtual void ReleaseMainWindow();

private:
  // Links that would lead back into a folder already entered are left out.
  void LoadToolsBelow(const TDirectory& folder, TStringDeque& autoUpgraded, TStringDeque& incompatible,
                      TVisitedLinkTargets& linkTargets);

  TObservableBang mMidiMappingsChanged;
  TObservableBang mImportHooksChanged;
  std::deque<TToolMidiMapping> mMidiMappings;
  std::deque<TToolFileImportHook> mFileImportHooks;
  std::deque<TSavedToolKey> mToolKeyBindings;
  std::deque<TPtr<TScriptingTool>> mTools;
  std::unique_ptr<TScriptingToolDocumentKeys> mDocumentKeys;
  bool mToolsInitialized = false;
  bool mHasApiVersion = false;
  double mApiVersion = -1.0;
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
