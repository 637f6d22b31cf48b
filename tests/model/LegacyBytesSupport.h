#pragma once

// What the tests of the old binary formats share: the fields of a chunk built as bytes, in
// the format's little-endian order, and a file of those bytes opened for reading.

#include "base/files/File.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class TLegacyBytes {
public:
  // A chunk name and its NUL.
  TLegacyBytes& Name(const char* name) {
    mBytes.insert(mBytes.end(), name, name + std::strlen(name) + 1);
    return *this;
  }
  TLegacyBytes& Int(int32_t value) { return Raw(&value, sizeof value); }
  TLegacyBytes& Float(float value) { return Raw(&value, sizeof value); }
  TLegacyBytes& Byte(uint8_t value) { return Raw(&value, 1); }
  TLegacyBytes& Bytes(int count, uint8_t value) {
    mBytes.insert(mBytes.end(), static_cast<std::size_t>(count), value);
    return *this;
  }
  std::vector<uint8_t>& Data() { return mBytes; }
  const std::vector<uint8_t>& Data() const { return mBytes; }

private:
  TLegacyBytes& Raw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
    return *this;
  }
  std::vector<uint8_t> mBytes;
};

// The bytes written to the path and opened for reading.
inline std::unique_ptr<TFile> OpenLegacyBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  auto file = std::make_unique<TFile>(TString(path.c_str(), TString::kEncodingUtf8));
  file->Open(TFile::kModeRead);
  return file;
}
