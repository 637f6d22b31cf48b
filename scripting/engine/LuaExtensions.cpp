/*
 * Adds functions to the globals and the math table of a Lua state and runs the preludes on top of
 * them. The engine's registration calls the per-table functions, which pass their lists to one
 * shared setter, and only then runs the prelude texts, so these find the functions and the null
 * class in place. Several functions take the names of Lua's own globals and extend them to bound
 * C++ objects or UTF-8 paths.
 */
#include "scripting/engine/LuaExtensions.h"

#include "base/core/NullClass.h"
#include "scripting/engine/LuaFileLoading.h"
#include "scripting/engine/LuaPreludes.h"
#include "scripting/engine/ScriptingEngine.h"
#include "scripting/lua/LuaBinding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// TNullClass (base/core/NullClass.h): its one object lets the strict-objects prelude reach the
// metatable that every bound object shares.

namespace {

// Sorted as UTF-16 code units.
void SortByUtf16(std::vector<std::string>& names) {
  // The order differs from that of the UTF-8 bytes only beyond U+FFFF: U+1F600 starts with the
  // unit D83D and sorts before U+FF5E, although its first byte F0 is above EF.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const TString first(a.c_str(), TString::kEncodingUtf8);
    const TString second(b.c_str(), TString::kEncodingUtf8);
    return std::u16string(first.Chars()) < std::u16string(second.Chars());
  });
}

// Builds one string from all arguments: a bound object adds a class listing with sorted members,
// another value adds its tostring text, with a tab before it unless it is the first argument. So
// the arguments 1 and 2 give "1", a tab and "2".
int ObjectInfo(lua_State* state) {
  const int count = lua_gettop(state);
  std::string text;
  for (int argument = 1; argument <= count; ++argument) {
    if (LuaBinding::IsBoundObject(state, argument)) {
      std::vector<std::string> properties, methods;
      for (const auto& [name, property] : LuaBinding::BoundClassMembers(state, argument)) {
        (property ? properties : methods).push_back(name);
      }
      SortByUtf16(properties);
      SortByUtf16(methods);
      text += "class: " + LuaBinding::BoundClassName(state, argument) + "\n";
      if (!properties.empty()) {
        text += " properties:\n";
        for (const std::string& name : properties) {
          text += "    " + name + "\n";
        }
      }
      if (!methods.empty()) {
        text += " methods:\n";
        for (const std::string& name : methods) {
          text += "    " + name + "\n";
        }
      }
      continue;
    }
    // The global is looked up for each value, so a tostring replaced by a script is used; one that
    // returns something other than a string raises an error.
    lua_getglobal(state, "tostring");
    lua_pushvalue(state, argument);
    lua_call(state, 1, 1);
    if (lua_type(state, -1) != LUA_TSTRING) {
      return luaL_error(state, "'tostring' must return a string to 'print'");
    }
    if (argument > 1) {
      text += "\t";
    }
    // The explicit length keeps zero bytes inside the string, here and in the final push.
    size_t length = 0;
    const char* piece = lua_tolstring(state, -1, &length);
    text.append(piece, length);
    lua_pop(state, 1);
  }
  const std::size_t lastBreak = text.rfind('\n');
  if (lastBreak != std::string::npos) {
    text.erase(lastBreak, 1);
  }
  lua_pushlstring(state, text.data(), text.size());
  return 1;
}

// A missing argument raises an error, while an explicit nil answers "nil". For a bound class named
// Foo, an object gives "Foo" and the class itself "Foo class".
int BoundType(lua_State* state) {
  luaL_checkany(state, 1);
  if (LuaBinding::IsBoundObject(state, 1)) {
    lua_pushstring(state, LuaBinding::BoundClassName(state, 1).c_str());
  } else if (LuaBinding::IsBoundClass(state, 1)) {
    lua_pushstring(state, (LuaBinding::BoundClassName(state, 1) + " class").c_str());
  } else {
    lua_pushstring(state, luaL_typename(state, 1));
  }
  return 1;
}

// Two Lua values can stand for the same C++ object, so bound objects compare by object address.
// Any other pair, including an object with a plain value, gets Lua's raw comparison.
int BoundRawEqual(lua_State* state) {
  luaL_checkany(state, 1);
  luaL_checkany(state, 2);
  if (LuaBinding::IsBoundObject(state, 1) && LuaBinding::IsBoundObject(state, 2)) {
    lua_pushboolean(state, LuaBinding::BoundObjectAddress(state, 1) == LuaBinding::BoundObjectAddress(state, 2));
  } else {
    lua_pushboolean(state, lua_rawequal(state, 1, 2));
  }
  return 1;
}

// Loads the file of argument 1 (none: standard input); the chunk or the error text on top.
int LoadExtensionFile(lua_State* state) {
  const TString path = lua_isnoneornil(state, 1) ? TString() : TString(luaL_checkstring(state, 1), TString::kEncodingUtf8);
  return LoadLuaFileUnicode(state, path, path);
}

// On failure nil is slipped under the error text, so the script receives nil and then the message.
int LuaLoadFile(lua_State* state) {
  if (LoadExtensionFile(state) != 0) {
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
  }
  return 1;
}

// The stack height is taken before loading; what lies above it after the call are the chunk's
// results, so the path argument is not returned with them. Errors inside the chunk pass on to the
// caller.
int LuaDoFile(lua_State* state) {
  const int base = lua_gettop(state);
  if (LoadExtensionFile(state) != 0) {
    return lua_error(state);
  }
  lua_call(state, 0, LUA_MULTRET);
  return lua_gettop(state) - base;
}

// A factor of 10 gives 20 and 0.1 gives -20. Zero, negative values and NaN fail the comparison and
// give -200.
int LinearToDecibels(lua_State* state) {
  const double value = luaL_checknumber(state, 1);
  // 1e-12 as a single-precision value: the quietest level above the floor.
  constexpr double kSmallest = 9.999999960041972e-13;
  lua_pushnumber(state, value == 1.0 ? 0.0 : value > kSmallest ? 20.0 * std::log10(value) : -200.0);
  return 1;
}

// The inverse mapping: 20 gives 10, and -200 or less gives exactly 0, so silence survives a round
// trip through both functions.
int DecibelsToLinear(lua_State* state) {
  const double value = luaL_checknumber(state, 1);
  lua_pushnumber(state, value == 0.0 ? 1.0 : value > -200.0 ? std::pow(10.0, value / 20.0) : 0.0);
  return 1;
}

}  // namespace

// A named table must already exist as a global, since setting a field on nil raises a Lua error.
// Both branches leave one table on the stack, so the loop and the final pop serve either case.
void SetLuaTableFunctions(lua_State* state, const char* table, const luaL_Reg* functions) {
  if (table) {
    lua_getglobal(state, table);
  } else {
    lua_pushvalue(state, LUA_GLOBALSINDEX);
  }
  for (; functions->name; ++functions) {
    lua_pushcfunction(state, functions->func);
    lua_setfield(state, -2, functions->name);
  }
  lua_pop(state, 1);
}

void RegisterBaseExtensions(lua_State* state) {
  static const luaL_Reg kFunctions[] = {{"objinfo", &ObjectInfo}, {"type", &BoundType},
                                        {"rawequal", &BoundRawEqual}, {"loadfile", &LuaLoadFile},
                                        {"dofile", &LuaDoFile},          {nullptr, nullptr}};
  SetLuaTableFunctions(state, nullptr, kFunctions);
}

void RegisterMathExtensions(lua_State* state) {
  static const luaL_Reg kFunctions[] = {
      {"db2lin", &DecibelsToLinear}, {"lin2db", &LinearToDecibels}, {nullptr, nullptr}};
  SetLuaTableFunctions(state, "math", kFunctions);
  // The setter above takes functions only, so this number is stored by hand; it equals the value
  // that silence converts to.
  lua_getglobal(state, "math");
  lua_pushnumber(state, -200.0);
  lua_setfield(state, -2, "infdb");
  lua_pop(state, 1);
}

void TScriptingEngine::RegisterExtensions() {
  RegisterBaseExtensions(mState);
  RegisterFileExtensions(mState);
  RegisterMathExtensions(mState);
  // Must come before the preludes, one of which needs an object of this class to reach the shared
  // metatable.
  TLuaClass<TNullClass>(mState, "NullClass").Constructor<>();
  TString printed, error;
  for (int prelude = 0; prelude < kLuaPreludeCount; ++prelude) {
    DoString(kLuaPreludes[prelude].mText, printed, error);
  }
}
