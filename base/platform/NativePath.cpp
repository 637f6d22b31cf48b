/*
 * Converts names between TString and the kernel's UTF-8 bytes, and reads the thread's errno.
 */
#include "base/platform/NativePath.h"

#include "base/text/String.h"

#include <cerrno>

std::string NativePath(const TString& path) { return path.ToStdString(TString::kEncodingUtf8); }

TString NameFromNative(const char* name) { return TString(name, TString::kEncodingUtf8); }

int LastSystemError() { return errno; }
