#pragma once

// Compiling a Lua file the way Lua's own file loader does, from a UTF-8 path used as it is: a
// first line beginning with '#' is skipped but still counted, so that errors keep their line
// numbers, and a precompiled chunk (first byte ESC, as `string.dump` writes it) is loaded as
// such. The error texts are Lua's: "cannot open <name>: <reason>", "cannot read <name>: ...".

#include "base/text/String.h"

struct lua_State;

// Pushes the compiled chunk, or the error text, and answers Lua's status (0 when compiled; the
// file-error code when the file cannot be opened or read). The chunk name is "@" + `name`,
// which the error texts show; `path` is the file to read (null or empty: standard input,
// named "=stdin").
int LoadLuaFileUnicode(lua_State* state, const TString& path, const TString& name);
