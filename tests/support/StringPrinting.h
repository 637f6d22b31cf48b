#pragma once

// Strings as readable text in test failure messages.

#include "base/text/String.h"

#include <ostream>
#include <string>

inline std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// GoogleTest finds this by argument-dependent lookup (TString lives in the global namespace).
inline void PrintTo(const TString& text, std::ostream* os) { *os << '"' << Utf8(text) << '"'; }
