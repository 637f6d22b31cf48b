/*
 * Writes a record as bytes and reads it back, with kLegacyValuesLoader handing both halves to
 * whoever runs loader cases. LegacyValuesRecordBytes and ReadLegacyValuesRecord must list the same
 * fields in the same order and widths, since the plain values carry no tags, so a change to one
 * needs the matching change in the other.
 */
#pragma once

// The loader case of the reading primitives: one record of every field kind, as a reader of
// the old files would read it into document values, with an optional chunk marker choosing
// between two layouts and a sized block read short on purpose.

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyWriter.h"

#include <vector>

enum ELegacyTestShape : int { kLegacyShapeSine, kLegacyShapeSquare, kLegacyShapeSaw, kLegacyShapeRamp, kLegacyShapeNoise };

template <>
struct TEnumValueNames<ELegacyTestShape> {
  // One name for each enumerator, in the enum's order; stored numbers are held to 0 to 4
  // accordingly.
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Sine", "Square", "Saw", "Ramp", "Noise"};
    return kNames;
  }
};

// Where the record's fields go.
struct TLegacyValuesRecord {
  TObservableBaseType<int> mInt{0};
  TObservableBaseType<unsigned int> mUnsigned{0};
  TObservableBaseType<float> mFloat{0.0f};
  TObservableBaseType<bool> mBool{false};
  TObservableBaseType<char> mChar{0};
  TObservableBaseType<short> mShort{0};
  TObservableEnum<ELegacyTestShape> mShape;
  TObservableBaseType<TString> mUtf8Name;
  TObservableBaseType<TString> mAnsiName;
  TString mText;
  std::vector<int32_t> mList;
  std::vector<int32_t> mBlockList;
  bool mBlockEndedElsewhere = false;
};

// "Values01": the int list first; without the marker the record starts with the int.
inline void ReadLegacyValuesRecord(TFile& file, TLegacyValuesRecord& record) {
  // An unmarked record starts with the int -7, whose first byte is not 'V', so the marker does not
  // match and the file stays put for the int.
  if (ReadChunkName(TString(u"Values01"), file)) {
    ReadInt32List(file, record.mList);
  }
  ReadLegacyValue(file, record.mInt);
  ReadLegacyValue(file, record.mUnsigned);
  ReadLegacyValue(file, record.mFloat);
  ReadLegacyValue(file, record.mBool);
  ReadLegacyValue(file, record.mChar);
  ReadLegacyValue(file, record.mShort);
  ReadLegacyValue(file, record.mShape);
  ReadUtf8StringValue(file, record.mUtf8Name);
  ReadAnsiStringValue(file, record.mAnsiName);
  record.mText = ReadLegacyText(file, 16);
  // These three arrays are read into locals and dropped; they only carry the file over 3, 4 and 8
  // bytes to the section name.
  uint8_t bytes[3];
  ReadByteArray(file, bytes, 3);
  uint16_t shorts[2];
  ReadUInt16Array(file, shorts, 2);
  uint32_t words[2];
  ReadUInt32Array(file, words, 2);
  if (ReadLegacySectionName(file) != LegacySectionName("Values V01")) {
    throw TReadableException(TString(u"Not a values section."));
  }
  // Must be made before the list is read, because the block's count comes first in the file.
  // Finish then reports whether the list stopped short of the block's end and leaves the file
  // there, ready for the last int.
  TLegacySizedBlock block(file);
  ReadInt32List(file, record.mBlockList);
  record.mBlockEndedElsewhere = block.Finish();
  int32_t last = 0;
  file.ReadInt32(last);
}

// Some values are meant to be altered by reading: byte 2 becomes true, shape 7 becomes Noise (4),
// and "Bass\0junk" is cut to "Bass". The padding must not be negative, as the cast would turn it
// into a huge size.
inline TLegacyWriter LegacyValuesRecordBytes(bool marked, int32_t blockPadding) {
  TLegacyWriter writer;
  if (marked) {
    writer.ChunkName("Values01").Int32List({3, -4, 5});
  }
  writer.Int32(-7).UInt32(0xFFFFFFF0u).Float(0.75f).Byte(2).Byte(0x41).UInt16(0xFFFF).Int32(7);
  writer.Utf8String("Gr\xC3\xBC\xC3\x9F").AnsiString("Caf\xE9").Text(16, std::string_view("Bass\0junk", 9));
  writer.Fill(3, 9).UInt16(1).UInt16(2).UInt32(3).UInt32(4).SectionName("Values V01");
  const std::size_t block = writer.BeginSizedBlock();
  writer.Int32List({11, 12}).Fill(static_cast<std::size_t>(blockPadding), 0xEE);
  writer.EndSizedBlock(block);
  return writer.Int32(99);
}

// The run hooks stay null and the stride and flips keep their defaults, as a fresh record for each
// load costs little.
inline const TLegacyLoaderCase kLegacyValuesLoader{
    "LegacyValues",
    [] {
      return std::vector<TLegacySeed>{{"marked.bin", LegacyValuesRecordBytes(true, 0).Data()},
                                      {"unmarked.bin", LegacyValuesRecordBytes(false, 0).Data()},
                                      {"padded-block.bin", LegacyValuesRecordBytes(true, 5).Data()}};
    },
    [](TFile& file) {
      TLegacyValuesRecord record;
      ReadLegacyValuesRecord(file, record);
    }};
