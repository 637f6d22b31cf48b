#pragma once

// The processor types of a program or library file, read from its ELF header: which plug-in
// server (64-bit or 32-bit) a plug-in needs is decided from it.

#include "base/text/String.h"

#include <cstdint>
#include <vector>

enum class TCpuType : int32_t {
  kUnknown = -1,
  kI386 = 0,
  kX86_64 = 1,
  kPpc = 2,
  kArmhf = 3,
  kArm64 = 4,
};

// "i386", "x86_64", "ppc", "armhf", "arm64"; empty for kUnknown.
TString CpuTypeName(TCpuType type);

// The ELF header's machine: i386 or x86_64, any other machine kUnknown. Empty when the file
// holds no readable ELF header; a file that cannot be opened throws TReadableException
// "Failed to open the file!".
std::vector<TCpuType> ExecutableCpuTypes(const TString& path);
