#pragma once

// TScriptingNotifier: a Lua callback that native code keeps and calls later (a tool's timers):
// a function, optionally with the object it is a method of. A failed call disables the
// notifier and tells the user which tool failed, in a "Scripting Tool Error" box on the GUI
// role.
//
//   TPtr<TScriptingNotifier> notifier = TScriptingNotifier::FromLuaValue(argument);
//   ...
//   notifier->Function().Push(state);
//   if (notifier->Object().IsValid()) { notifier->Object().Push(state); }
//   if (LuaProtectedCall(state, notifier->Object().IsValid() ? 1 : 0, 0) != 0) {
//     notifier->OnFailure(state);
//   }
//
// Made, compared and called on the thread that runs the tool's Lua code; any thread may drop
// the last reference.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "scripting/lua/LuaObject.h"

#include <cstdint>
#include <stdexcept>

struct lua_State;
class TScriptingEngine;

// What FromLuaValue refuses, with the text the calling script sees as its Lua error.
class TScriptingNotifierError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TScriptingNotifier : public TReferenceCountable {
public:
  bool DeleteInGuiThread() const override { return false; }

  // A function, or a table pairing a function with an object (a table or a bound object) in
  // either order. Throws TScriptingNotifierError ("The given notifier argument is not a
  // function or object/function table.", "The given notifier method object is not a table or
  // class object.", "The given notifier method argument is not a function."), which a bound
  // function's caller sees as its Lua error.
  static TPtr<TScriptingNotifier> FromLuaValue(const TLuaObject& value);

  // Both have the same function and the same object, or both none (raw equality).
  bool Equals(const TScriptingNotifier& other) const;

  // The failed call's error value is on top of the state: it goes to the engine's last error
  // (and its report), the notifier is disabled, and a box naming the script, its author and
  // the error is posted to the GUI role.
  void OnFailure(lua_State* state);

  bool IsEnabled() const { return mEnabled != 0; }
  const TLuaObject& Function() const { return mFunction; }
  const TLuaObject& Object() const { return mObject; }
  lua_State* MainState() const { return mMainState; }
  TScriptingEngine* Engine() const { return mEngine; }
  // Calls in progress, counted by the caller.
  int32_t mCallDepth = 0;
  // Non-zero while the failure handling runs; callers skip the notifier meanwhile.
  int32_t FailureCount() const { return mFailureCount; }

private:
  TScriptingNotifier(TLuaObject function, TLuaObject object);

  uint8_t mEnabled = 1;
  int32_t mFailureCount = 0;
  TLuaObject mFunction;
  TLuaObject mObject;
  lua_State* mMainState = nullptr;
  TScriptingEngine* mEngine = nullptr;
};
