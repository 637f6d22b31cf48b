/*
 * Holds Lua values for native code by storing them in the registry and keeping the integer
 * reference. Construction takes a reference, Push reads the value back, and Reset releases it for
 * the destructor and move assignment. A move empties its source, so each reference is released
 * once.
 */
#include "scripting/lua/LuaObject.h"

#include "scripting/engine/ScriptingEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <utility>

// A coroutine's lua_State can be collected while a value is still held, so the main state is what
// gets stored.
lua_State* LuaMainState(lua_State* state) {
  const TScriptingEngine* engine = TScriptingEngine::FromState(state);
  return engine ? engine->State() : state;
}

TLuaObject::TLuaObject(lua_State* state, int index) : mState(LuaMainState(state)) {
  // luaL_ref pops what it stores, so a copy keeps the caller's stack unchanged. For nil it answers
  // LUA_REFNIL (-1), which still counts as valid and pushes nil.
  lua_pushvalue(state, index);
  mReference = luaL_ref(state, LUA_REGISTRYINDEX);
}

TLuaObject::TLuaObject(const TLuaObject& other) : mState(other.mState) {
  if (other.IsValid()) {
    other.Push(mState);
    mReference = luaL_ref(mState, LUA_REGISTRYINDEX);
  }
}

TLuaObject::TLuaObject(TLuaObject&& other) noexcept
    : mState(std::exchange(other.mState, nullptr)), mReference(std::exchange(other.mReference, kNoReference)) {}

TLuaObject& TLuaObject::operator=(const TLuaObject& other) {
  if (this != &other) {
    *this = TLuaObject(other);
  }
  return *this;
}

TLuaObject& TLuaObject::operator=(TLuaObject&& other) noexcept {
  if (this != &other) {
    Reset();
    mState = std::exchange(other.mState, nullptr);
    mReference = std::exchange(other.mReference, kNoReference);
  }
  return *this;
}

TLuaObject::~TLuaObject() { Reset(); }

void TLuaObject::Reset() {
  if (mState && mReference != kNoReference) {
    luaL_unref(mState, LUA_REGISTRYINDEX, mReference);
  }
  mState = nullptr;
  mReference = kNoReference;
}

int TLuaObject::Type() const {
  if (!IsValid()) {
    return LUA_TNONE;
  }
  Push(mState);
  const int type = lua_type(mState, -1);
  lua_pop(mState, 1);
  return type;
}

void TLuaObject::Push(lua_State* state) const {
  if (IsValid()) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, mReference);
  } else {
    lua_pushnil(state);
  }
}

bool LuaValuesRawEqual(const TLuaObject& first, const TLuaObject& second) {
  if (!first.State() || first.State() != second.State()) {
    return false;
  }
  lua_State* state = first.State();
  first.Push(state);
  second.Push(state);
  const bool equal = lua_rawequal(state, -1, -2) != 0;
  lua_pop(state, 2);
  return equal;
}

int LuaProtectedCall(lua_State* state, int argumentCount, int resultCount) {
  // An absolute index, since the handler must sit below the function: with 5 values and 2
  // arguments, the handler goes to 3 and the function moves to 4.
  const int function = lua_gettop(state) - argumentCount;
  lua_pushcfunction(state, &TScriptingEngine::ScriptTracebackHandler);
  lua_insert(state, function);
  const int status = lua_pcall(state, argumentCount, resultCount, function);
  lua_remove(state, function);
  return status;
}
