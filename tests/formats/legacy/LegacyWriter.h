#pragma once

// The test side's writer of the old binary formats, which the product only reads: fixtures and
// fuzz seeds are built field by field from the format tables, little-endian as the old files
// are. Format writers of their own (pattern sections, devices, songs) build on it.
//
//   TLegacyWriter chunk;
//   chunk.Fill(4, 0).ChunkName("ChunkedVst01").Byte(1).Int32(id).Int32(2).Int32(0);
//   chunk.Float(0.25f).Float(0.5f).Int32(0);
//   const std::size_t block = chunk.BeginSizedBlock();   // u32 count, patched at the end
//   chunk.Int32(7);
//   chunk.EndSizedBlock(block);
//
// Header-only and free of GoogleTest, so that the fuzz targets write their seeds with it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TLegacyWriter {
public:
  TLegacyWriter& Byte(uint8_t value) { return Raw(&value, 1); }
  TLegacyWriter& Bool(bool value) { return Byte(value ? 1 : 0); }
  TLegacyWriter& Int16(int16_t value) { return Raw(&value, sizeof value); }
  TLegacyWriter& UInt16(uint16_t value) { return Raw(&value, sizeof value); }
  TLegacyWriter& Int32(int32_t value) { return Raw(&value, sizeof value); }
  TLegacyWriter& UInt32(uint32_t value) { return Raw(&value, sizeof value); }
  TLegacyWriter& Float(float value) { return Raw(&value, sizeof value); }
  TLegacyWriter& Bytes(const std::vector<uint8_t>& bytes) { return Raw(bytes.data(), bytes.size()); }
  TLegacyWriter& Fill(std::size_t count, uint8_t value) {
    mBytes.insert(mBytes.end(), count, value);
    return *this;
  }
  TLegacyWriter& Append(const TLegacyWriter& other) { return Bytes(other.mBytes); }

  // UTF-8 and ANSI strings: an i32 byte count, then the bytes (ANSI: give Windows-1252 bytes).
  TLegacyWriter& Utf8String(std::string_view text) { return CountedBytes(text); }
  TLegacyWriter& AnsiString(std::string_view bytes) { return CountedBytes(bytes); }
  // A string field whose count says more (or other) than the bytes that follow.
  TLegacyWriter& StringWithCount(int32_t count, std::string_view bytes) {
    Int32(count);
    return Raw(bytes.data(), bytes.size());
  }
  // text[N]: the bytes cut to N, NUL-padded to N.
  TLegacyWriter& Text(std::size_t size, std::string_view bytes) {
    const std::size_t used = bytes.size() < size ? bytes.size() : size;
    Raw(bytes.data(), used);
    return Fill(size - used, 0);
  }
  // A chunk marker: the name and its NUL.
  TLegacyWriter& ChunkName(const char* name) { return Raw(name, std::strlen(name) + 1); }
  // A section marker: the name padded with spaces to 19 characters, then a NUL.
  TLegacyWriter& SectionName(const char* name) {
    std::string marker(name);
    marker.resize(kSectionNameSize - 1, ' ');
    marker.push_back('\0');
    return Raw(marker.data(), marker.size());
  }
  TLegacyWriter& Int32List(const std::vector<int32_t>& values) {
    Int32(static_cast<int32_t>(values.size()));
    for (const int32_t value : values) {
      Int32(value);
    }
    return *this;
  }

  // A u32 byte count in front of a block: Begin writes a placeholder and answers where it is,
  // End sets it to the bytes written since.
  std::size_t BeginSizedBlock() {
    const std::size_t at = mBytes.size();
    UInt32(0);
    return at;
  }
  void EndSizedBlock(std::size_t at) { PatchUInt32(at, static_cast<uint32_t>(mBytes.size() - at - 4)); }
  void PatchUInt32(std::size_t at, uint32_t value) { std::memcpy(mBytes.data() + at, &value, sizeof value); }

  std::size_t Size() const { return mBytes.size(); }
  const std::vector<uint8_t>& Data() const { return mBytes; }

  static constexpr std::size_t kSectionNameSize = 20;

private:
  TLegacyWriter& CountedBytes(std::string_view bytes) {
    Int32(static_cast<int32_t>(bytes.size()));
    return Raw(bytes.data(), bytes.size());
  }
  TLegacyWriter& Raw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
    return *this;
  }

  std::vector<uint8_t> mBytes;
};

// ---- the plug-in device chunk of the old song, instrument and chain files: 4 leading bytes,
// then one of four layouts.
struct TLegacyPluginProgram {
  std::string mName;
  std::vector<float> mValues;
};

inline constexpr int32_t kLegacyPausingPluginId = 0x73516964;

// "ChunkedVst02" storing programs.
inline TLegacyWriter LegacyPluginChunkVst02Programs(bool active, int32_t uniqueId, int32_t activeProgram,
                                                   const std::vector<TLegacyPluginProgram>& programs) {
  TLegacyWriter writer;
  writer.Fill(4, 0).ChunkName("ChunkedVst02").Bool(active).Int32(uniqueId).Int32(0).Bool(false).Int32(activeProgram);
  writer.Int32(static_cast<int32_t>(programs.size()));
  for (const TLegacyPluginProgram& program : programs) {
    writer.Utf8String(program.mName).Int32(static_cast<int32_t>(program.mValues.size()));
    for (const float value : program.mValues) {
      writer.Float(value);
    }
  }
  return writer;
}

// "ChunkedVst02" storing an opaque chunk of S bytes (`chunkSize` may differ from the bytes).
inline TLegacyWriter LegacyPluginChunkVst02Chunk(bool active, int32_t uniqueId, int32_t activeProgram,
                                                int32_t chunkSize, const std::vector<uint8_t>& chunk) {
  TLegacyWriter writer;
  writer.Fill(4, 0).ChunkName("ChunkedVst02").Bool(active).Int32(uniqueId).Int32(0).Bool(true).Int32(activeProgram);
  writer.Int32(chunkSize).Bytes(chunk);
  return writer;
}

// "ChunkedVst01" (with the active byte) or "ChunkedVst00" (without): V values, the active
// program, then S bytes of chunk.
inline TLegacyWriter LegacyPluginChunkVst0x(bool version01, bool active, int32_t uniqueId,
                                           const std::vector<float>& values, int32_t activeProgram,
                                           int32_t chunkSize = 0, const std::vector<uint8_t>& chunk = {}) {
  TLegacyWriter writer;
  writer.Fill(4, 0).ChunkName(version01 ? "ChunkedVst01" : "ChunkedVst00");
  if (version01) {
    writer.Bool(active);
  }
  writer.Int32(uniqueId).Int32(static_cast<int32_t>(values.size())).Int32(chunkSize);
  for (const float value : values) {
    writer.Float(value);
  }
  writer.Int32(activeProgram).Bytes(chunk);
  return writer;
}

// The oldest layout, without a marker.
inline TLegacyWriter LegacyPluginChunkUnversioned(int32_t uniqueId, const std::vector<float>& values,
                                                 int32_t activeProgram) {
  TLegacyWriter writer;
  writer.Fill(4, 0).Int32(uniqueId).Int32(static_cast<int32_t>(values.size()));
  for (const float value : values) {
    writer.Float(value);
  }
  writer.Int32(activeProgram);
  return writer;
}
