#pragma once

// Readable names of native classes for the errors that scripts see. The names are written out
// per bound type, in the form the Windows compiler gives run-time type names ("class
// TWeakPtr<class TObservable>"), so that the texts do not depend on this compiler's typeid
// names:
//
//   LUMBO_LUA_TYPE_NAME(TObservable, "class TObservable");
//   TLuaTypeName<TWeakPtr<TObservable>>::Name()   // "class TWeakPtr<class TObservable>"

#include <string>

template <class T>
struct TLuaTypeName;

#define LUMBO_LUA_TYPE_NAME(Type, Text)                    \
  template <>                                              \
  struct TLuaTypeName<Type> {                              \
    static std::string Name() { return std::string(Text); } \
  }

template <class T>
class TWeakPtr;
class TObservable;

LUMBO_LUA_TYPE_NAME(TObservable, "class TObservable");

template <class T>
struct TLuaTypeName<TWeakPtr<T>> {
  static std::string Name() { return "class TWeakPtr<" + TLuaTypeName<T>::Name() + ">"; }
};

// The name without its handle and pointer wrappers and without the 'A' or 'T' that begins
// class names here: "class TScriptingHandle<class TSample>" gives "class Sample", "class
// TWeakPtr<class TObservable>" gives "class Observable"; other names stay as they are.
std::string PrettyLuaTypeName(const std::string& typeName);
