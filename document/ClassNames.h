#pragma once

// Class names as documents store them. Every XML file, the class registry and the undo files
// name document classes by their class name, and those names are the ones the Windows
// compiler's run-time type information gives, without its words "class ", "struct " and
// "enum ":
//
//   TKorvaneSong
//   TPatternClipboard::TTrackBuffer
//   TDocumentList<TDocumentByteBag>
//   TDocumentList<TDocumentList<TKeyBinding> >      consecutive '>' are spaced
//   TPair<TFoo,int>                                  no space after a comma
//   `anonymous namespace'::TLocalNode
//
// g++ names types its own way ("(anonymous namespace)::TLocalNode", "TPair<TFoo, int>"), so the
// demangled name is converted into that form here, and a stored file never depends on the
// compiler that wrote it. The conversion knows nested names, templates, integral template
// arguments (written as plain numbers), the 64-bit integer types ("__int64"), the UTF-16
// character type (the stand-in of the Windows wide character, "wchar_t"), and pointers and
// references (" * __ptr64"). Other spellings (lambdas, function types) keep the demangler's
// text; a class whose stored name must be fixed declares it with DeclareClassName, and
// RegisterDocumentClass<T> does so for every registered class.
//
// (base/text/TypeNames.h names types the demangler's way, for diagnostics such as allocator
// names; nothing stored may come from there.)
//
// Names are computed once per type and cached for the process; the cache is guarded, since
// document nodes are built on the GUI thread and on the file threads alike.

#include "base/text/String.h"

#include <string>
#include <string_view>
#include <typeinfo>

// The stored class name of the type whose run-time type-information name this is (the text of
// std::type_info::name()). Each type has one such text, and its address is the cache key.
TString CppTypeNameOf(const char* runTimeTypeName);
// DocumentTypeNameFromClassName of the type's stored class name, cached with it: what every
// document node's constructors ask for.
TString DocumentTypeNameOfType(const std::type_info& type);
// The same into `name`, without a copy in between: each copy of a text is an atomic count, and
// every node constructor asks (document lists of many nodes are read in one go).
void AssignDocumentTypeNameOfType(const std::type_info& type, TString& name);

template <class T>
TString StoredClassNameOf() {
  return CppTypeNameOf(typeid(T).name());
}

// Fixes the stored name of a type, whatever the compiler calls it. Later calls replace it;
// the framework start-up forgets every name (classes declare theirs again when they register).
void DeclareClassName(const std::type_info& type, const TString& className);

// The conversion of a demangled g++ type name into the stored form above.
std::string StoredClassNameFromDemangledName(std::string_view demangledName);

// Empties the cache, creating it when needed (framework start-up), or destroys it
// (finalisation). Without a cache every name is computed anew.
void CreateClassNameCache();
void DestroyClassNameCache();
