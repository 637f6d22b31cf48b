#pragma once

// TLuaScriptingTool: the Lua side of a scripting tool: its own Lua state (a TScriptingEngine)
// in which the bundle's "main.lua" runs, what the script registered (menu entries, key
// bindings, MIDI mappings, file import hooks, timers), the tool's preferences document and
// the nine observables through which the script hears about the application. Scripts reach
// it as the object "ScriptingTool", through weak pointers only, so that a script can never
// keep a tool alive or reach one that has died.
//
// A reload makes a new Lua side and swaps it in only once its "main.lua" has run; the old one
// dies with its last reference (the handles of its actions then answer inactive).
//
// GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "document/Observable.h"
#include "scripting/lua/LuaObject.h"
#include "scripting/lua/LuaTypeNames.h"
#include "scripting/tools/ScriptingToolHandles.h"

#include <functional>
#include <utility>
#include <vector>

struct TMidiActionMessage;
class TDocumentNode;
class TScriptingEngine;
class TScriptingNotifier;
struct lua_State;

class TLuaScriptingTool : public TReferenceCountable, public TWeakReferenceable {
public:
  // The Lua references of each kind of action; none (invalid) when released.
  struct TLuaMenuEntry {
    TLuaObject mInvoke;
    TLuaObject mActive;
    TLuaObject mSelected;
  };
  struct TLuaKeyboardBinding {
    TLuaObject mInvoke;
  };
  struct TLuaMidiMapping {
    TLuaObject mInvoke;
  };
  struct TLuaFileImportHook {
    TLuaObject mInvoke;
  };

  // One timer: its notifier fires once (interval - 5 ms) passed since it was added or fired.
  class TTimerNotifier : public TReferenceCountable {
  public:
    TTimerNotifier(TPtr<TScriptingNotifier> notifier, double intervalMilliseconds);
    ~TTimerNotifier() override;
    TStopwatch mStopwatch;
    double mInterval;
    TPtr<TScriptingNotifier> mNotifier;
  };

  // Creates the engine (all flags, the author for its error texts), registers the tool in its
  // state under "__tool_script" and the tool API.
  TLuaScriptingTool(const TString& bundlePath, const TString& author, const TString& id);
  ~TLuaScriptingTool() override;
  TLuaScriptingTool(const TLuaScriptingTool&) = delete;
  TLuaScriptingTool& operator=(const TLuaScriptingTool&) = delete;

  // Strict globals, then "main.lua" of the bundle. False (after a "Scripting Tool Error" box)
  // when it does not compile or fails.
  bool RunMainScript();
  bool IsLoaded() const { return mLoaded; }
  bool AutoReloadDebug() const { return mAutoReloadDebug; }
  // Calls a global `_AUTO_RELOAD_DEBUG` function after a reload; a failure switches
  // auto-reloading off for this Lua side.
  void CallAutoReloadDebugNotifier();

  const TString& BundlePath() const { return mBundlePath; }
  const TString& Author() const { return mAuthor; }
  const TString& Id() const { return mId; }
  TScriptingEngine& Engine() const { return *mEngine; }
  lua_State* State() const;

  // ---- preferences
  // The bundle's own "preferences.xml" for a bundle below the user settings folder, else
  // "Scripts/Tools/<bundle folder>/preferences.xml" there (folders made as needed).
  TString PreferencesPath() const;
  // Files that cannot be read or written are skipped (logged under "ScriptingTools").
  void LoadPreferences();
  void SavePreferences();
  TDocumentNode* Preferences() const { return mPreferences.Get(); }
  // Keeps the document and loads it from the file; null releases it.
  void SetPreferences(TDocumentNode* document);

  // ---- observables, notified with code 3
  TObservableBang mToolWillUnload;
  TObservableBang mToolFinishedLoading;
  TObservableBang mAppBecameActive;
  TObservableBang mAppResignedActive;
  TObservableBang mAppIdle;
  TObservableBang mAppReleaseDocument;
  TObservableBang mAppNewDocument;
  TObservableBang mAppWillSaveDocument;
  TObservableBang mAppSavedDocument;

  // ---- timers (the Lua API's add_timer, has_timer, remove_timer); the notifier argument
  // is a function or an object/function table
  void AddTimer(const TLuaObject& notifier, double intervalMilliseconds);
  bool HasTimer(const TLuaObject& notifier) const;
  void RemoveTimer(const TLuaObject& notifier);
  int TimerCount() const { return static_cast<int>(mTimers.size()); }
  // One pass over the timers: each whose time came is restarted and called.
  void ProcessTimers();
  void CallTimer(TScriptingNotifier& notifier);

  // ---- actions (the Lua API's add_*, has_*, remove_* methods); refusals throw the texts
  // the calling script sees as its Lua error, and leave the registry unchanged
  void AddMenuEntry(const TLuaObject& table);
  bool HasMenuEntry(const TString& name) const;
  void RemoveMenuEntry(const TString& name);
  void AddKeyBinding(const TLuaObject& table);
  bool HasKeyBinding(const TString& name) const;
  void RemoveKeyBinding(const TString& name);
  void AddMidiMapping(const TLuaObject& table);
  bool HasMidiMapping(const TString& name) const;
  void RemoveMidiMapping(const TString& name);
  void AddFileImportHook(const TLuaObject& table);
  bool HasFileImportHook(const TString& category, const std::vector<TString>& extensions) const;
  void RemoveFileImportHook(const TString& category, const std::vector<TString>& extensions);

  using TMenuEntries = std::vector<std::pair<TPtr<TScriptingToolMenuEntry>, TLuaMenuEntry>>;
  using TKeyBindings = std::vector<std::pair<TPtr<TScriptingToolKeyBinding>, TLuaKeyboardBinding>>;
  using TMidiMappings = std::vector<std::pair<TPtr<TScriptingToolMidiMapping>, TLuaMidiMapping>>;
  using TFileImportHooks = std::vector<std::pair<TPtr<TScriptingToolFileImportHook>, TLuaFileImportHook>>;
  const TMenuEntries& MenuEntries() const { return mMenuEntries; }
  const TKeyBindings& KeyBindings() const { return mKeyBindings; }
  const TMidiMappings& MidiMappings() const { return mMidiMappings; }
  const TFileImportHooks& FileImportHooks() const { return mFileImportHooks; }

  // What the handles forward to, by their index.
  bool IsMenuEntryActive(int index);
  bool IsMenuEntrySelected(int index);
  void InvokeMenuEntry(int index);
  void InvokeKeyBinding(int index, bool repeated);
  void InvokeMidiMapping(int index, const TMidiActionMessage& message);
  bool InvokeFileImportHook(int index, const TString& filePath);

  // Tests and diagnostics: called for every new Lua side right after the tool API was
  // registered in its state, before "main.lua" runs; empty sets none.
  using TStateSetUpHook = std::function<void(TLuaScriptingTool& tool, lua_State* state)>;
  static void SetStateSetUpHook(TStateSetUpHook hook);

private:
  // Shows the box of a failed call into the tool's code: the message with the bundle path,
  // the author and the error text.
  void ShowInvokeError(const char16_t* message, const TString& error) const;
  // Takes the error value off the stack (the engine keeps it) and answers the text.
  TString TakeError();
  // Calls the function with the arguments below it; false (error text filled) on a Lua error.
  bool CallFunction(int argumentCount, int resultCount, TString& error);
  // The answer of the entry's query function (its active or selected flag): false for an index
  // out of range, withoutQuery for an entry without one; true when the call fails, which drops
  // the query.
  bool MenuEntryFlag(int index, TLuaObject TLuaMenuEntry::*query, bool withoutQuery);
  void RequestRebuild(int kind) const;

  TString mBundlePath;
  TString mAuthor;
  TString mId;
  TPtr<TScriptingEngine> mEngine;
  TPtr<TDocumentNode> mPreferences;
  TMenuEntries mMenuEntries;
  TKeyBindings mKeyBindings;
  TMidiMappings mMidiMappings;
  TFileImportHooks mFileImportHooks;
  std::vector<TPtr<TTimerNotifier>> mTimers;
  int mTimerIndex = -1;
  bool mAutoReloadDebug = false;
  bool mLoaded = false;
};

LUMBO_LUA_TYPE_NAME(TLuaScriptingTool, "class TLuaScriptingTool");

// Declares the tool module (the global table named after the lower-cased product name) in a
// tool's state: the function `tool`, the classes "ScriptingTool" and "MidiMessage".
void RegisterScriptingToolApi(lua_State* state);
