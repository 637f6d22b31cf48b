#pragma once

// Observable string values as arguments of the message formatting functions
// (base/text/Formatting.h): such an argument fills its marker with the value's current string.
//
//   FormatWithValueText(TString(u"Change %s"), mName)

#include "base/text/Formatting.h"
#include "document/ObservableValue.h"

inline const TString& FormatArgumentText(const TObservableConstBaseType<TString>& argument) {
  return argument.Value();
}

inline TString FormatWithValueText(const TString& messageTemplate,
                                   const TObservableConstBaseType<TString>& a) {
  return FormatWithArguments(messageTemplate, a);
}

inline TString FormatWithValueTextString(const TString& messageTemplate,
                                         const TObservableConstBaseType<TString>& a, const TString& b) {
  return FormatWithArguments(messageTemplate, a, b);
}
