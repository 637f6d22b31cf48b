#pragma once

// File names as the kernel takes them: bytes, by convention UTF-8. Every path that leaves the
// system base for a file-system call goes through NativePath, and every name that comes back
// from one through NameFromNative.

#include <string>

class TString;

std::string NativePath(const TString& path);
// Bytes that are no UTF-8 come back as U+FFFD.
TString NameFromNative(const char* name);

// The calling thread's last system error code (errno).
int LastSystemError();
