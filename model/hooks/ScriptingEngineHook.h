#pragma once

// TScriptingEngineHook: the scripting layer as the song model sees it. The scripting engine
// (a Lua 5.1 state with the program's Lua API) lives above the model; the scripting layer
// registers a hook in the instance's slot that makes engines, and the model drives a made
// engine through TScriptingEngineAccess and the Lua C API on its state. With the slot empty
// the model makes no engine and runs no script.
//
//   TPtr<TScriptingEngineAccess> engine = TScriptingEngineHook::Instance()->CreateEngine(31);
//   engine->SetStrictMode(true);
//   if (!engine->RunFile(path)) { ... engine->LastError() ... }
//   {
//     const TScriptingCallScope scope(*engine);   // nesting count and watchdog
//     lua_State* state = engine->LuaState();       // call into the script
//   }
//
// Engines are made and used on the GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

struct lua_State;

class TScriptingEngineAccess : public TReferenceCountable {
public:
  // Every option of the engine (the whole Lua API, the bit module, tools' access...).
  static constexpr int kAllOptions = 31;

  // The engine's Lua state; it lives as long as the engine.
  virtual lua_State* LuaState() const = 0;
  // Strict mode: reading a global that was never assigned raises a Lua error naming it.
  virtual void SetStrictMode(bool strict) = 0;
  // Runs the file as a chunk with a traceback handler; false on failure, the error text then
  // in LastError.
  virtual bool RunFile(const TString& path) = 0;
  virtual TString LastError() const = 0;
  // Around every call into the state: the nesting count and the watchdog of the engine.
  virtual void EnterCallScope() = 0;
  virtual void LeaveCallScope() = 0;
  // A Lua error or another failure of a script call: to the log and the script console.
  virtual void ReportError(const TString& error) = 0;
  // A script console shows the engine's output (and so the errors it reports); callers then
  // show no box of their own for a reported error.
  virtual bool IsOutputShown() const { return false; }
};

class TScriptingEngineHook
    : public TRegisteredHook<TScriptingEngineHook, kGlobalStorageSlotScriptingEngineHook> {
public:
  virtual ~TScriptingEngineHook() = default;
  // A new engine with the options (a mask of the engine's option bits); null when none can be
  // made.
  virtual TPtr<TScriptingEngineAccess> CreateEngine(int optionMask) = 0;
};

// Enters the engine's call scope for its lifetime, on every exit path.
class TScriptingCallScope {
public:
  explicit TScriptingCallScope(TScriptingEngineAccess& engine) : mEngine(engine) { mEngine.EnterCallScope(); }
  ~TScriptingCallScope() { mEngine.LeaveCallScope(); }
  TScriptingCallScope(const TScriptingCallScope&) = delete;
  TScriptingCallScope& operator=(const TScriptingCallScope&) = delete;

private:
  TScriptingEngineAccess& mEngine;
};
