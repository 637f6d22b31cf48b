/*
 * Turns a Lua value into a callback that native code can keep, and deals with a failed call of it.
 * FromLuaValue checks and sorts the parts of the value before the private constructor runs, so a
 * finished notifier holds a function and, for the table form, an object too. OnFailure switches
 * the notifier off, gathers the script's details and shows them in a box.
 */
#include "scripting/engine/ScriptingNotifier.h"

#include "base/desktop/MessageBoxes.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "scripting/engine/ScriptingEngine.h"

extern "C" {
#include <lua.h>
}

#include <utility>

namespace {

bool IsNotifierObject(int type) { return type == LUA_TTABLE || type == LUA_TUSERDATA; }

// Two empty values are equal, an empty and a held one are not; the raw comparison is reached only
// when both are valid.
bool HeldValuesEqual(const TLuaObject& first, const TLuaObject& second) {
  if (first.IsValid() != second.IsValid()) {
    return false;
  }
  return !first.IsValid() || LuaValuesRawEqual(first, second);
}

}  // namespace

// The state is read from mFunction because the parameter has been moved from by then, and mEngine
// needs mMainState, so the declaration order of these members matters.
TScriptingNotifier::TScriptingNotifier(TLuaObject function, TLuaObject object)
    : mFunction(std::move(function)), mObject(std::move(object)), mMainState(mFunction.State()),
      mEngine(TScriptingEngine::FromState(mMainState)) {}

TPtr<TScriptingNotifier> TScriptingNotifier::FromLuaValue(const TLuaObject& value) {
  lua_State* state = value.State();
  const int type = value.Type();
  if (type == LUA_TFUNCTION) {
    return TPtr<TScriptingNotifier>(new TScriptingNotifier(value, TLuaObject()));
  }
  if (type != LUA_TTABLE) {
    throw TScriptingNotifierError("The given notifier argument is not a function or object/function table.");
  }
  value.Push(state);
  lua_rawgeti(state, -1, 1);
  lua_rawgeti(state, -2, 2);
  // {object, function} and {function, object} are the same notifier.
  if (lua_isfunction(state, -1) && IsNotifierObject(lua_type(state, -2))) {
    // Moves the function below the object, so that -2 is the function and -1 the object for both
    // orders. A table of two functions is not swapped and fails the object check below.
    lua_insert(state, -2);
  }
  if (!lua_isfunction(state, -2)) {
    lua_pop(state, 3);
    throw TScriptingNotifierError("The given notifier method argument is not a function.");
  }
  if (!IsNotifierObject(lua_type(state, -1))) {
    lua_pop(state, 3);
    throw TScriptingNotifierError("The given notifier method object is not a table or class object.");
  }
  TLuaObject function(state, -2);
  TLuaObject object(state, -1);
  lua_pop(state, 3);
  return TPtr<TScriptingNotifier>(new TScriptingNotifier(std::move(function), std::move(object)));
}

bool TScriptingNotifier::Equals(const TScriptingNotifier& other) const {
  return HeldValuesEqual(mFunction, other.mFunction) && HeldValuesEqual(mObject, other.mObject);
}

void TScriptingNotifier::OnFailure(lua_State* state) {
  ++mFailureCount;
  // Nothing in the class sets this back to 1, so a disabled notifier stays disabled.
  mEnabled = 0;
  TScriptingEngine::TakeScriptError(state);
  TString script, author, error;
  TScriptingEngine::GetScriptInfo(state, &script, &author, &error);
  const TString message = FormatWithStrings3(
      TString(u"'%s' failed in one of its notifiers.\nThe notifier will be disabled to prevent further errors.\n\n"
              u"Please contact the author (%s) for assistance...\n\n%s"),
      script, author, error);
  // Holds the text by value, since a posted call may run after this function has returned.
  const auto show = [message] {
    ShowErrorMessage(message, ExpandProductPlaceholders(TString(u"Scripting Tool Error")));
  };
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (communicator) {
    communicator->PostFunction(kThreadRoleGui, show);
  } else {
    show();
  }
  --mFailureCount;
}
