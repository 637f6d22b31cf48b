#pragma once

// What the song's two action-script mappings (MIDI and OSC) share: where their scripts are
// found, how their failures are shown, and the few Lua C API steps both take.
//
// A script is looked for, first match wins, in the user settings' "Scripts" (a custom copy),
// the resources' "Scripts" (the installed one) and, in a development checkout only, in the
// checkout's "apps/XLumbo/Scripts".

#include "base/text/String.h"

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

// An error box with the product's name as caption.
void ShowActionScriptError(const TString& text);

// The value of a global without the strict mode's checks.
void PushRawGlobal(lua_State* state, const char* name);
// The Lua string at the index as UTF-8 text (empty for anything that is no string or number).
TString ActionScriptText(lua_State* state, int index);
std::string ActionScriptUtf8(const TString& text);
