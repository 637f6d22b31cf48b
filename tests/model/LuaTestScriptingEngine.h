#pragma once

// A scripting engine for the model's tests: a plain LuaJIT state with the standard libraries,
// strict mode as a metatable on the globals, files run with a traceback handler, and the
// reported errors and call-scope depth recorded. The hook registers itself for its lifetime.

#include "base/text/String.h"
#include "model/hooks/ScriptingEngineHook.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>
#include <vector>

class TLuaTestScriptingEngine : public TScriptingEngineAccess {
public:
  TLuaTestScriptingEngine() : mState(luaL_newstate()) { luaL_openlibs(mState); }
  ~TLuaTestScriptingEngine() override { lua_close(mState); }

  lua_State* LuaState() const override { return mState; }
  void SetStrictMode(bool strict) override {
    if (strict) {
      luaL_dostring(mState,
                    "setmetatable(_G, {__index = function(_, name) "
                    "error(\"variable '\" .. tostring(name) .. \"' is not declared\", 2) end})");
    }
  }
  bool RunFile(const TString& path) override {
    lua_getglobal(mState, "debug");
    lua_getfield(mState, -1, "traceback");
    lua_remove(mState, -2);
    const int handler = lua_gettop(mState);
    const std::string file = path.ToStdString(TString::kEncodingUtf8);
    const bool ran = luaL_loadfile(mState, file.c_str()) == 0 && lua_pcall(mState, 0, 0, handler) == 0;
    if (!ran) {
      mLastError = TString(lua_tostring(mState, -1), TString::kEncodingUtf8);
    }
    lua_settop(mState, handler - 1);
    return ran;
  }
  TString LastError() const override { return mLastError; }
  void EnterCallScope() override { ++mCallDepth; }
  void LeaveCallScope() override { --mCallDepth; }
  void ReportError(const TString& error) override {
    mReported.push_back(error.ToStdString(TString::kEncodingUtf8));
  }

  // A global of the state as text (nil as "nil").
  std::string GlobalText(const char* expression) {
    const std::string chunk = std::string("return tostring(") + expression + ")";
    if (luaL_dostring(mState, chunk.c_str()) != 0) {
      std::string error = lua_tostring(mState, -1);
      lua_pop(mState, 1);
      return "error: " + error;
    }
    std::string text = lua_tostring(mState, -1);
    lua_pop(mState, 1);
    return text;
  }

  int mCallDepth = 0;
  std::vector<std::string> mReported;

private:
  lua_State* mState;
  TString mLastError;
};

class TLuaTestScriptingHook : public TScriptingEngineHook {
public:
  TLuaTestScriptingHook() { Register(this); }
  ~TLuaTestScriptingHook() override { Unregister(this); }
  TPtr<TScriptingEngineAccess> CreateEngine(int optionMask) override {
    mOptionMasks.push_back(optionMask);
    mpLast = new TLuaTestScriptingEngine();
    return TPtr<TScriptingEngineAccess>(mpLast.Get());
  }
  TLuaTestScriptingEngine* LastEngine() const { return mpLast.Get(); }

  std::vector<int> mOptionMasks;

private:
  TPtr<TLuaTestScriptingEngine> mpLast;
};
