#pragma once

// The Lua preludes that TScriptingEngine::RegisterExtensions runs, in order: the texts of
// scripting/engine/preludes/*.lua, compiled into the library at build time.

struct TLuaPrelude {
  const char* mName;
  const char* mText;
};

extern const TLuaPrelude kLuaPreludes[];
extern const int kLuaPreludeCount;
