#pragma once

// The pieces of TScriptingEngine::RegisterExtensions, by the tables they fill.

struct lua_State;
struct luaL_Reg;

// Sets the functions (up to the entry without name) in the global table of that name, or in
// the globals themselves for null.
void SetLuaTableFunctions(lua_State* state, const char* table, const luaL_Reg* functions);

// objinfo, type, rawequal, loadfile and dofile.
void RegisterBaseExtensions(lua_State* state);
// os.tmpname, currentdir, dirnames, filenames, mkdir, rename, move, remove, clock, platform,
// execute and exit; io.exists, chmod and stat.
void RegisterFileExtensions(lua_State* state);
// math.db2lin, lin2db and infdb.
void RegisterMathExtensions(lua_State* state);
