#pragma once

// Shared by the path and file tests: strings as readable 8-bit text for failure messages,
// without relying on the string conversions under test elsewhere.

#include "base/text/String.h"

#include <ostream>
#include <string>

// UTF-16 to UTF-8 by hand; a lone surrogate comes out as U+FFFD.
inline std::string Printable(const TString& text) {
  std::string out;
  const int length = text.Length();
  for (int i = 0; i < length; ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// Lets GoogleTest print strings in these tests' failure messages.
static inline void PrintTo(const TString& text, std::ostream* os) { *os << '"' << Printable(text) << '"'; }
