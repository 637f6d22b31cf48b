#pragma once

// The program's binding of native classes to Lua, over the Lua 5.1 C API.
//
// A class is registered under a name in a table (the globals or a module table) with its
// constructor, methods, properties and static functions:
//
//   TLuaClass<TWidget>(state, "Widget", moduleIndex)
//       .Constructor()
//       .Method("rename", &TWidget::Rename)
//       .Property("name", &TWidget::Name)                       // read-only
//       .Property("size", &TWidget::Size, &TWidget::SetSize)    // read-write
//       .Static("__STRICT", [](const TString& name) { return name != u"x"; });
//
// A bound object is a full userdata holding one holder: a weak pointer (TWeakPtr<T>: touching
// an object that died raises "trying to access a nil object of type '...'"), a private copy of
// a value, or a counted pointer. Every bound object shares one metatable per state, and every
// class value is a userdata whose metatable holds a true "__luabind_classrep" entry. Members
// live in a per-class member table; a property's entry there is a marker function, so that
// object listings tell properties from methods.
//
// Arguments are checked against each overload in turn: a string accepts only a Lua string, a
// number only a Lua number, a bound class only an object of it (or of a class derived from
// it); when none fits the call fails with "No matching overload found for 'Widget.rename'"
// and the Lua types given. No native exception crosses a Lua frame: a TReadableException
// becomes the Lua error "exception: '<text>'", any other std::exception its what(), after the
// native frames have been unwound. Pushing an object of a class that the state has not
// registered fails with "Trying to use unregistered class".
//
// Used on the thread that runs the state.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "scripting/lua/LuaObject.h"
#include "scripting/lua/LuaTypeNames.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// A value that cannot be made from the Lua value it was given.
class TLuaCastError : public std::runtime_error {
public:
  TLuaCastError() : std::runtime_error("unable to make cast") {}
};

// Opens the binding layer on a state: the shared metatables, the class registry and the
// global `class` of scripts' own classes (`class 'Name'`, `class 'Derived' (Base)`, `__init`).
void OpenLuaBindings(lua_State* state);

namespace LuaBinding {

struct TClassRep;

// The identity of a native class, the same in every state.
template <class T>
struct TTypeKey {
  static inline const char sKey = 0;
};
template <class T>
const void* TypeKey() {
  return &TTypeKey<std::remove_cv_t<T>>::sKey;
}

// What a bound object's userdata holds.
class TObjectHolder {
public:
  explicit TObjectHolder(const TClassRep* classRep) : mClassRep(classRep) {}
  virtual ~TObjectHolder() = default;
  TObjectHolder(const TObjectHolder&) = delete;
  TObjectHolder& operator=(const TObjectHolder&) = delete;

  // The native object as its own class; null once it is gone.
  virtual void* Pointer() const = 0;
  // The holder's run-time type name, for the nil-object error.
  virtual std::string HolderTypeName() const = 0;
  const TClassRep* ClassRep() const { return mClassRep; }

private:
  const TClassRep* mClassRep;
};

template <class T>
class TWeakHolder final : public TObjectHolder {
public:
  TWeakHolder(const TClassRep* classRep, T* object) : TObjectHolder(classRep), mObject(object) {}
  void* Pointer() const override { return mObject.Get(); }
  std::string HolderTypeName() const override { return TLuaTypeName<TWeakPtr<T>>::Name(); }

private:
  TWeakPtr<T> mObject;
};

template <class T>
class TValueHolder final : public TObjectHolder {
public:
  template <class... TArguments>
  explicit TValueHolder(const TClassRep* classRep, TArguments&&... arguments)
      : TObjectHolder(classRep), mValue(std::forward<TArguments>(arguments)...) {}
  void* Pointer() const override { return const_cast<T*>(&mValue); }
  std::string HolderTypeName() const override { return "value"; }

private:
  T mValue;
};

template <class T>
class TCountedHolder final : public TObjectHolder {
public:
  TCountedHolder(const TClassRep* classRep, T* object) : TObjectHolder(classRep), mObject(object) {}
  void* Pointer() const override { return mObject.Get(); }
  std::string HolderTypeName() const override { return "counted"; }

private:
  TPtr<T> mObject;
};

// ---- questions about Lua values

// The holder of a bound object at the index, else null.
TObjectHolder* ToHolder(lua_State* state, int index);
bool IsBoundObject(lua_State* state, int index);
// A class value (a userdata whose metatable holds a true "__luabind_classrep").
bool IsBoundClass(lua_State* state, int index);
// The class name of a bound object or class value; empty for anything else.
std::string BoundClassName(lua_State* state, int index);
// The native object of a bound object viewed as its own class (null when gone or no object).
const void* BoundObjectAddress(lua_State* state, int index);
// The member names of a bound object's class and its bases, each with whether it is a
// property; in member-table order, own class first.
std::vector<std::pair<std::string, bool>> BoundClassMembers(lua_State* state, int index);
// The piece `print` shows for a bound object or class whose `tostring` failed; false for other
// values.
bool LuaBoundValuePrintText(lua_State* state, int index, TString& piece);

// The class registered for the key, or null.
const TClassRep* FindClass(lua_State* state, const void* typeKey);
// Whether the holder's class is the class of `typeKey` or derives from it.
bool HolderIsA(const TObjectHolder& holder, const void* typeKey);
// The native object of the holder as the class of `typeKey` (its own or a base); null when
// the holder's class is neither or the object is gone.
void* CastHolder(const TObjectHolder& holder, const void* typeKey);
// The object of the bound value at the index as the class of `typeKey`; raises the nil-object
// error when it is gone and a Lua error when it is no such object.
void* CheckedObject(lua_State* state, int index, const void* typeKey);
// Lua error "Trying to use unregistered class".
[[noreturn]] void RaiseUnregisteredClass(lua_State* state);

// Gives the userdata on top the metatable of bound objects, whose finalizer destroys its holder.
void SetObjectMetatable(lua_State* state);

// Pushes a new bound object of the holder kind for the class of T.
template <class THolder, class T, class... TArguments>
void PushObject(lua_State* state, TArguments&&... arguments) {
  const TClassRep* classRep = FindClass(state, TypeKey<T>());
  if (!classRep) {
    RaiseUnregisteredClass(state);
  }
  void* memory = lua_newuserdata(state, sizeof(THolder));
  new (memory) THolder(classRep, std::forward<TArguments>(arguments)...);
  SetObjectMetatable(state);
}

// ---- conversions between Lua values and native values

// Bound classes by value or reference: a bound object of the class (or a derived one).
template <class T, class = void>
struct TLuaValue {
  static bool Match(lua_State* state, int index) {
    const TObjectHolder* holder = ToHolder(state, index);
    return holder && HolderIsA(*holder, TypeKey<T>());
  }
  static T& Get(lua_State* state, int index) { return *static_cast<T*>(CheckedObject(state, index, TypeKey<T>())); }
  // A copy that the object holds.
  static void Push(lua_State* state, const T& value) { PushObject<TValueHolder<T>, T>(state, value); }
};

template <>
struct TLuaValue<bool> {
  static bool Match(lua_State* state, int index) { return lua_type(state, index) == LUA_TBOOLEAN; }
  static bool Get(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
  static void Push(lua_State* state, bool value) { lua_pushboolean(state, value ? 1 : 0); }
};

template <class T>
struct TLuaValue<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Match(lua_State* state, int index) { return lua_type(state, index) == LUA_TNUMBER; }
  static T Get(lua_State* state, int index) { return static_cast<T>(lua_tonumber(state, index)); }
  static void Push(lua_State* state, T value) { lua_pushnumber(state, static_cast<lua_Number>(value)); }
};

// Only a Lua string converts to a text, never a number that would print as one.
template <>
struct TLuaValue<TString> {
  static bool Match(lua_State* state, int index) { return lua_type(state, index) == LUA_TSTRING; }
  static TString Get(lua_State* state, int index);
  static void Push(lua_State* state, const TString& value);
};

// A table of strings, in array order.
template <>
struct TLuaValue<std::vector<TString>> {
  static bool Match(lua_State* state, int index) { return lua_istable(state, index); }
  static std::vector<TString> Get(lua_State* state, int index);
  static void Push(lua_State* state, const std::vector<TString>& values);
};

template <class T>
struct TLuaValue<TWeakPtr<T>> {
  static bool Match(lua_State* state, int index) { return TLuaValue<T>::Match(state, index); }
  static TWeakPtr<T> Get(lua_State* state, int index) { return TWeakPtr<T>(&TLuaValue<T>::Get(state, index)); }
  static void Push(lua_State* state, const TWeakPtr<T>& value) { PushObject<TWeakHolder<T>, T>(state, value.Get()); }
};

template <class T>
struct TLuaValue<TPtr<T>> {
  static bool Match(lua_State* state, int index) { return TLuaValue<T>::Match(state, index); }
  static TPtr<T> Get(lua_State* state, int index) { return TPtr<T>(&TLuaValue<T>::Get(state, index)); }
  static void Push(lua_State* state, const TPtr<T>& value) { PushObject<TCountedHolder<T>, T>(state, value.Get()); }
};

// A bound object, or nil for null.
template <class T>
struct TLuaValue<T*> {
  static bool Match(lua_State* state, int index) { return lua_isnil(state, index) || TLuaValue<T>::Match(state, index); }
  static T* Get(lua_State* state, int index) {
    return lua_isnil(state, index) ? nullptr : &TLuaValue<T>::Get(state, index);
  }
  static void Push(lua_State* state, T* value) {
    if (value) {
      PushObject<TWeakHolder<T>, T>(state, value);
    } else {
      lua_pushnil(state);
    }
  }
};

// Any Lua value, held.
template <>
struct TLuaValue<TLuaObject> {
  static bool Match(lua_State* state, int index) { return lua_type(state, index) != LUA_TNONE; }
  static TLuaObject Get(lua_State* state, int index) { return TLuaObject(state, index); }
  static void Push(lua_State* state, const TLuaObject& value) { value.Push(state); }
};

template <class T>
using TLuaArgument = TLuaValue<std::remove_cv_t<std::remove_reference_t<T>>>;

// The held value as a native value; TLuaCastError when it does not convert.
template <class T>
T LuaCast(const TLuaObject& object) {
  lua_State* state = object.State();
  if (!state) {
    throw TLuaCastError();
  }
  object.Push(state);
  if (!TLuaValue<T>::Match(state, -1)) {
    lua_pop(state, 1);
    throw TLuaCastError();
  }
  T value = TLuaValue<T>::Get(state, -1);
  lua_pop(state, 1);
  return value;
}

// ---- bound functions

// One overload: whether the arguments on the stack fit, and the call.
class TCallable {
public:
  virtual ~TCallable() = default;
  virtual bool Matches(lua_State* state) const = 0;
  // Answers the number of results pushed.
  virtual int Call(lua_State* state) = 0;
};

// Whether the stack holds exactly these arguments, each of its type (an overload's test).
template <class... TArguments, std::size_t... I>
bool LuaArgumentsMatch(lua_State* state, std::index_sequence<I...>) {
  return lua_gettop(state) == static_cast<int>(sizeof...(TArguments)) &&
         (TLuaArgument<TArguments>::Match(state, static_cast<int>(I) + 1) && ...);
}

template <class TResult, class... TArguments>
class TFunctionCallable final : public TCallable {
public:
  explicit TFunctionCallable(std::function<TResult(TArguments...)> function) : mFunction(std::move(function)) {}

  bool Matches(lua_State* state) const override {
    return LuaArgumentsMatch<TArguments...>(state, std::index_sequence_for<TArguments...>());
  }
  int Call(lua_State* state) override { return Call(state, std::index_sequence_for<TArguments...>()); }

private:
  template <std::size_t... I>
  int Call(lua_State* state, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<TResult>) {
      mFunction(TLuaArgument<TArguments>::Get(state, static_cast<int>(I) + 1)...);
      return 0;
    } else {
      TLuaArgument<TResult>::Push(state, mFunction(TLuaArgument<TArguments>::Get(state, static_cast<int>(I) + 1)...));
      return 1;
    }
  }

  std::function<TResult(TArguments...)> mFunction;
};

// Makes an object holding its own value from the arguments (the class value is not among
// them) and pushes it.
template <class T, class... TArguments>
class TConstructorCallable final : public TCallable {
public:
  bool Matches(lua_State* state) const override {
    return LuaArgumentsMatch<TArguments...>(state, std::index_sequence_for<TArguments...>());
  }
  int Call(lua_State* state) override {
    Call(state, std::index_sequence_for<TArguments...>());
    return 1;
  }

private:
  template <std::size_t... I>
  static void Call(lua_State* state, std::index_sequence<I...>) {
    PushObject<TValueHolder<T>, T>(state, TLuaArgument<TArguments>::Get(state, static_cast<int>(I) + 1)...);
  }
};

// The std::function type of a callable (function pointer, lambda or function object).
template <class F>
struct TCallSignature : TCallSignature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct TCallSignature<R (C::*)(A...) const> {
  using TFunction = std::function<R(A...)>;
};
template <class C, class R, class... A>
struct TCallSignature<R (C::*)(A...)> {
  using TFunction = std::function<R(A...)>;
};
template <class R, class... A>
struct TCallSignature<R (*)(A...)> {
  using TFunction = std::function<R(A...)>;
};

template <class R, class... A>
std::unique_ptr<TCallable> MakeCallable(std::function<R(A...)> function) {
  return std::make_unique<TFunctionCallable<R, A...>>(std::move(function));
}
template <class F>
std::unique_ptr<TCallable> MakeCallable(F function) {
  return MakeCallable(typename TCallSignature<std::decay_t<F>>::TFunction(std::move(function)));
}
// A member function as a function of the object first.
template <class T, class R, class... A>
std::unique_ptr<TCallable> MakeMethodCallable(R (T::*method)(A...)) {
  return MakeCallable(std::function<R(T&, A...)>([method](T& self, A... arguments) -> R {
    return (self.*method)(std::forward<A>(arguments)...);
  }));
}
template <class T, class R, class... A>
std::unique_ptr<TCallable> MakeMethodCallable(R (T::*method)(A...) const) {
  return MakeCallable(std::function<R(T&, A...)>([method](T& self, A... arguments) -> R {
    return (self.*method)(std::forward<A>(arguments)...);
  }));
}
template <class T, class F>
std::unique_ptr<TCallable> MakeMethodCallable(F function) {
  return MakeCallable(std::move(function));
}

// Pushes a Lua function that calls the first fitting overload; `name` is shown in its errors.
void PushOverloads(lua_State* state, const std::string& name, std::unique_ptr<TCallable> callable);

// Registration of one class (the pieces TLuaClass<T> uses).
TClassRep* BeginClass(lua_State* state, const std::string& name, int tableIndex, const void* typeKey);
void SetClassBase(lua_State* state, TClassRep* classRep, const void* baseKey, void* (*toBase)(void*));
void AddClassMember(lua_State* state, TClassRep* classRep, const char* name, std::unique_ptr<TCallable> callable);
void AddClassProperty(lua_State* state, TClassRep* classRep, const char* name, std::unique_ptr<TCallable> getter,
                      std::unique_ptr<TCallable> setter);
void SetClassConstructor(lua_State* state, TClassRep* classRep, std::unique_ptr<TCallable> constructor);

}  // namespace LuaBinding

template <class T>
class TLuaClass {
public:
  // Registers the class under the name in the table at `tableIndex` (the globals by default).
  TLuaClass(lua_State* state, const char* name, int tableIndex = LUA_GLOBALSINDEX)
      : mState(state), mClassRep(LuaBinding::BeginClass(state, name, tableIndex, LuaBinding::TypeKey<T>())) {}

  // Objects of the class are objects of the base too (registered before).
  template <class TBase>
  TLuaClass& Base() {
    LuaBinding::SetClassBase(mState, mClassRep, LuaBinding::TypeKey<TBase>(),
                             [](void* object) -> void* { return static_cast<TBase*>(static_cast<T*>(object)); });
    return *this;
  }
  // Calling the class makes an object that holds its own value.
  template <class... TArguments>
  TLuaClass& Constructor() {
    LuaBinding::SetClassConstructor(mState, mClassRep,
                                    std::make_unique<LuaBinding::TConstructorCallable<T, TArguments...>>());
    return *this;
  }
  template <class F>
  TLuaClass& Method(const char* name, F method) {
    LuaBinding::AddClassMember(mState, mClassRep, name, LuaBinding::MakeMethodCallable<T>(method));
    return *this;
  }
  template <class F>
  TLuaClass& Static(const char* name, F function) {
    LuaBinding::AddClassMember(mState, mClassRep, name, LuaBinding::MakeCallable(std::move(function)));
    return *this;
  }
  template <class G>
  TLuaClass& Property(const char* name, G getter) {
    LuaBinding::AddClassProperty(mState, mClassRep, name, LuaBinding::MakeMethodCallable<T>(getter), nullptr);
    return *this;
  }
  template <class G, class S>
  TLuaClass& Property(const char* name, G getter, S setter) {
    LuaBinding::AddClassProperty(mState, mClassRep, name, LuaBinding::MakeMethodCallable<T>(getter),
                                 LuaBinding::MakeMethodCallable<T>(setter));
    return *this;
  }

private:
  lua_State* mState;
  LuaBinding::TClassRep* mClassRep;
};
