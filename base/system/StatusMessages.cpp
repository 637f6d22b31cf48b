#include "base/system/SystemGlobals.h"

#include <cstdio>

// Without a status view, status texts go to standard output.
void DefaultStatusHandler(void*, const TString& text, int) {
  std::fputs(text.ToStdString(TString::kEncodingSystem).c_str(), stdout);
  std::fputc('\n', stdout);
}
