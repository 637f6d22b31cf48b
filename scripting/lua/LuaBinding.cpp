/*
 * Exposes C++ classes, their methods, properties and constructors to Lua scripts. OpenLuaBindings
 * has to run first on a state, since the other functions find their metatables and the class table
 * in its registry. BeginClass then makes a class record, which the SetClass and AddClass functions
 * fill in. When a script uses an object, its metatable leads to handlers that search the class and
 * its bases; what they find is usually a closure over an overload set, and CallOverloads picks the
 * fitting native function and turns C++ exceptions into Lua errors.
 */
#include "scripting/lua/LuaBinding.h"

#include "base/text/ReadableException.h"

#include <cinttypes>
#include <cstdio>
#include <exception>

namespace LuaBinding {

// A registered class: its name, its base, and its member, property and constructor functions
// (registry references). Lives inside the class value's userdata.
struct TClassRep {
  std::string mName;
  // Identifies the C++ type by address; FindClass, HolderIsA and CastHolder compare it as a
  // pointer.
  const void* mTypeKey = nullptr;
  // A plain pointer into the base's userdata, which stays alive because the class table in the
  // registry refers to it.
  const TClassRep* mBase = nullptr;
  // Turns a pointer to this class into one to mBase; the address may change on the way. Null makes
  // CastHolder fail at this step.
  void* (*mToBase)(void*) = nullptr;
  // Maps names to overload closures, or to PropertyMarker for a property. Scripts can add entries
  // through ClassNewIndex.
  int mMembers = LUA_NOREF;
  // Maps a property's name to a table with the getter at 1 and the setter at 2.
  int mProperties = LUA_NOREF;
  // Stays LUA_NOREF for a class that scripts cannot construct; CallClass checks for that.
  int mConstructor = LUA_NOREF;
};

}  // namespace LuaBinding

namespace {

using LuaBinding::TCallable;
using LuaBinding::TClassRep;
using LuaBinding::TObjectHolder;

constexpr const char* kObjectMetatableKey = "__lumbo_object_metatable";
constexpr const char* kClassMetatableKey = "__lumbo_class_metatable";
constexpr const char* kOverloadsMetatableKey = "__lumbo_overloads_metatable";
// Maps type keys to class values. It also keeps the class records alive when a script overwrites
// the name under which a class was published.
constexpr const char* kClassesKey = "__lumbo_classes";
// The environment of objects that were never given fields of their own.
constexpr const char* kNoFieldsKey = "__lumbo_no_fields";

// The overloads of one function name.
struct TOverloadSet {
  std::string mName;
  // Tried in the order of registration, so a loose overload added early hides a stricter one added
  // later.
  std::vector<std::unique_ptr<TCallable>> mOverloads;
};

// Leaves one value on the stack, nil when the key is not there.
void PushRegistryValue(lua_State* state, const char* key) {
  lua_pushstring(state, key);
  lua_rawget(state, LUA_REGISTRYINDEX);
}

std::string BindingUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// Raises a message without a position, as the binding's own errors read.
[[noreturn]] void RaiseBindingError(lua_State* state, const std::string& message) {
  lua_pushlstring(state, message.data(), message.size());
  lua_error(state);
  std::terminate();  // lua_error does not return
}

// The userdata at the index when its metatable is the one kept under the key, else null.
void* UserdataWithMetatable(lua_State* state, int index, const char* metatableKey) {
  // lua_getmetatable pushes nothing when it returns 0, so this early return leaves the stack as it
  // was.
  if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) {
    return nullptr;
  }
  PushRegistryValue(state, metatableKey);
  const bool ours = lua_rawequal(state, -1, -2) != 0;
  // Popped before lua_touserdata reads the index: a negative index points at the right slot again
  // only when both metatables are gone.
  lua_pop(state, 2);
  return ours ? lua_touserdata(state, index) : nullptr;
}

const TClassRep* ClassRepAt(lua_State* state, int index) {
  return static_cast<const TClassRep*>(UserdataWithMetatable(state, index, kClassMetatableKey));
}

[[noreturn]] void RaiseNilObject(lua_State* state, const TObjectHolder& holder) {
  RaiseBindingError(state, "trying to access a nil object of type '" + PrettyLuaTypeName(holder.HolderTypeName()) +
                               "'. the object is not or no longer available.");
}

// Calls the first overload whose argument types fit, translating native exceptions.
int CallOverloads(lua_State* state) {
  // The set lives in a userdata that is the closure's upvalue, so it lasts as long as the closure
  // does.
  auto* set = static_cast<TOverloadSet*>(lua_touserdata(state, lua_upvalueindex(1)));
  TCallable* chosen = nullptr;
  for (const std::unique_ptr<TCallable>& overload : set->mOverloads) {
    if (overload->Matches(state)) {
      chosen = overload.get();
      break;
    }
  }
  // For a set named 'A.b' called with an object and a string, the text ends in "Passed arguments
  // [2]: userdata, string". The object of a method call counts as the first argument.
  if (!chosen) {
    std::string message = "No matching overload found for '" + set->mName + "'. Passed arguments [" +
                          std::to_string(lua_gettop(state)) + "]:";
    for (int argument = 1; argument <= lua_gettop(state); ++argument) {
      message += (argument > 1 ? ", " : " ") + std::string(luaL_typename(state, argument));
    }
    RaiseBindingError(state, message);
  }
  {
    // Lua errors raised inside pass these handlers; only native exceptions stop here, after
    // the native frames above were unwound with their destructors.
    std::string message;
    try {
      return chosen->Call(state);
    } catch (const TReadableException& exception) {
      message = "exception: '" + BindingUtf8(exception.Message()) + "'";
    } catch (const std::exception& exception) {
      message = exception.what();
    }
    // Lua copies the text here, inside the block, so that the std::string is destroyed before
    // lua_error jumps out of the function.
    lua_pushlstring(state, message.data(), message.size());
  }
  return lua_error(state);
}

// Runs the destructor alone, because the set was built by placement new in memory that Lua itself
// frees. CollectObject and CollectClass follow the same rule.
int CollectOverloads(lua_State* state) {
  static_cast<TOverloadSet*>(lua_touserdata(state, 1))->~TOverloadSet();
  return 0;
}

// Serves as a tag and is recognised by its address. AddClassProperty stores it among the members,
// so that one search finds methods and properties alike and also tells which class owns the
// property.
int PropertyMarker(lua_State*) { return 0; }

// Looks the key up in the member tables of the class and its bases; pushes the value and the
// class it was found in, or nil and nothing.
const TClassRep* PushMember(lua_State* state, const TClassRep* classRep, int key) {
  // Made absolute because the pushes below would shift a relative index: with three values on the
  // stack, -1 becomes 3.
  key = key < 0 ? lua_gettop(state) + key + 1 : key;
  // Goes from the class towards its bases, so a member of a derived class hides one of the same
  // name in a base.
  for (; classRep; classRep = classRep->mBase) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mMembers);
    lua_pushvalue(state, key);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (!lua_isnil(state, -1)) {
      return classRep;
    }
    lua_pop(state, 1);
  }
  lua_pushnil(state);
  return nullptr;
}

bool IsPropertyMarker(lua_State* state, int index) {
  return lua_iscfunction(state, index) && lua_tocfunction(state, index) == &PropertyMarker;
}

// Pushes the property's accessor (1 getter, 2 setter) of the class, or nil.
void PushPropertyAccessor(lua_State* state, const TClassRep* classRep, int key, int which) {
  // Looks in this class alone and not in its bases, so callers pass the owner that PushMember
  // returned. A property without a setter gives nil for 2.
  key = key < 0 ? lua_gettop(state) + key + 1 : key;
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mProperties);
  lua_pushvalue(state, key);
  lua_rawget(state, -2);
  lua_remove(state, -2);
  if (lua_istable(state, -1)) {
    lua_rawgeti(state, -1, which);
    lua_remove(state, -2);
  }
}

// Field reads and writes both pass through here, so once the native object is gone even the fields
// that a script stored on the holder raise the error.
TObjectHolder& CheckedHolder(lua_State* state) {
  TObjectHolder* holder = LuaBinding::ToHolder(state, 1);
  if (!holder->Pointer()) {
    RaiseNilObject(state, *holder);
  }
  return *holder;
}

int ObjectIndex(lua_State* state) {
  const TObjectHolder& holder = CheckedHolder(state);
  const TClassRep* owner = PushMember(state, holder.ClassRep(), 2);
  if (owner && IsPropertyMarker(state, -1)) {
    lua_pop(state, 1);
    // The getter is itself an overload closure; it is called with the object as its one argument.
    PushPropertyAccessor(state, owner, 2, 1);
    lua_pushvalue(state, 1);
    lua_call(state, 1, 1);
    return 1;
  }
  if (owner) {
    return 1;
  }
  // Drops the nil that PushMember left for the missing member.
  lua_pop(state, 1);
  // Fields that scripts gave the object itself.
  lua_getfenv(state, 1);
  lua_pushvalue(state, 2);
  lua_rawget(state, -2);
  return 1;
}

// A property goes to its setter; any other name is stored in the object's own environment table.
// ObjectIndex asks the class first, so a field stored under a method's name does not hide the
// method.
int ObjectNewIndex(lua_State* state) {
  const TObjectHolder& holder = CheckedHolder(state);
  const TClassRep* owner = PushMember(state, holder.ClassRep(), 2);
  if (owner && IsPropertyMarker(state, -1)) {
    lua_pop(state, 1);
    PushPropertyAccessor(state, owner, 2, 2);
    // AddClassProperty leaves slot 2 empty when it gets no setter.
    if (lua_isnil(state, -1)) {
      RaiseBindingError(state, "property '" + std::string(lua_tostring(state, 2) ? lua_tostring(state, 2) : "?") +
                                   "' is read-only");
    }
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 3);
    lua_call(state, 2, 0);
    return 0;
  }
  lua_pop(state, 1);
  lua_getfenv(state, 1);
  PushRegistryValue(state, kNoFieldsKey);
  // New objects share one empty table as their environment. The first write gives the object a
  // table of its own; without this step the field would appear on the other objects too. After
  // either branch the object's own table is on top, ready for lua_rawset.
  if (lua_rawequal(state, -1, -2)) {
    lua_pop(state, 2);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfenv(state, 1);
  } else {
    lua_pop(state, 1);
  }
  lua_pushvalue(state, 2);
  lua_pushvalue(state, 3);
  lua_rawset(state, -3);
  return 0;
}

int ObjectToString(lua_State* state) {
  // Uses ToHolder and not CheckedHolder, so a holder whose object is gone still gets a text when
  // its class has no `__tostring`.
  const TObjectHolder* holder = LuaBinding::ToHolder(state, 1);
  lua_pushstring(state, "__tostring");
  if (PushMember(state, holder->ClassRep(), -1) && lua_isfunction(state, -1)) {
    lua_pushvalue(state, 1);
    lua_call(state, 1, 1);
    return 1;
  }
  lua_pushfstring(state, "userdata: %p", lua_touserdata(state, 1));
  return 1;
}

int CollectObject(lua_State* state) {
  static_cast<TObjectHolder*>(lua_touserdata(state, 1))->~TObjectHolder();
  return 0;
}

int CallClass(lua_State* state) {
  const TClassRep* classRep = ClassRepAt(state, 1);
  if (classRep->mConstructor == LUA_NOREF) {
    RaiseBindingError(state, "no constructor of class '" + classRep->mName + "'");
  }
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mConstructor);
  // The constructor takes the place of the class value, and the arguments stay where they are. For
  // a call with a and b the stack becomes constructor, a, b: the top is 3, so two arguments are
  // passed.
  lua_replace(state, 1);
  lua_call(state, lua_gettop(state) - 1, 1);
  return 1;
}

// Also searches the bases, so a base's method can be read from the derived class value. An unknown
// name gives nil.
int ClassIndex(lua_State* state) {
  PushMember(state, ClassRepAt(state, 1), 2);
  return 1;
}

// Writes into the table that member lookups read, so the new member shows at once on existing
// objects and on derived classes.
int ClassNewIndex(lua_State* state) {
  const TClassRep* classRep = ClassRepAt(state, 1);
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mMembers);
  lua_pushvalue(state, 2);
  lua_pushvalue(state, 3);
  lua_rawset(state, -3);
  return 0;
}

// A class value reads as `print` shows classes.
int ClassToString(lua_State* state) {
  TString text;
  LuaBinding::LuaBoundValuePrintText(state, 1, text);
  LuaBinding::TLuaValue<TString>::Push(state, text);
  return 1;
}

int CollectClass(lua_State* state) {
  static_cast<TClassRep*>(lua_touserdata(state, 1))->~TClassRep();
  return 0;
}

// Leaves the new metatable on the stack, so that the caller can add fields to it, and has to pop
// it. The function list ends at the entry with a null name.
void NewRegistryMetatable(lua_State* state, const char* key, const luaL_Reg* functions) {
  lua_newtable(state);
  for (; functions->name; ++functions) {
    lua_pushcfunction(state, functions->func);
    lua_setfield(state, -2, functions->name);
  }
  lua_pushstring(state, key);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// Scripts' own classes: `class 'Name'` defines the global Name, which makes objects when
// called (running `__init` with them); `class 'Derived' (Base)` gives Derived the members of
// Base, whose constructor a derived `__init` calls as `Base.__init(self, ...)`.
const char* const kLuaClassSystem = R"(
local setmetatable, rawget, type, error = setmetatable, rawget, type, error
function class(name)
  if type(name) ~= "string" then
    error("class: expected a class name", 2)
  end
  local methods = { __name = name }
  methods.__index = methods
  local classMeta = {
    __call = function(cls, ...)
      local object = setmetatable({}, cls)
      local init = cls.__init
      if init then
        init(object, ...)
      end
      return object
    end,
  }
  setmetatable(methods, classMeta)
  _G[name] = methods
  return function(base)
    classMeta.__index = base
    methods.__base = base
    return methods
  end
end
)";

}  // namespace

void OpenLuaBindings(lua_State* state) {
  static const luaL_Reg kObjectFunctions[] = {{"__index", &ObjectIndex},
                                              {"__newindex", &ObjectNewIndex},
                                              {"__tostring", &ObjectToString},
                                              {"__gc", &CollectObject},
                                              {nullptr, nullptr}};
  NewRegistryMetatable(state, kObjectMetatableKey, kObjectFunctions);
  lua_pop(state, 1);
  static const luaL_Reg kClassFunctions[] = {
      {"__call", &CallClass}, {"__index", &ClassIndex}, {"__newindex", &ClassNewIndex}, {"__tostring", &ClassToString},
      {"__gc", &CollectClass},
      {nullptr, nullptr}};
  NewRegistryMetatable(state, kClassMetatableKey, kClassFunctions);
  // IsBoundClass recognises class values by this flag.
  lua_pushboolean(state, 1);
  lua_setfield(state, -2, "__luabind_classrep");
  lua_pop(state, 1);
  static const luaL_Reg kOverloadFunctions[] = {{"__gc", &CollectOverloads}, {nullptr, nullptr}};
  NewRegistryMetatable(state, kOverloadsMetatableKey, kOverloadFunctions);
  lua_pop(state, 1);
  lua_pushstring(state, kClassesKey);
  lua_newtable(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
  lua_pushstring(state, kNoFieldsKey);
  lua_newtable(state);
  lua_rawset(state, LUA_REGISTRYINDEX);

  // Needs the base library; a state without it gets no `class`.
  if (luaL_loadstring(state, kLuaClassSystem) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
    // A failed load and a failed run each leave one error message, which is dropped; the native
    // bindings work without `class`.
    lua_pop(state, 1);
  }
}

namespace LuaBinding {

// Expects the new object on top of the stack. Its userdata must already contain a built
// TObjectHolder, because from here on the collector runs the holder's destructor.
void SetObjectMetatable(lua_State* state) {
  PushRegistryValue(state, kObjectMetatableKey);
  lua_setmetatable(state, -2);
  PushRegistryValue(state, kNoFieldsKey);
  lua_setfenv(state, -2);
}

TObjectHolder* ToHolder(lua_State* state, int index) {
  return static_cast<TObjectHolder*>(UserdataWithMetatable(state, index, kObjectMetatableKey));
}

bool IsBoundObject(lua_State* state, int index) { return ToHolder(state, index) != nullptr; }

// Tests the flag in the metatable and not the metatable's identity, as ClassRepAt does, so another
// userdata whose metatable carries a true flag counts as well.
bool IsBoundClass(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) {
    return false;
  }
  lua_pushstring(state, "__luabind_classrep");
  lua_rawget(state, -2);
  const bool classRep = lua_toboolean(state, -1) != 0;
  lua_pop(state, 2);
  return classRep;
}

// Gives an empty string for a value that is neither an object nor a class of these bindings.
std::string BoundClassName(lua_State* state, int index) {
  if (const TObjectHolder* holder = ToHolder(state, index)) {
    return holder->ClassRep()->mName;
  }
  const TClassRep* classRep = ClassRepAt(state, index);
  return classRep ? classRep->mName : std::string();
}

const void* BoundObjectAddress(lua_State* state, int index) {
  const TObjectHolder* holder = ToHolder(state, index);
  return holder ? holder->Pointer() : nullptr;
}

// Lists the members of the class first and then those of its bases, so an overridden name appears
// once for each class that has it. The bool is true for a property.
std::vector<std::pair<std::string, bool>> BoundClassMembers(lua_State* state, int index) {
  std::vector<std::pair<std::string, bool>> members;
  const TObjectHolder* holder = ToHolder(state, index);
  const TClassRep* classRep = holder ? holder->ClassRep() : ClassRepAt(state, index);
  for (; classRep; classRep = classRep->mBase) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mMembers);
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
      // The key's type is checked before lua_tostring, which would turn a number key into a string
      // in place and confuse the next lua_next.
      if (lua_type(state, -2) == LUA_TSTRING && lua_isfunction(state, -1)) {
        members.emplace_back(lua_tostring(state, -2), IsPropertyMarker(state, -1));
      }
      // Removes the value but keeps the key, from which lua_next continues.
      lua_pop(state, 1);
    }
    lua_pop(state, 1);
  }
  return members;
}

// An object of class A at 0x1F40 reads "userdata: 0x0000000000001F40 (A object)". The buffer takes
// only the fixed part, 30 characters, and the name is joined on afterwards, so a long name is not
// cut. For other values the piece is left untouched.
bool LuaBoundValuePrintText(lua_State* state, int index, TString& piece) {
  char address[64];
  if (const TObjectHolder* holder = ToHolder(state, index)) {
    std::snprintf(address, sizeof(address), "userdata: 0x%016" PRIXPTR " (",
                  reinterpret_cast<uintptr_t>(holder->Pointer()));
    piece = TString((std::string(address) + holder->ClassRep()->mName + " object)").c_str(), TString::kEncodingUtf8);
    return true;
  }
  if (IsBoundClass(state, index)) {
    piece = TString(("userdata: 0x0000000000000000 (" + BoundClassName(state, index) + " class)").c_str(),
                    TString::kEncodingUtf8);
    return true;
  }
  return false;
}

// Gives null for an unknown key and for a state without the class table. The pointer stays good
// after the pops because the table still refers to the class value.
const TClassRep* FindClass(lua_State* state, const void* typeKey) {
  PushRegistryValue(state, kClassesKey);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return nullptr;
  }
  lua_pushlightuserdata(state, const_cast<void*>(typeKey));
  lua_rawget(state, -2);
  const TClassRep* classRep = ClassRepAt(state, -1);
  lua_pop(state, 2);
  return classRep;
}

// Ignores whether the object still exists, so that CheckedObject can tell a wrong type from a
// right type whose object is gone.
bool HolderIsA(const TObjectHolder& holder, const void* typeKey) {
  for (const TClassRep* classRep = holder.ClassRep(); classRep; classRep = classRep->mBase) {
    if (classRep->mTypeKey == typeKey) {
      return true;
    }
  }
  return false;
}

// Converts one class at a time, since each mToBase accepts a pointer to its own class only. If A's
// step to its base B adds 16 bytes, an A at 0x1000 is returned as 0x1010 for B's key.
void* CastHolder(const TObjectHolder& holder, const void* typeKey) {
  void* object = holder.Pointer();
  for (const TClassRep* classRep = holder.ClassRep(); classRep && object; classRep = classRep->mBase) {
    if (classRep->mTypeKey == typeKey) {
      return object;
    }
    object = classRep->mToBase ? classRep->mToBase(object) : nullptr;
  }
  return nullptr;
}

void* CheckedObject(lua_State* state, int index, const void* typeKey) {
  const TObjectHolder* holder = ToHolder(state, index);
  // The type is checked before the pointer, so a wrong argument reports the failed cast even when
  // its object is gone as well.
  if (!holder || !HolderIsA(*holder, typeKey)) {
    RaiseBindingError(state, "unable to make cast");
  }
  if (!holder->Pointer()) {
    RaiseNilObject(state, *holder);
  }
  return CastHolder(*holder, typeKey);
}

void RaiseUnregisteredClass(lua_State* state) { RaiseBindingError(state, "Trying to use unregistered class"); }

// Expects a string or a number at the index, as lua_tolstring gives null for other types. A number
// is turned into a string in its stack slot.
TString TLuaValue<TString>::Get(lua_State* state, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  TString value;
  value.AssignBytes(text, static_cast<int>(length), TString::kEncodingUtf8);
  return value;
}

void TLuaValue<TString>::Push(lua_State* state, const TString& value) {
  const std::string text = BindingUtf8(value);
  lua_pushlstring(state, text.data(), text.size());
}

std::vector<TString> TLuaValue<std::vector<TString>>::Get(lua_State* state, int index) {
  std::vector<TString> values;
  const int count = static_cast<int>(lua_objlen(state, index));
  for (int entry = 1; entry <= count; ++entry) {
    lua_rawgeti(state, index, entry);
    // Stricter than the single string above: {"a", 2} is refused and not converted. The entry is
    // popped before the throw, which keeps the stack level.
    if (lua_type(state, -1) != LUA_TSTRING) {
      lua_pop(state, 1);
      throw TLuaCastError();
    }
    values.push_back(TLuaValue<TString>::Get(state, -1));
    lua_pop(state, 1);
  }
  return values;
}

void TLuaValue<std::vector<TString>>::Push(lua_State* state, const std::vector<TString>& values) {
  lua_createtable(state, static_cast<int>(values.size()), 0);
  for (std::size_t entry = 0; entry < values.size(); ++entry) {
    TLuaValue<TString>::Push(state, values[entry]);
    // Lua lists start at 1, so values[0] goes to slot 1.
    lua_rawseti(state, -2, static_cast<int>(entry) + 1);
  }
}

// Wraps the callable in a new set and leaves one closure on the stack. The metatable is attached
// once the set is built, since its `__gc` destroys the set.
void PushOverloads(lua_State* state, const std::string& name, std::unique_ptr<TCallable> callable) {
  auto* set = new (lua_newuserdata(state, sizeof(TOverloadSet))) TOverloadSet();
  PushRegistryValue(state, kOverloadsMetatableKey);
  lua_setmetatable(state, -2);
  set->mName = name;
  set->mOverloads.push_back(std::move(callable));
  lua_pushcclosure(state, &CallOverloads, 1);
}

TClassRep* BeginClass(lua_State* state, const std::string& name, int tableIndex, const void* typeKey) {
  // Made absolute because values are pushed before the table is used. Pseudo-indices such as
  // LUA_GLOBALSINDEX are not above LUA_REGISTRYINDEX and stay as they are.
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) {
    tableIndex = lua_gettop(state) + tableIndex + 1;
  }
  auto* classRep = new (lua_newuserdata(state, sizeof(TClassRep))) TClassRep();
  PushRegistryValue(state, kClassMetatableKey);
  lua_setmetatable(state, -2);
  classRep->mName = name;
  classRep->mTypeKey = typeKey;
  lua_newtable(state);
  // luaL_ref pops the table and keeps it in the registry, so the class value is on top again.
  classRep->mMembers = luaL_ref(state, LUA_REGISTRYINDEX);
  lua_newtable(state);
  classRep->mProperties = luaL_ref(state, LUA_REGISTRYINDEX);

  PushRegistryValue(state, kClassesKey);
  lua_pushlightuserdata(state, const_cast<void*>(typeKey));
  // The stack holds class value, class table and key, so -3 is the class value.
  lua_pushvalue(state, -3);
  lua_rawset(state, -3);
  lua_pop(state, 1);
  lua_pushlstring(state, name.data(), name.size());
  // Puts the name below the class value, the order lua_rawset needs, and the assignment then takes
  // both off the stack.
  lua_insert(state, -2);
  lua_rawset(state, tableIndex);
  return classRep;
}

void SetClassBase(lua_State* state, TClassRep* classRep, const void* baseKey, void* (*toBase)(void*)) {
  // The base has to be begun earlier in the same state; otherwise this is null and the class
  // inherits nothing.
  classRep->mBase = FindClass(state, baseKey);
  classRep->mToBase = toBase;
}

void AddClassMember(lua_State* state, TClassRep* classRep, const char* name, std::unique_ptr<TCallable> callable) {
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mMembers);
  lua_getfield(state, -1, name);
  // A new name reads as nil, for which lua_tocfunction gives null. Only this class's own table is
  // searched, so an overload added to a derived class starts a new set and hides the base's set of
  // that name.
  if (lua_tocfunction(state, -1) == &CallOverloads && lua_getupvalue(state, -1, 1)) {
    // Another overload of a name the class has already.
    static_cast<TOverloadSet*>(lua_touserdata(state, -1))->mOverloads.push_back(std::move(callable));
    // Takes off the member table, the closure and its upvalue.
    lua_pop(state, 3);
    return;
  }
  lua_pop(state, 1);
  PushOverloads(state, classRep->mName + "." + name, std::move(callable));
  lua_setfield(state, -2, name);
  lua_pop(state, 1);
}

// Fills two tables that belong together: the accessors go into mProperties and the marker into
// mMembers. Without the marker PushMember would not find the property. A getter is expected; a
// null setter makes the property read-only.
void AddClassProperty(lua_State* state, TClassRep* classRep, const char* name, std::unique_ptr<TCallable> getter,
                      std::unique_ptr<TCallable> setter) {
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mProperties);
  lua_createtable(state, 2, 0);
  PushOverloads(state, classRep->mName + "." + name, std::move(getter));
  lua_rawseti(state, -2, 1);
  if (setter) {
    PushOverloads(state, classRep->mName + "." + name, std::move(setter));
    lua_rawseti(state, -2, 2);
  }
  lua_setfield(state, -2, name);
  lua_pop(state, 1);
  lua_rawgeti(state, LUA_REGISTRYINDEX, classRep->mMembers);
  lua_pushcfunction(state, &PropertyMarker);
  lua_setfield(state, -2, name);
  lua_pop(state, 1);
}

void SetClassConstructor(lua_State* state, TClassRep* classRep, std::unique_ptr<TCallable> constructor) {
  PushOverloads(state, classRep->mName, std::move(constructor));
  // luaL_ref takes the closure off the stack and holds it in the registry, from where CallClass
  // fetches it. Its set carries the bare class name, which is what a call with unfitting arguments
  // reports.
  classRep->mConstructor = luaL_ref(state, LUA_REGISTRYINDEX);
}

}  // namespace LuaBinding
