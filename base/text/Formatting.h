#pragma once

// The formatting functions of user messages: the template's "$M" placeholders are expanded
// (Placeholders.h), then each argument, from left to right, replaces the first "%s" of the
// text so far. The search always starts at the beginning, so an argument that itself holds
// "%s" is filled by the next argument first; surplus markers stay, surplus arguments are
// dropped, and markers other than "%s" ("%d") are left as they are. Placeholders inside
// arguments are not expanded. Numbers are turned into text by the caller (IntToString).
//
//   throw TReadableException(FormatWithStrings2(TString(u"Failed to open '%s': %s"), path, reason));
//
// Arguments are TStrings or 0-terminated 7-bit C strings; higher layers add their own
// argument kinds with an overload of FormatArgumentText found by argument-dependent lookup.

#include "base/text/Placeholders.h"
#include "base/text/String.h"

#include <utility>

inline const TString& FormatArgumentText(const TString& argument) { return argument; }
inline TString FormatArgumentText(const char* argument) { return TString(argument); }

// Replaces the first "%s" of `text` by `argument` (nothing when there is none).
void FillFirstMarker(TString& text, const TString& argument);

template <class... TArguments>
TString FormatWithArguments(const TString& messageTemplate, const TArguments&... arguments) {
  TString result = ExpandProductPlaceholders(messageTemplate);
  (FillFirstMarker(result, FormatArgumentText(arguments)), ...);
  return result;
}

inline TString FormatWithString(const TString& messageTemplate, const TString& a) {
  return FormatWithArguments(messageTemplate, a);
}
inline TString ExpandAndFormatMessage(const TString& messageTemplate, const char* a) {
  return FormatWithArguments(messageTemplate, a);
}
inline TString FormatWithStrings2(const TString& messageTemplate, const TString& a, const TString& b) {
  return FormatWithArguments(messageTemplate, a, b);
}
inline TString FormatWithStrings3(const TString& messageTemplate, const TString& a, const TString& b,
                                  const TString& c) {
  return FormatWithArguments(messageTemplate, a, b, c);
}
inline TString FormatWithStrings4(const TString& messageTemplate, const TString& a, const TString& b,
                                  const TString& c, const TString& d) {
  return FormatWithArguments(messageTemplate, a, b, c, d);
}
inline TString FormatWithStringCStringString(const TString& messageTemplate, const TString& a, const char* b,
                                             const TString& c) {
  return FormatWithArguments(messageTemplate, a, b, c);
}
