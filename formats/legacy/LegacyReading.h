#pragma once

// The reading primitives that every reader of the old binary song, instrument and chain files
// shares (the files are only read: they are converted into the current model, never written).
//
// The old files are little-endian; their readers set the file's byte order to native
// (TFileByteOrderScope) and every primitive here swaps only when the flag says otherwise.
// Every read that gets fewer bytes than it needs throws TReadableException "Unexpected end of
// file!", and every count taken from a file is checked against the bytes still left before
// anything is allocated or looped over, so a damaged count can never size a buffer: the bounds
// of every reader of outside bytes (base/files/BoundedReading.h), which the bounds below are.
//
//   TFileByteOrderScope native(file, TFile::kNativeByteOrder);
//   if (ReadLegacySectionName(file) != LegacySectionName("PatternEditor V02")) { ...refuse... }
//   ReadLegacyValue(file, track.mNumberOfVisibleNoteColumns);   // i32
//   ReadLegacyValue(file, track.mPlayMode);                       // enumeration: i32, clamped
//   ReadAnsiStringValue(file, track.mName);
//   {
//     TLegacySizedBlock block(file);   // u32 byte count
//     ...read the device...
//     block.Finish();                  // seeks past the block whatever was read
//   }
//
// Strings come in three forms: UTF-8 and ANSI strings (an i32 byte count, then the bytes, no
// terminator) and text[N] fields (N bytes, the text up to the first NUL). The ANSI code page
// of the old files is Windows-1252; a text that does not convert as a whole becomes "???".

#include "base/files/BoundedReading.h"
#include "base/files/File.h"
#include "base/text/String.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- bounds
// The bytes between the position and the end.
int64_t LegacyBytesLeft(TFile& file);
// Throws "Unexpected end of file!" unless `count` items of `itemSize` bytes each fit in what is
// left (a negative count never fits). Readers call it before sizing or looping by a count.
void RequireLegacyBytes(TFile& file, int64_t count, int64_t itemSize);
[[noreturn]] void ThrowLegacyEndOfFile();

// ---- strings
TString ReadLegacyUtf8String(TFile& file);
TString ReadLegacyAnsiString(TFile& file);
// A text[N] field, decoded in the ANSI code page.
TString ReadLegacyText(TFile& file, int size);
// Bytes in the ANSI code page (Windows-1252); "???" when a non-empty text does not convert.
TString DecodeLegacyAnsiText(const uint8_t* bytes, std::size_t count);
void ReadUtf8StringValue(TFile& file, TObservableBaseType<TString>& value);
void ReadAnsiStringValue(TFile& file, TObservableBaseType<TString>& value);

// ---- single values, returned for use in expressions
uint8_t ReadLegacyByte(TFile& file);
uint16_t ReadLegacyUInt16(TFile& file);
uint32_t ReadLegacyUInt32(TFile& file);
int32_t ReadLegacyInt32(TFile& file);

// ---- stored values into observable document values (set through SetValue, so notifications
// and undo recording apply). The width follows the target: int i32, unsigned u32, float f32,
// bool and char one byte (bool: non-zero is true), short u16 with its 16 bits as they are. An
// enumeration reads an i32 and clamps it to 0..count - 1 of its value names (0 with fewer
// than two names).
void ReadLegacyValue(TFile& file, TObservableBaseType<int>& value);
void ReadLegacyValue(TFile& file, TObservableBaseType<unsigned int>& value);
void ReadLegacyValue(TFile& file, TObservableBaseType<float>& value);
void ReadLegacyValue(TFile& file, TObservableBaseType<bool>& value);
void ReadLegacyValue(TFile& file, TObservableBaseType<char>& value);
void ReadLegacyValue(TFile& file, TObservableBaseType<short>& value);
void ReadLegacyValue(TFile& file, TObservableEnumBase& value);
// The clamp of the enumeration reads.
int ClampLegacyEnumValue(int32_t stored, int nameCount);

// ---- arrays
void ReadByteArray(TFile& file, uint8_t* bytes, std::size_t count);
void ReadUInt16Array(TFile& file, uint16_t* values, std::size_t count);
void ReadUInt32Array(TFile& file, uint32_t* values, std::size_t count);
// An i32 count, then that many i32 values; the list is cleared first (also when the count
// turns out to be damaged, which throws).
void ReadInt32List(TFile& file, std::vector<int32_t>& list);

// ---- file magic
// The 9 bytes that open an old song, instrument or chain file, as the text up to the first NUL.
inline constexpr int kLegacyFileMagicSize = 9;
std::string ReadLegacyFileMagic(TFile& file);

// ---- sections
// The 20 bytes of a section marker: the name padded with spaces to 19 characters and a NUL.
inline constexpr int kLegacySectionNameSize = 20;
std::string ReadLegacySectionName(TFile& file);
// The marker a section of that name has in the file, for comparing with what was read.
std::string LegacySectionName(const char* name);

// A block behind a u32 byte count (device data, plug-in generator data): the constructor reads
// the count and notes where the block starts; Finish tells whether the reader stopped
// somewhere other than the block's end and moves there, so a block read short or long never
// shifts the rest of the file. A block that reaches past the end of the file throws there.
class TLegacySizedBlock {
public:
  explicit TLegacySizedBlock(TFile& file);
  TLegacySizedBlock(const TLegacySizedBlock&) = delete;
  TLegacySizedBlock& operator=(const TLegacySizedBlock&) = delete;

  uint32_t Size() const { return mSize; }
  int64_t End() const { return mStart + static_cast<int64_t>(mSize); }
  bool EndedElsewhere() const;
  // True when the reader had stopped elsewhere; the position is the block's end afterwards.
  bool Finish();

private:
  TFile& mFile;
  int64_t mStart = 0;
  uint32_t mSize = 0;
};
