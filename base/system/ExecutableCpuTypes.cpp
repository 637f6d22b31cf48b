/*
 * Reads the first 20 bytes of a file, requires the ELF magic and a known byte order in them, and
 * turns the machine field into a processor type. The list it returns is empty or holds exactly one
 * entry.
 */
#include "base/system/ExecutableCpuTypes.h"

#include "base/text/ReadableException.h"

#include <cstdio>
#include <cstring>
#include <elf.h>

TString CpuTypeName(TCpuType type) {
  switch (type) {
    case TCpuType::kI386: return TString("i386");
    case TCpuType::kX86_64: return TString("x86_64");
    case TCpuType::kPpc: return TString("ppc");
    case TCpuType::kArmhf: return TString("armhf");
    case TCpuType::kArm64: return TString("arm64");
    case TCpuType::kUnknown: break;
  }
  return TString();
}

std::vector<TCpuType> ExecutableCpuTypes(const TString& path) {
  FILE* file = std::fopen(path.CString(TString::kEncodingUtf8), "rb");
  if (file == nullptr) {
    throw TReadableException(TString(u"Failed to open the file!"));
  }
  // e_ident (16 bytes), e_type (2), e_machine (2): the same place in 32- and 64-bit files.
  unsigned char header[EI_NIDENT + 4] = {};
  const size_t read = std::fread(header, 1, sizeof(header), file);
  std::fclose(file);
  if (read != sizeof(header) || std::memcmp(header, ELFMAG, SELFMAG) != 0) {
    return {};
  }
  const bool bigEndian = header[EI_DATA] == ELFDATA2MSB;
  if (!bigEndian && header[EI_DATA] != ELFDATA2LSB) {
    return {};
  }
  const unsigned lo = header[EI_NIDENT + 2];
  const unsigned hi = header[EI_NIDENT + 3];
  // The field is stored in the file's own byte order, so the two bytes are combined by hand and
  // the host's order does not matter. Bytes 3E 00 in a little-endian file give (0x00 << 8) | 0x3E
  // = 62, which is EM_X86_64.
  const unsigned machine = bigEndian ? (lo << 8) | hi : (hi << 8) | lo;
  switch (machine) {
    case EM_386: return {TCpuType::kI386};
    case EM_X86_64: return {TCpuType::kX86_64};
    default: return {TCpuType::kUnknown};
  }
}
