#pragma once

// What the song's two action-script mappings (MIDI and OSC) share: where their scripts are
// found, how their failures are shown, and the few Lua C API steps both take.
//
// A script is looked for, first match wins, in the user settings' "Scripts" (a custom copy),
// the resources' "Scripts" (the installed one) and, in a development checkout only, in the
// checkout's "apps/XLumbo/Scripts".

#include "base/text/String.h"
#include "document/DocumentRoot.h"
#include "model/hooks/ScriptingEngineHook.h"

#include <string>

struct lua_State;

struct TActionScriptLocation {
  TString mCustomPath;
  TString mInstalledPath;
  // The first of the candidates that exists; empty when none does.
  TString mFoundPath;
  // Whether the found path lies inside the user settings folder.
  bool IsCustom() const;
};
TActionScriptLocation FindActionScript(const TString& fileName);

// An engine to run an action script in (with every option); null while the mapping's switch is off or where no
// scripting engine is hooked in.
TPtr<TScriptingEngineAccess> NewActionScriptEngine(bool switchedOn);

// An error box with the product's name as caption.
void ShowActionScriptError(const TString& text);
// The error box of a found script that failed to run: for a custom one `customFailed` with the
// script's path, the installed script's path and the error; else `installedFailed` with the error.
void ShowActionScriptRunError(const TActionScriptLocation& location, const TString& error,
                              const TString& customFailed, const TString& installedFailed);

// One call into a mapping's action script, for the object's lifetime: in an undo step of the
// song (where there is one), with the engine held and inside its call scope, and the Lua stack
// put back where it stood at the end, on every exit path.
class TActionScriptCall {
public:
  TActionScriptCall(const TPtr<TScriptingEngineAccess>& engine, TDocumentRoot* song);
  ~TActionScriptCall();
  TActionScriptCall(const TActionScriptCall&) = delete;
  TActionScriptCall& operator=(const TActionScriptCall&) = delete;

  TScriptingEngineAccess& Engine() const { return *mpEngine; }
  lua_State* State() const { return mpState; }

private:
  const TManeuverScope mStep;
  const TPtr<TScriptingEngineAccess> mpEngine;
  const TScriptingCallScope mScope;
  lua_State* const mpState;
  const int mTop;
};

// The value of a global without the strict mode's checks.
void PushRawGlobal(lua_State* state, const char* name);
// The Lua string at the index as UTF-8 text (empty for anything that is no string or number).
TString ActionScriptText(lua_State* state, int index);
std::string ActionScriptUtf8(const TString& text);
