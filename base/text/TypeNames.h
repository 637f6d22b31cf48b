#pragma once

// Class names of objects as text, from the run-time type information: "TFilterDevice",
// "TPatternClipboard::TTrackBuffer". The compiler's words "class ", "struct " and "enum "
// never appear in them.

#include "base/text/String.h"

#include <typeinfo>

// The readable name of a type; computed once per type and then shared.
TString CppTypeNameOf(const std::type_info& type);
// Empties the cache of names (library unload).
void ForgetTypeNames();

// The name of the object's dynamic class; for a null pointer, the name of the pointer's
// static class.
template <class T>
TString ClassNameOf(const T* object) {
  return object ? CppTypeNameOf(typeid(*object)) : CppTypeNameOf(typeid(T));
}
