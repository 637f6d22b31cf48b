/*
 * Turns a list of plug-in programs into one flat byte block and back. The encoder writes every
 * field low byte first through shifts, so the result does not depend on the machine's byte order.
 * The decoder picks the order from the first four bytes and then takes all fields in sequence from
 * a reader that holds the position. Sizes found in the block are compared with the bytes left
 * before memory is made for them, and damage is reported in the result rather than thrown.
 */
#include "model/devices/AudioPluginParameterBag.h"

#include <cstring>

namespace {

void AppendBagInt(std::vector<uint8_t>& bytes, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(bits >> shift));
  }
}

// The bit pattern is copied, not the number converted: 1.0f is 0x3F800000 and is stored as 00 00
// 80 3F.
void AppendBagFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  AppendBagInt(bytes, static_cast<int32_t>(bits));
}

// Reads little-endian fields, swapped when the bag came from the other byte order, and never
// past the end.
class TBagReader {
public:
  // Only a reference is kept, so the bytes must outlive the reader.
  TBagReader(const std::vector<uint8_t>& bytes, bool swapped) : mBytes(bytes), mSwapped(swapped) {}
  std::size_t Left() const { return mBytes.size() - mPosition; }
  bool ReadInt(int32_t& value) {
    uint32_t bits = 0;
    if (!ReadBits(bits, 4)) {
      return false;
    }
    value = static_cast<int32_t>(bits);
    return true;
  }
  bool ReadUnit(char16_t& unit) {
    uint32_t bits = 0;
    if (!ReadBits(bits, 2)) {
      return false;
    }
    unit = static_cast<char16_t>(bits);
    return true;
  }
  bool ReadFloat(float& value) {
    uint32_t bits = 0;
    if (!ReadBits(bits, 4)) {
      return false;
    }
    std::memcpy(&value, &bits, sizeof value);
    return true;
  }

private:
  // A field that does not fit leaves the position where it was. Swapped, the first of four bytes
  // is shifted by 24 instead of 0, so 00 00 00 01 reads as 1.
  bool ReadBits(uint32_t& bits, int size) {
    if (Left() < static_cast<std::size_t>(size)) {
      return false;
    }
    bits = 0;
    for (int i = 0; i < size; ++i) {
      const int shift = mSwapped ? 8 * (size - 1 - i) : 8 * i;
      bits |= static_cast<uint32_t>(mBytes[mPosition + static_cast<std::size_t>(i)]) << shift;
    }
    mPosition += static_cast<std::size_t>(size);
    return true;
  }

  const std::vector<uint8_t>& mBytes;
  bool mSwapped;
  std::size_t mPosition = 0;
};

}  // namespace

std::vector<uint8_t> EncodeAudioPluginParameterBag(const std::vector<TAudioPluginProgramState>& programs) {
  std::vector<uint8_t> bytes;
  const int32_t parameters = programs.empty() ? 0 : static_cast<int32_t>(programs.front().mValues.size());
  AppendBagInt(bytes, 1);
  AppendBagInt(bytes, static_cast<int32_t>(programs.size()));
  AppendBagInt(bytes, parameters);
  for (const TAudioPluginProgramState& program : programs) {
    const int length = program.mName.Length();
    AppendBagInt(bytes, length);
    for (int i = 0; i < length; ++i) {
      const char16_t unit = program.mName.Chars()[i];
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    for (int32_t j = 0; j < parameters; ++j) {
      // If the first program has 3 values, one with 2 is filled up with 0.0f and one with 5 loses
      // its last two, which keeps the records in step with the header.
      AppendBagFloat(bytes, j < static_cast<int32_t>(program.mValues.size()) ? program.mValues[static_cast<std::size_t>(j)]
                                                                              : 0.0f);
    }
  }
  return bytes;
}

TAudioPluginParameterBagReading DecodeAudioPluginParameterBag(const std::vector<uint8_t>& bytes) {
  TAudioPluginParameterBagReading reading;
  // An empty bag means no programs and does not count as truncated.
  if (bytes.empty()) {
    return reading;
  }
  // The marker decides the byte order: 1 as stored, or 1 once swapped.
  bool swapped = false;
  if (bytes.size() >= 4) {
    const uint32_t stored = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    swapped = stored != 0 && __builtin_bswap32(stored) == 1;
  }
  TBagReader reader(bytes, swapped);
  int32_t marker = 0;
  int32_t programs = 0;
  int32_t parameters = 0;
  if (!reader.ReadInt(marker) || !reader.ReadInt(programs) || !reader.ReadInt(parameters) || programs < 0 ||
      parameters < 0) {
    reading.mTruncated = true;
    return reading;
  }
  // Every record takes at least 4 + 4 N bytes: a count beyond that cannot be there.
  const std::size_t leastRecord = 4 + 4 * static_cast<std::size_t>(parameters);
  // With N = 2 a record takes at least 12 bytes, so 30 bytes left hold two at most and P = 3 sets
  // the flag. The loop still runs to keep the complete records.
  if (static_cast<std::size_t>(parameters) > reader.Left() / 4 ||
      static_cast<std::size_t>(programs) > reader.Left() / leastRecord) {
    reading.mTruncated = true;
  }
  for (int32_t k = 0; k < programs; ++k) {
    int32_t length = 0;
    // Dividing the bytes left avoids an overflow from multiplying the length. Length 5 with 9
    // bytes left is refused, as 9 / 2 is 4.
    if (!reader.ReadInt(length) || length < 0 || static_cast<std::size_t>(length) > reader.Left() / 2) {
      reading.mTruncated = true;
      break;
    }
    std::u16string name(static_cast<std::size_t>(length), u'\0');
    for (int32_t i = 0; i < length; ++i) {
      reader.ReadUnit(name[static_cast<std::size_t>(i)]);
    }
    // The name has used up bytes since the header check, so the values are checked again; a
    // program without all its values is dropped, name included.
    if (static_cast<std::size_t>(parameters) > reader.Left() / 4) {
      reading.mTruncated = true;
      break;
    }
    TAudioPluginProgramState program;
    program.mName = TString(name.data(), length);
    program.mValues.resize(static_cast<std::size_t>(parameters));
    for (int32_t j = 0; j < parameters; ++j) {
      reader.ReadFloat(program.mValues[static_cast<std::size_t>(j)]);
    }
    reading.mPrograms.push_back(std::move(program));
  }
  return reading;
}
