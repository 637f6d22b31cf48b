/*
 * Runs the Lua script GlobalOscActions.lua in an engine of its own, reads from it the list of
 * messages it understands, and passes incoming OSC messages on to it. The constructor loads the
 * script once; a null mpEngine afterwards means there is no script, and the script messages are
 * then left out of the combined list. ProcessMessage offers a message to the script's
 * "process_message" only if nobody has handled it yet, and logs it in either case. Arguments
 * arrive as a tag with big-endian bytes and are turned into Lua tables on the way.
 */
#include "model/song/OscMapper.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentRoot.h"
#include "model/hooks/ScriptingEngineHook.h"
#include "model/song/ActionScripts.h"

extern "C" {
#include <lua.h>
}

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace {

std::atomic<bool> sOscSwitch{true};

// Expands the placeholders in the fixed text alone. Callers fill in paths and script errors
// afterwards with FormatWithArguments, so those are not searched for placeholders.
TString OscText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

const char16_t kInvalidValuesText[] =
    u"Failed to initialize the internal OSC actions script (available_messages contains invalid values). OSC "
    u"mappings may not be available. Please try reinstalling the application.";
const char16_t kInternalScriptFailedText[] =
    u"Failed to initialize the internal OSC actions script. OSC mapping actions may not be available. Please try "
    u"reinstalling the application.\n\n%s";

// The raw value of a string key of the table at the index, pushed (no metamethods run).
void PushRawField(lua_State* state, int table, const char* key) {
  lua_pushstring(state, key);
  lua_rawget(state, table);
}

// A big-endian field of the argument's data; false when the data has another size than the
// tag says (the reader never hands such a one over; it is taken as having no value).
template <std::size_t kBytes>
bool BigEndianField(const TOscMapper::TArgument& argument, uint64_t& value) {
  // The size must match before the loop runs: kBytes is at most 8 here, so the shifts below never
  // push a byte out of the 64-bit value. The bytes 00 00 01 02 give 1, then 258.
  if (argument.mData.size() != kBytes) {
    return false;
  }
  value = 0;
  for (const uint8_t byte : argument.mData) {
    value = (value << 8) | byte;
  }
  return true;
}

// The argument's "value" pushed; nothing pushed (false) for the tags that carry none.
bool PushArgumentValue(lua_State* state, const TOscMapper::TArgument& argument) {
  uint64_t bits = 0;
  switch (argument.mTag) {
    case 'i':
      if (!BigEndianField<4>(argument, bits)) {
        return false;
      }
      // Narrowing to 32 bits before the signed cast keeps the sign: FF FF FF FE becomes -2, where
      // a direct cast from the 64-bit value would give 4294967294.
      lua_pushnumber(state, static_cast<lua_Number>(static_cast<int32_t>(static_cast<uint32_t>(bits))));
      return true;
    case 'h':
      if (!BigEndianField<8>(argument, bits)) {
        return false;
      }
      lua_pushnumber(state, static_cast<lua_Number>(static_cast<int64_t>(bits)));
      return true;
    case 't':
      if (!BigEndianField<8>(argument, bits)) {
        return false;
      }
      // Unlike 'h', the 64 bits are taken as unsigned, so a value with the top bit set stays
      // positive.
      lua_pushnumber(state, static_cast<lua_Number>(bits));
      return true;
    case 'f': {
      if (!BigEndianField<4>(argument, bits)) {
        return false;
      }
      const auto word = static_cast<uint32_t>(bits);
      float value = 0.0f;
      // Copies the bit pattern rather than converting the number: 3F 80 00 00 becomes 1.0, not
      // 1065353216.
      std::memcpy(&value, &word, sizeof(value));
      lua_pushnumber(state, value);
      return true;
    }
    case 'd': {
      if (!BigEndianField<8>(argument, bits)) {
        return false;
      }
      double value = 0.0;
      std::memcpy(&value, &bits, sizeof(value));
      lua_pushnumber(state, value);
      return true;
    }
    case 'c':
      if (!BigEndianField<4>(argument, bits)) {
        return false;
      }
      // Only the lowest of the four bytes counts, and it is read as signed: 65 stays 65, 200
      // becomes -56.
      lua_pushnumber(state, static_cast<int8_t>(static_cast<uint8_t>(bits & 0xFF)));
      return true;
    case 'm':
      if (!BigEndianField<4>(argument, bits)) {
        return false;
      }
      lua_pushnumber(state, static_cast<lua_Number>(static_cast<uint32_t>(bits)));
      return true;
    case 's':
    case 'S':
    case 'b':
      // Exactly the bytes given, zeros inside included.
      lua_pushlstring(state, reinterpret_cast<const char*>(argument.mData.data()), argument.mData.size());
      return true;
    case 'T':
      lua_pushboolean(state, 1);
      return true;
    case 'F':
      lua_pushboolean(state, 0);
      return true;
    // The script still gets an entry for such an argument, with a "tag" but a nil "value".
    default:
      return false;
  }
}

}  // namespace

TOscMapper::TOscMapper(TSongPartsContext* song) : mSong(song) {
  InitTypeName();
  LoadActionScript();
}

// The engine is released in the destructor's body, thus before any other member is destroyed.
TOscMapper::~TOscMapper() { mpEngine = nullptr; }

// ---- the script

void TOscMapper::LoadActionScript() {
  // Every way out of this method rebuilds the combined list, so it never keeps messages of an
  // earlier load. A failure to find or run the script also drops the engine, which keeps
  // ProcessMessage from calling into it.
  mScriptMessages.clear();
  mpEngine = NewActionScriptEngine(IsOscSwitchOn());
  if (!mpEngine) {
    RebuildAllMessages();
    return;
  }
  mpEngine->SetStrictMode(true);
  const TActionScriptLocation location = FindActionScript(TString(u"GlobalOscActions.lua"));
  const TString& path = location.mFoundPath;
  if (path.IsEmpty()) {
    mpEngine = nullptr;
    ShowActionScriptError(
        OscText(u"Could not find the applications default OSC actions script (GlobalOscActions.lua).\n"
                u"OSC mappings will not be available. Please try reinstalling the application."));
    RebuildAllMessages();
    return;
  }
  WriteLogEntry(TString(u"Osc"), FormatWithArguments(OscText(u"Loading OSC actions from file '%s'..."), path));
  if (!mpEngine->RunFile(path)) {
    // The error text has to be fetched before the next line lets go of the engine that holds it.
    const TString error = mpEngine->LastError();
    mpEngine = nullptr;
    ShowActionScriptRunError(
        location, error,
        OscText(u"Failed to initialize custom OSC actions from the user preferences: '%s'.\n\n"
                u"The script either contains errors or the file is out of date, was written for an older "
                u"version of $MProductString.\n\n"
                u"In case it's out of date, use the applications default OSC mapping script at '%s' as new "
                u"template, remove the file, or fix the errors listed below.\n\n"
                u"Script Error:\n%s"),
        OscText(kInternalScriptFailedText));
    RebuildAllMessages();
    return;
  }
  ReadAvailableMessages();
  RebuildAllMessages();
}

// Calls the script's "available_messages" and fills mScriptMessages from the returned table. A
// failure here is reported but leaves the engine in place, so "process_message" is still called
// for incoming messages. Entries read before an invalid one stay in the list.
void TOscMapper::ReadAvailableMessages() {
  const TPtr<TScriptingEngineAccess> engine = mpEngine;
  const TScriptingCallScope scope(*engine);
  lua_State* state = engine->LuaState();
  const int top = lua_gettop(state);
  PushRawGlobal(state, "available_messages");
  // A global that is missing or not callable also ends up here, as an error caught by the
  // protected call.
  if (lua_pcall(state, 0, 1, 0) != 0) {
    const TString error = ActionScriptText(state, -1);
    lua_settop(state, top);
    engine->ReportError(error);
    // The engine gets the error in any case; the box is added only when its output is not shown.
    if (!engine->IsOutputShown()) {
      ShowActionScriptError(FormatWithArguments(OscText(kInternalScriptFailedText), error));
    }
    return;
  }
  if (!lua_istable(state, -1)) {
    lua_settop(state, top);
    ShowActionScriptError(
        OscText(u"Failed to initialize the internal OSC actions script (available_messages return nil). OSC "
                u"actions may not be available. Please try reinstalling the application."));
    return;
  }
  // Read raw, in Lua's traversal order: no script code runs while the list is read.
  const int table = lua_gettop(state);
  const char16_t* failure = nullptr;
  lua_pushnil(state);
  while (failure == nullptr && lua_next(state, table) != 0) {
    const int entry = lua_gettop(state);
    TMessageDescription description;
    if (!lua_istable(state, entry)) {
      failure = kInvalidValuesText;
      break;
    }
    PushRawField(state, entry, "name");
    // The exact type is tested because lua_isstring would accept numbers too. The same holds for
    // the arguments and the description.
    const bool hasName = lua_type(state, -1) == LUA_TSTRING;
    description.mName = ActionScriptText(state, -1);
    PushRawField(state, entry, "arguments");
    if (!hasName) {
      failure = kInvalidValuesText;
    } else if (lua_istable(state, -1)) {
      const int arguments = lua_gettop(state);
      lua_pushnil(state);
      while (lua_next(state, arguments) != 0) {
        if (lua_type(state, -1) != LUA_TSTRING) {
          failure = u"Failed to initialize the internal OSC actions script (available_messages contains an invalid "
                    u"argument). OSC mappings may not be available. Please try reinstalling the application.";
          break;
        }
        description.mArguments.push_back(ActionScriptText(state, -1));
        lua_pop(state, 1);
      }
    }
    // The description is required, and the entry is stored only once all its parts have passed.
    if (failure == nullptr) {
      PushRawField(state, entry, "description");
      if (lua_type(state, -1) == LUA_TSTRING) {
        description.mDescription = ActionScriptText(state, -1);
        mScriptMessages.push_back(std::move(description));
      } else {
        failure = kInvalidValuesText;
      }
    }
    // Back to the key for the next step of the walk.
    lua_settop(state, entry - 1);
  }
  lua_settop(state, top);
  if (failure != nullptr) {
    ShowActionScriptError(OscText(failure));
  }
}

void TOscMapper::RebuildAllMessages() {
  mAllMessages.clear();
  if (mpEngine) {
    mAllMessages = mScriptMessages;
  }
  // Built-in messages follow the script's, and a name present in both is listed twice.
  mAllMessages.insert(mAllMessages.end(), mBuiltInMessages.begin(), mBuiltInMessages.end());
}

void TOscMapper::SetBuiltInMessages(std::vector<TMessageDescription> messages) {
  mBuiltInMessages = std::move(messages);
  RebuildAllMessages();
}

// ---- messages

void TOscMapper::PushArguments(lua_State* state, const std::vector<TArgument>& arguments) {
  lua_createtable(state, static_cast<int>(arguments.size()), 0);
  int index = 1;
  for (const TArgument& argument : arguments) {
    // Each argument becomes a table with "tag" and perhaps "value", stored from index 1 in the
    // order received. An 'i' argument of 5 gives { tag = "i", value = 5 }. Each lua_setfield and
    // lua_rawseti pops what it stores, so only the outer table remains on the stack.
    lua_createtable(state, 0, 2);
    const char tag[1] = {argument.mTag};
    lua_pushlstring(state, tag, 1);
    lua_setfield(state, -2, "tag");
    if (PushArgumentValue(state, argument)) {
      lua_setfield(state, -2, "value");
    }
    lua_rawseti(state, -2, index++);
  }
}

// Requires an engine; ProcessMessage checks that first. Returns true only if the script returned
// true: errors and results of another type are reported and count as not handled.
bool TOscMapper::CallProcessMessage(const TString& address, const std::vector<TArgument>& arguments) {
  TSongPartsContext* song = mSong.Get();
  const TActionScriptCall call(mpEngine, song ? &song->SongDocument() : nullptr);
  lua_State* state = call.State();
  TScriptingEngineAccess& engine = call.Engine();
  // The function, the address, the argument list, one argument and its field can lie on the stack
  // together.
  if (!lua_checkstack(state, 8)) {
    engine.ReportError(TString(u"OSC: out of Lua stack space"));
    return false;
  }
  PushRawGlobal(state, "process_message");
  // The address goes over as UTF-8 with its length, and the string must live until Lua has copied
  // it.
  const std::string name = ActionScriptUtf8(address);
  lua_pushlstring(state, name.data(), name.size());
  PushArguments(state, arguments);
  if (lua_pcall(state, 2, 1, 0) != 0) {
    engine.ReportError(ActionScriptText(state, -1));
    return false;
  }
  if (lua_type(state, -1) != LUA_TBOOLEAN) {
    engine.ReportError(FormatWithArguments(
        TString(u"OSC: 'process_message' must return a boolean, but returned a '%s' for the message '%s'."),
        TString(lua_typename(state, lua_type(state, -1))), address));
    return false;
  }
  return lua_toboolean(state, -1) != 0;
}

void TOscMapper::ProcessMessage(const TString& address, const std::vector<TArgument>& arguments, bool handled) {
  // A message already handled by the caller never reaches the script, so it cannot act twice.
  if (!handled && mpEngine) {
    handled = CallProcessMessage(address, arguments);
  }
  TString text = address;
  // An address "/a/b" with two arguments is logged as "/a/b (2 arguments)", without arguments as
  // the bare address.
  if (!arguments.empty()) {
    text += TString(u" (");
    text += IntToString(static_cast<int32_t>(arguments.size()));
    text += TString(u" arguments)");
  }
  AddLogEntry(handled ? kLogMessageHandled : kLogMessageNotHandled, text);
}

// ---- the log

void TOscMapper::AddLogEntry(int kind, const TString& text) {
  mLogChanged.Notify(TObservable::kWillChange);
  // The newest entry is at the front, so trimming takes the oldest from the back. It happens
  // between the two notifications, so observers told of the finished change find at most
  // kMaxLogEntries entries.
  mLog.push_front(TLogEntry{kind, text});
  while (mLog.size() > static_cast<std::size_t>(kMaxLogEntries)) {
    mLog.pop_back();
  }
  mLogChanged.Notify(TObservable::kDidChange);
}

// Relaxed order is enough because the flag guards no other data. It is read when the script is
// loaded, so a later change does not affect a mapper that already has its engine.
void SetOscSwitch(bool on) { sOscSwitch.store(on, std::memory_order_relaxed); }

bool IsOscSwitchOn() { return sOscSwitch.load(std::memory_order_relaxed); }
