/*
 * Reads the fields of old device chunks by walking one layout three times: to fetch the values, to
 * switch the device on or off, and to set the parameters. String fields in memory are checked
 * against the bytes left before any of their text is decoded.
 */
#include "model/devices/LegacyChunkFields.h"

#include "formats/legacy/LegacyReading.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"

#include <array>
#include <cassert>

namespace {

// A count the bytes left can hold; else the end of the file.
void CheckLegacyStringCount(int32_t count, int64_t bytesLeft) {
  if (count < 0 || static_cast<int64_t>(count) > bytesLeft) {
    ThrowLegacyEndOfFile();
  }
}

TString DecodeLegacyString(const char* bytes, int32_t count) {
  TString text;
  text.AssignBytes(bytes, count, TString::kEncodingUtf8);
  return text;
}

}  // namespace

void ReadLegacyChunkFields(TFile& file, TFilterDevice& device,
                           std::initializer_list<TLegacyChunkField> layout) {
  // The layout must fit these 16 slots; in all three passes values[at] belongs to the field at the
  // same place in the layout.
  std::array<float, 16> values{};
  assert(layout.size() <= values.size());
  std::size_t at = 0;
  for (const TLegacyChunkField& field : layout) {
    switch (field.kind) {
      case TLegacyChunkField::kByte:
        values[at] = static_cast<float>(ReadLegacyChunkByte(file));
        break;
      case TLegacyChunkField::kSignedByte:
        // The byte is taken as signed before it is widened: 0xFF becomes -1, not 255.
        values[at] = static_cast<float>(static_cast<int8_t>(ReadLegacyChunkByte(file)));
        break;
      case TLegacyChunkField::kInt32:
        values[at] = static_cast<float>(ReadLegacyChunkInt32(file));
        break;
      case TLegacyChunkField::kFloat:
        values[at] = ReadLegacyChunkFloat(file);
        break;
    }
    ++at;
  }
  at = 0;
  for (const TLegacyChunkField& field : layout) {
    if (field.isActive) {
      device.SetActiveAudioValue(values[at] != 0.0f);
    }
    ++at;
  }
  at = 0;
  for (const TLegacyChunkField& field : layout) {
    // Fields without a parameter are passed over but still advance the index, which keeps the
    // later values matched to their fields.
    if (field.parameter) {
      field.parameter->AudioValue().SetValue(values[at]);
    }
    ++at;
  }
}

TString ReadLegacyChunkString(TFile& file) { return ReadLegacyUtf8String(file); }

TString ReadLegacyChunkString(const uint8_t* bytes, std::size_t size, std::size_t& position, bool reversed) {
  // The first test must come first: size - position is unsigned and would wrap to a huge number if
  // position lay beyond the end.
  if (position > size || size - position < 4) {
    ThrowLegacyEndOfFile();
  }
  uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) {
    // A count of 5 is stored as 05 00 00 00 and read with shifts 0, 8, 16, 24; reversed it is 00
    // 00 00 05, read with shifts 24, 16, 8, 0.
    const int shift = reversed ? 8 * (3 - i) : 8 * i;
    raw |= static_cast<uint32_t>(bytes[position + static_cast<std::size_t>(i)]) << shift;
  }
  position += 4;
  // A raw count with its top bit set turns negative here, and the check below refuses it.
  const auto count = static_cast<int32_t>(raw);
  CheckLegacyStringCount(count, static_cast<int64_t>(size - position));
  const TString text = DecodeLegacyString(reinterpret_cast<const char*>(bytes + position), count);
  position += static_cast<std::size_t>(count);
  return text;
}
