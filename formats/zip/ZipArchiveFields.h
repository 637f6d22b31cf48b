#pragma once

// Helpers shared by the sources of the zip archive (ZipArchive.cpp, ZipArchiveDirectory.cpp):
// the parts of the record layout both read or write, the little-endian fields, and the
// failures, in a namespace of their own so that their short names meet no other file's.

#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zip_fields {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;

constexpr uint16_t kFlagUtf8 = 0x0800;

[[noreturn]] inline void FailZipArchive(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

[[noreturn]] inline void FailZipArchive(const char16_t* text, const TString& argument) {
  throw TReadableException(FormatWithString(TString(text), argument));
}

inline uint16_t Get16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

inline uint32_t Get32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void Put16(uint8_t*& out, uint16_t value) {
  *out++ = static_cast<uint8_t>(value);
  *out++ = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t*& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    *out++ = static_cast<uint8_t>(value >> shift);
  }
}

inline void UseSlashSeparators(std::vector<uint8_t>& name) {
  std::replace(name.begin(), name.end(), uint8_t('\\'), uint8_t('/'));
}

}  // namespace zip_fields
