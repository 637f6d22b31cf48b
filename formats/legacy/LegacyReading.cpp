/*
 * Reads the primitive values of the old binary formats from a TFile: strings, numbers, observable
 * values, arrays, section names and sized blocks. The functions share no state except the file's
 * position, so callers must ask for values in the order in which they are stored. Counted strings
 * and lists check their stored count against the bytes left before a buffer is sized by it. Text
 * ends up in a TString by one of two ways, directly as UTF-8 or through the Windows-1252
 * conversion.
 */
#include "formats/legacy/LegacyReading.h"

#include "base/text/StringEncoding.h"

#include <algorithm>
#include <cstring>

namespace {

// Each Windows-1252 character is at most three bytes of UTF-8.
constexpr std::size_t kLegacyAnsiUtf8Expansion = 3;
constexpr char kLegacySectionPadding = ' ';

// The i32 byte count of a string, checked against what is left.
int32_t ReadLegacyStringCount(TFile& file) {
  int32_t count = 0;
  file.ReadInt32(count);
  RequireLegacyBytes(file, count, 1);
  return count;
}

std::vector<uint8_t> ReadLegacyStringBytes(TFile& file) {
  const int32_t count = ReadLegacyStringCount(file);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
  if (count > 0) {
    file.ReadExactly(bytes.data(), bytes.size());
  }
  return bytes;
}

// One value in the file's byte order.
template <class T>
T ReadLegacyNumber(TFile& file, void (TFile::*read)(T&)) {
  T value = 0;
  (file.*read)(value);
  return value;
}

}  // namespace

int64_t LegacyBytesLeft(TFile& file) { return FileBytesLeft(file); }

void ThrowLegacyEndOfFile() { ThrowUnexpectedEndOfFile(); }

void RequireLegacyBytes(TFile& file, int64_t count, int64_t itemSize) { RequireFileBytes(file, count, itemSize); }

// ---- strings

TString DecodeLegacyAnsiText(const uint8_t* bytes, std::size_t count) {
  // An empty vector's data() may be null, so empty text never reaches the converter.
  if (count == 0) {
    return TString();
  }
  const TScopedCharsetConverter converter(TString(u"CP1252"), TString(u"UTF-8"));
  // Sized for the worst case, so the output cannot run out of room: the euro sign, one byte 0x80,
  // becomes the three bytes E2 82 AC.
  std::vector<char> utf8(count * kLegacyAnsiUtf8Expansion + 1);
  const char* input = reinterpret_cast<const char*>(bytes);
  std::size_t inputLeft = count;
  char* output = utf8.data();
  std::size_t outputLeft = utf8.size();
  // Text that converts only in part is replaced as a whole; the half-filled buffer is not used.
  if (ConvertCharset(converter.Handle(), &input, &inputLeft, &output, &outputLeft) !=
      ECharsetConversionResult::kComplete) {
    return TString(u"???");
  }
  TString text;
  text.AssignBytes(utf8.data(), static_cast<int>(output - utf8.data()), TString::kEncodingUtf8);
  return text;
}

TString ReadLegacyUtf8String(TFile& file) {
  const std::vector<uint8_t> bytes = ReadLegacyStringBytes(file);
  TString text;
  text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), TString::kEncodingUtf8);
  return text;
}

TString ReadLegacyAnsiString(TFile& file) {
  const std::vector<uint8_t> bytes = ReadLegacyStringBytes(file);
  return DecodeLegacyAnsiText(bytes.data(), bytes.size());
}

TString ReadLegacyText(TFile& file, int size) {
  RequireLegacyBytes(file, size, 1);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) {
    file.ReadExactly(bytes.data(), bytes.size());
  }
  // The field takes up its full size in the file, but its text stops at the first NUL. With size
  // 8, "Kick", a NUL and three leftover bytes give "Kick" while the position moves by 8. Without a
  // NUL the whole field is text.
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return DecodeLegacyAnsiText(bytes.data(), static_cast<std::size_t>(end - bytes.begin()));
}

void ReadUtf8StringValue(TFile& file, TObservableBaseType<TString>& value) { value.SetValue(ReadLegacyUtf8String(file)); }

void ReadAnsiStringValue(TFile& file, TObservableBaseType<TString>& value) { value.SetValue(ReadLegacyAnsiString(file)); }

// ---- stored values

void ReadLegacyValue(TFile& file, TObservableBaseType<int>& value) {
  int32_t stored = 0;
  file.ReadInt32(stored);
  value.SetValue(stored);
}

void ReadLegacyValue(TFile& file, TObservableBaseType<unsigned int>& value) {
  uint32_t stored = 0;
  file.ReadUInt32(stored);
  value.SetValue(stored);
}

void ReadLegacyValue(TFile& file, TObservableBaseType<float>& value) {
  float stored = 0.0f;
  file.ReadFloat(stored);
  value.SetValue(stored);
}

void ReadLegacyValue(TFile& file, TObservableBaseType<bool>& value) {
  uint8_t stored = 0;
  file.ReadByte(stored);
  value.SetValue(stored != 0);
}

void ReadLegacyValue(TFile& file, TObservableBaseType<char>& value) {
  uint8_t stored = 0;
  file.ReadByte(stored);
  value.SetValue(static_cast<char>(stored));
}

void ReadLegacyValue(TFile& file, TObservableBaseType<short>& value) {
  uint16_t stored = 0;
  file.ReadUInt16(stored);
  // The 16 bits are kept and read as signed: a stored 65535 becomes -1.
  value.SetValue(static_cast<short>(stored));
}

int ClampLegacyEnumValue(int32_t stored, int nameCount) {
  // With no names the upper bound would be -1, below the lower one, which std::clamp does not
  // allow. With four names, a stored 7 becomes 3 and -1 becomes 0.
  if (nameCount < 2) {
    return 0;
  }
  return std::clamp(stored, 0, nameCount - 1);
}

void ReadLegacyValue(TFile& file, TObservableEnumBase& value) {
  int32_t stored = 0;
  file.ReadInt32(stored);
  value.SetValue(ClampLegacyEnumValue(stored, static_cast<int>(value.ValueNames().size())));
}

// ---- single values

uint8_t ReadLegacyByte(TFile& file) { return ReadLegacyNumber(file, &TFile::ReadByte); }
uint16_t ReadLegacyUInt16(TFile& file) { return ReadLegacyNumber(file, &TFile::ReadUInt16); }
uint32_t ReadLegacyUInt32(TFile& file) { return ReadLegacyNumber(file, &TFile::ReadUInt32); }
int32_t ReadLegacyInt32(TFile& file) { return ReadLegacyNumber(file, &TFile::ReadInt32); }

// ---- arrays

void ReadByteArray(TFile& file, uint8_t* bytes, std::size_t count) {
  if (count > 0) {
    file.ReadExactly(bytes, count);
  }
}

void ReadUInt16Array(TFile& file, uint16_t* values, std::size_t count) {
  file.ReadInt16Array(reinterpret_cast<int16_t*>(values), count);
}

void ReadUInt32Array(TFile& file, uint32_t* values, std::size_t count) {
  file.ReadInt32Array(reinterpret_cast<int32_t*>(values), count);
}

void ReadInt32List(TFile& file, std::vector<int32_t>& list) {
  list.clear();
  int32_t count = 0;
  file.ReadInt32(count);
  // The count is in items, not bytes: a count of 3 needs 12 bytes left.
  RequireLegacyBytes(file, count, static_cast<int64_t>(sizeof(int32_t)));
  list.resize(static_cast<std::size_t>(count));
  file.ReadInt32Array(list.data(), list.size());
}

// ---- sections

std::string ReadLegacyFileMagic(TFile& file) {
  char magic[kLegacyFileMagicSize] = {};
  file.ReadExactly(magic, sizeof magic);
  // A magic that fills the whole field has no NUL, so the length is bounded by the field size.
  return std::string(magic, strnlen(magic, sizeof magic));
}

std::string ReadLegacySectionName(TFile& file) {
  std::string name(kLegacySectionNameSize, '\0');
  file.ReadExactly(name.data(), name.size());
  // Padding and the last byte are kept, so the result compares equal to what LegacySectionName
  // builds for the same name.
  return name;
}

std::string LegacySectionName(const char* name) {
  // Longer names are cut to leave room for the NUL, shorter ones are padded with spaces.
  std::string marker(name, std::min<std::size_t>(std::strlen(name), kLegacySectionNameSize - 1));
  marker.resize(kLegacySectionNameSize - 1, kLegacySectionPadding);
  marker.push_back('\0');
  return marker;
}

TLegacySizedBlock::TLegacySizedBlock(TFile& file) : mFile(file) {
  file.ReadUInt32(mSize);
  // Taken after the size field, so the start is the first byte of the block's data.
  mStart = file.Position();
}

bool TLegacySizedBlock::EndedElsewhere() const { return mFile.Position() != End(); }

bool TLegacySizedBlock::Finish() {
  // Must be taken before the seek, after which the position would match the end and the answer
  // would be lost.
  const bool elsewhere = EndedElsewhere();
  if (End() > static_cast<int64_t>(mFile.Size())) {
    ThrowLegacyEndOfFile();
  }
  if (elsewhere) {
    mFile.Seek(End());
  }
  return elsewhere;
}
