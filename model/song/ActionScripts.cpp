/*
 * Resolves a script's file name to a path, makes the engine to run it in and turns failures into
 * message boxes. FindActionScript sets the custom and installed paths whether or not those files
 * exist, and ShowActionScriptRunError picks its text by where the found path lies.
 * TActionScriptCall brackets the Lua work: what is pushed on its state while it lives is dropped
 * when it ends.
 */
#include "model/song/ActionScripts.h"

#include "base/desktop/MessageBoxes.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"

extern "C" {
#include <lua.h>
}

namespace {

// The script in the folder's "Scripts" (folder paths end in '/').
TString ActionScriptIn(TDirectory folder, const TString& fileName) {
  return folder.Append(TString(u"Scripts")).Path() + fileName;
}

}  // namespace

TActionScriptLocation FindActionScript(const TString& fileName) {
  TActionScriptLocation location;
  location.mCustomPath = ActionScriptIn(UserSettingsDirectory(), fileName);
  location.mInstalledPath = ActionScriptIn(ResourceBaseDirectory(), fileName);
  TString path = location.mCustomPath;
  if (!TFile(path).Exists()) {
    path = location.mInstalledPath;
  }
  // Tested on the installed path, and only when both regular places failed, so a checkout's copy
  // never hides either of them.
  if (!TFile(path).Exists() && IsDevelopmentEnvironment()) {
    path = ActionScriptIn(DevelopmentRootDirectory().Append(TString(u"apps/XLumbo")), fileName);
  }
  if (TFile(path).Exists()) {
    location.mFoundPath = path;
  }
  return location;
}

bool TActionScriptLocation::IsCustom() const {
  // Compared as normalised paths, case matters.
  return !mFoundPath.IsEmpty() && TDirectory(mFoundPath).Path().StartsWith(UserSettingsDirectory().Path());
}

void ShowActionScriptError(const TString& text) {
  ShowErrorMessage(text, ExpandProductPlaceholders(TString(u"$MProductString")));
}

TPtr<TScriptingEngineAccess> NewActionScriptEngine(bool switchedOn) {
  TScriptingEngineHook* hook = TScriptingEngineHook::Instance();
  return switchedOn && hook ? hook->CreateEngine(TScriptingEngineAccess::kAllOptions) : TPtr<TScriptingEngineAccess>();
}

void ShowActionScriptRunError(const TActionScriptLocation& location, const TString& error,
                              const TString& customFailed, const TString& installedFailed) {
  if (location.IsCustom()) {
    ShowActionScriptError(FormatWithArguments(customFailed, location.mFoundPath, location.mInstalledPath, error));
  } else {
    ShowActionScriptError(FormatWithArguments(installedFailed, error));
  }
}

// The initialisers run in the header's member order: the undo step opens first, then the call
// scope is entered, and the stack height is read last. The destructor body resets the stack before
// the members are destroyed, so the scope is still open at that point.
TActionScriptCall::TActionScriptCall(const TPtr<TScriptingEngineAccess>& engine, TDocumentRoot* song)
    : mStep(song), mpEngine(engine), mScope(*engine), mpState(engine->LuaState()), mTop(lua_gettop(mpState)) {}

TActionScriptCall::~TActionScriptCall() { lua_settop(mpState, mTop); }

void PushRawGlobal(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  // A raw read skips the metatable of the globals table, so an undefined name gives nil instead of
  // an error.
  lua_rawget(state, LUA_GLOBALSINDEX);
}

TString ActionScriptText(lua_State* state, int index) {
  size_t length = 0;
  // A number at the index is turned into a string in place on the Lua stack.
  const char* text = lua_tolstring(state, index, &length);
  return text ? TString(std::string(text, length).c_str(), TString::kEncodingUtf8) : TString();
}

std::string ActionScriptUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
