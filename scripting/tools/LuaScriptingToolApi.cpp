// The Lua module of scripting tools: the function `tool`, the class "ScriptingTool" (the
// tool's Lua side, held weakly) and the class "MidiMessage" (a private copy of the message a
// MIDI mapping receives). No other class is registered in a tool's state, so the nine
// observable properties raise "Trying to use unregistered class" when read, and only nil
// converts to a preferences document.

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentNode.h"
#include "model/song/MidiMapper.h"
#include "scripting/lua/LuaBinding.h"
#include "scripting/tools/LuaScriptingTool.h"

extern "C" {
#include <lua.h>
}

#include <string>

// Appears below only as the result and argument type of the "preferences" property. No TLuaClass
// is made for it here.
LUMBO_LUA_TYPE_NAME(TDocumentNode, "class TDocumentNode");

namespace {

// Finds the tool through the registry of the calling state, so the same C function serves each
// tool's own state. The "__tool_script" entry must be set before a script calls `tool`; it is not
// read while the module is being registered.
int LuaToolApiTool(lua_State* state) {
  lua_pushstring(state, "__tool_script");
  lua_gettable(state, LUA_REGISTRYINDEX);
  // A missing entry comes back as nil and a light userdata has a type of its own, so both end in
  // the error branch instead of being dereferenced.
  if (lua_type(state, -1) != LUA_TUSERDATA) {
    lua_pop(state, 1);
    lua_pushstring(state, "internal error, please report: failed to resolve the internal tool ref.");
    return lua_error(state);
  }
  // The userdata block holds a pointer to the tool, not the tool itself, hence the double
  // indirection. The pointer is copied out before the pop, so it does not depend on the stack slot
  // any more.
  TLuaScriptingTool* tool = *static_cast<TLuaScriptingTool**>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  // A script may keep this value in a global for as long as it likes. Being weak, it does not hold
  // the tool alive and so makes no ownership cycle between the tool and its own Lua state.
  LuaBinding::TLuaValue<TWeakPtr<TLuaScriptingTool>>::Push(state, TWeakPtr<TLuaScriptingTool>(tool));
  return 1;
}

// The member is a template argument, so each observable gets a plain function without captures,
// and one body serves all nine properties.
template <TObservableBang TLuaScriptingTool::*Member>
TWeakPtr<TObservable> LuaToolApiObservable(TLuaScriptingTool& tool) {
  // The observable is a part of the tool object, so its address is good only while the tool lives.
  // That is why a weak pointer is handed out.
  return TWeakPtr<TObservable>(&(tool.*Member));
}

}  // namespace

// Leaves the Lua stack as it found it: the module table is the one value that stays on it during
// the registration, and the last line pops it.
void RegisterScriptingToolApi(lua_State* state) {
  TString moduleName = ExpandProductPlaceholders(TString(u"$MProductString"));
  moduleName.ToLower();
  const std::string moduleKey = moduleName.ToStdString(TString::kEncodingUtf8);
  // An existing global table of that name is reused, so entries put there by others survive.
  // LUA_GLOBALSINDEX exists in Lua 5.1 and LuaJIT but no longer in Lua 5.2.
  lua_getfield(state, LUA_GLOBALSINDEX, moduleKey.c_str());
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    // lua_setfield pops the value it stores, so a second reference is pushed first and the table
    // remains on top for the registrations below.
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_GLOBALSINDEX, moduleKey.c_str());
  }
  // An absolute index keeps pointing at the table while further values are pushed; -1 would
  // already mean the C function in the next lua_setfield.
  const int module = lua_gettop(state);

  lua_pushcfunction(state, &LuaToolApiTool);
  lua_setfield(state, module, "tool");

  // "preferences" is the one property with a setter as well as a getter, and the one name for
  // which the "__STRICT" predicate answers false; for "bundle_path", for example, it answers true.
  TLuaClass<TLuaScriptingTool>(state, "ScriptingTool", module)
      .Static("__STRICT", [](const TString& name) { return !(name == u"preferences"); })
      .Property("bundle_path", [](TLuaScriptingTool& tool) { return tool.BundlePath(); })
      .Property("tool_finished_loading_observable", &LuaToolApiObservable<&TLuaScriptingTool::mToolFinishedLoading>)
      .Property("tool_will_unload_observable", &LuaToolApiObservable<&TLuaScriptingTool::mToolWillUnload>)
      .Property("app_became_active_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppBecameActive>)
      .Property("app_resigned_active_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppResignedActive>)
      .Property("app_idle_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppIdle>)
      .Property("app_release_document_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppReleaseDocument>)
      .Property("app_new_document_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppNewDocument>)
      .Property("app_will_save_document_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppWillSaveDocument>)
      .Property("app_saved_document_observable", &LuaToolApiObservable<&TLuaScriptingTool::mAppSavedDocument>)
      .Property(
          "preferences", [](TLuaScriptingTool& tool) { return tool.Preferences(); },
          [](TLuaScriptingTool& tool, TDocumentNode* document) { tool.SetPreferences(document); })
      .Method("has_menu_entry", &TLuaScriptingTool::HasMenuEntry)
      .Method("add_menu_entry", &TLuaScriptingTool::AddMenuEntry)
      .Method("remove_menu_entry", &TLuaScriptingTool::RemoveMenuEntry)
      .Method("has_keybinding", &TLuaScriptingTool::HasKeyBinding)
      .Method("add_keybinding", &TLuaScriptingTool::AddKeyBinding)
      .Method("remove_keybinding", &TLuaScriptingTool::RemoveKeyBinding)
      .Method("has_midi_mapping", &TLuaScriptingTool::HasMidiMapping)
      .Method("add_midi_mapping", &TLuaScriptingTool::AddMidiMapping)
      .Method("remove_midi_mapping", &TLuaScriptingTool::RemoveMidiMapping)
      .Method("has_file_import_hook", &TLuaScriptingTool::HasFileImportHook)
      .Method("add_file_import_hook", &TLuaScriptingTool::AddFileImportHook)
      .Method("remove_file_import_hook", &TLuaScriptingTool::RemoveFileImportHook)
      .Method("has_timer", &TLuaScriptingTool::HasTimer)
      .Method("add_timer", &TLuaScriptingTool::AddTimer)
      .Method("remove_timer", &TLuaScriptingTool::RemoveTimer);

  // The properties have getters only, and they read their fields whatever mType says, so a script
  // has to ask for the kind of message first. is_rel_value and is_abs_value compare the same field
  // with different constants and cannot both be true for one message.
  TLuaClass<TMidiActionMessage>(state, "MidiMessage", module)
      .Method("is_trigger", [](TMidiActionMessage& message) { return message.IsTrigger(); })
      .Method("is_switch",
              [](TMidiActionMessage& message) {
                return message.mType == TMidiActionMessage::kAbsoluteValue ||
                       message.mType == TMidiActionMessage::kRelativeValue;
              })
      .Method("is_rel_value",
              [](TMidiActionMessage& message) { return message.mType == TMidiActionMessage::kRelativeValue; })
      .Method("is_abs_value",
              [](TMidiActionMessage& message) { return message.mType == TMidiActionMessage::kAbsoluteValue; })
      .Property("int_value", [](TMidiActionMessage& message) { return message.mValue; })
      .Property("boolean_value", [](TMidiActionMessage& message) { return message.mBooleanValue; })
      .Property("value_min_scaling", [](TMidiActionMessage& message) { return message.mMinScaling; })
      .Property("value_max_scaling", [](TMidiActionMessage& message) { return message.mMaxScaling; });

  lua_pop(state, 1);
}
