/*
 * Identifiers are packed and unpacked byte by byte, so one code matches in little-endian and
 * big-endian files alike, while the size goes through the file's own 32-bit calls.
 */
#include "formats/chunks/ChunkHeader.h"

#include "base/files/File.h"
#include "base/text/String.h"

uint32_t FourCharCode(const TString& text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t byte = i < text.Length() ? (text[i] & 0xFFu) : uint32_t(' ');
    // Lowest byte first: "fmt" gives 0x20746D66, with 'f' (0x66) at the bottom and the padding
    // blank (0x20) on top.
    code |= byte << (8 * i);
  }
  return code;
}

void ReadChunkHeader(TChunkHeader& header, TFile& file) {
  uint8_t id[4];
  file.ReadExactly(id, sizeof id);
  header.mId = uint32_t(id[0]) | (uint32_t(id[1]) << 8) | (uint32_t(id[2]) << 16) | (uint32_t(id[3]) << 24);
  file.ReadUInt32(header.mSize);
}

void WriteChunkHeader(const TChunkHeader& header, TFile& file) {
  const uint8_t id[4] = {uint8_t(header.mId), uint8_t(header.mId >> 8), uint8_t(header.mId >> 16),
                         uint8_t(header.mId >> 24)};
  file.WriteExactly(id, sizeof id);
  file.WriteInt32(static_cast<int32_t>(header.mSize));
}
