#pragma once

// TLuaScriptingTool: the Lua side of a scripting tool, which its scripts reach as the object
// "ScriptingTool" through weak pointers only, so that a script can never keep a tool alive
// or reach one that has died. This form holds nothing yet.

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "scripting/lua/LuaTypeNames.h"

class TLuaScriptingTool : public TReferenceCountable, public TWeakReferenceable {};

LUMBO_LUA_TYPE_NAME(TLuaScriptingTool, "class TLuaScriptingTool");
