/*
 * Prints a string through a temporary UTF-8 copy.
 */
#include "base/text/String.h"

#include <cstdio>

// CString's ring stays untouched; the temporary outlives puts.
void TString::PrintToConsole() const { std::puts(ToStdString(kEncodingSystem).c_str()); }
