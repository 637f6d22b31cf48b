#pragma once

// TScriptingTool: one installed scripting tool, the application-side object that the tool
// application makes for each bundle folder, loads, reloads and destroys. Its Lua side
// (TLuaScriptingTool) is swapped only when a new "main.lua" ran without error, so a failed
// reload leaves the running tool as it was. The tool hears the application events (idle,
// activation, the document's lifecycle) and hands them on to its script's observables, runs
// the script's timers at idle time, and with `_AUTO_RELOAD_DEBUG` set reloads itself when a
// ".lua" file of its bundle changed while the user was elsewhere.
//
// The handles (TMenuEntry, TKeyBinding, TMidiMapping, TFileImportHook, ScriptingToolHandles.h)
// are what the application keeps of the actions a script registered: each knows its Lua side by
// a weak pointer only, so one that outlives its tool answers inactive and does nothing.
//
// GUI thread.

#include "app/events/ApplicationEventListener.h"
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "scripting/tools/ScriptingToolHandles.h"

#include <cstdint>
#include <utility>
#include <vector>

class TLuaScriptingTool;
struct TMidiActionMessage;

// One ".lua" file of a bundle with its modification time (seconds since 1970).
using TLuaScriptFiles = std::vector<std::pair<TString, int64_t>>;
// Every ".lua" file in the folder and below, sorted by path ignoring case (equal paths by
// their exact text).
TLuaScriptFiles CollectLuaScriptFiles(const TDirectory& folder);
bool LuaScriptFilesDiffer(const TLuaScriptFiles& first, const TLuaScriptFiles& second);

class TScriptingTool : public TApplicationEventListener {
public:
  // The handles of the actions a script registered (ScriptingToolHandles.h).
  using TMenuEntry = TScriptingToolMenuEntry;
  using TKeyBinding = TScriptingToolKeyBinding;
  using TMidiMapping = TScriptingToolMidiMapping;
  using TFileImportHook = TScriptingToolFileImportHook;

  explicit TScriptingTool(const TString& bundlePath);
  ~TScriptingTool() override;

  bool DeleteInGuiThread() const override { return true; }
  int32_t EventMask() const override { return 4; }
  // Hands application events on to the Lua side; always passes them on.
  int32_t HandleEvent(TApplicationEvent* event) override;

  // Validates the bundle against the script API version of the program (or the one given),
  // runs the bundle's "main.lua" in a new Lua side and swaps it in. False (after a box) when
  // the bundle is invalid or "main.lua" failed; a Lua side already there then stays.
  bool Load();
  bool Load(double currentApiVersion);
  // Saves the preferences, tells the script it unloads and releases the Lua side.
  void Unload();

  // The bundle folder's name without its extension.
  TString BundleName() const;
  const TDirectory& BundlePath() const { return mBundlePath; }
  const TString& Author() const { return mAuthor; }
  const TString& Id() const { return mId; }
  double Version() const { return mVersion; }
  TLuaScriptingTool* LuaTool() const { return mLuaTool.Get(); }

private:
  void HandleIdle();
  void HandleActivation();

  TDirectory mBundlePath;
  TString mAuthor;
  TString mId;
  double mVersion = 0.0;
  TStopwatch mIdleStopwatch;
  bool mEventGuard = false;
  int32_t mBundleModificationTime = 0;
  TLuaScriptFiles mLuaFiles;
  TPtr<TLuaScriptingTool> mLuaTool;
};

// Leading '-' and ' ' removed, CR and LF made spaces, then trimmed.
TString NormalizeMenuEntryName(const TString& name);
// The text after the last ':' (the whole name when there is none or it ends the name).
TString LastNameComponent(const TString& name);
