#pragma once

// The bounds every reader of outside bytes keeps: no count taken from the bytes sizes a buffer
// or a loop before it is checked against what is really left, and a read that needs more than
// is left fails with the readable "Unexpected end of file!" instead of reading zeros or past
// the end. Two forms share that refusal: the check of a count against the rest of an open
// file, and a reader over bytes in memory (a chunk, a message, a packet) that never passes
// their end.
//
//   RequireFileBytes(file, count, 4);          // count items of 4 bytes fit in the rest
//   TBoundedByteReader reader(data, size);
//   while (!reader.AtEnd()) {
//     const uint8_t status = reader.Byte();    // throws once the bytes are used up
//     const uint32_t length = reader.BigUInt32();
//     const uint8_t* payload = reader.Take(length);
//   }
//
// A reader that refuses with texts of its own, or must not throw at all (the OSC parser, which
// also walks packets on the audio thread), reads through the Try forms instead: they answer
// null or false where the others throw, and leave the position where it was.
//
//   uint32_t size = 0;
//   const uint8_t* blob = nullptr;
//   if (!reader.TryBigUInt32(size) || !(blob = reader.TryTake(size))) {
//     return "arguments exceed message size";
//   }
//
// The old binary formats' primitives (formats/legacy/LegacyReading.h) are built on the file
// form; the MIDI file reader on both; the VST 2 preset files, the VST3 preset file and the OSC
// packets on the reader.

#include "base/files/File.h"

#include <cstddef>
#include <cstdint>

// Throws TReadableException with UnexpectedEndOfFileText().
[[noreturn]] void ThrowUnexpectedEndOfFile();

// The bytes between the file's position and its end.
int64_t FileBytesLeft(TFile& file);
// Throws "Unexpected end of file!" unless `count` items of `itemSize` bytes each fit in what is
// left of the file (a negative count or size never fits).
void RequireFileBytes(TFile& file, int64_t count, int64_t itemSize);

// Numbers at bytes the caller has checked.
inline uint32_t BigEndianUInt32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
inline uint64_t BigEndianUInt64(const uint8_t* p) {
  return (uint64_t{BigEndianUInt32(p)} << 32) | BigEndianUInt32(p + 4);
}
inline uint32_t LittleEndianUInt32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t LittleEndianUInt64(const uint8_t* p) {
  return uint64_t{LittleEndianUInt32(p)} | (uint64_t{LittleEndianUInt32(p + 4)} << 32);
}

class TBoundedByteReader {
public:
  TBoundedByteReader(const uint8_t* bytes, std::size_t count) : mBytes(bytes), mCount(count) {}

  std::size_t Position() const { return mPosition; }
  std::size_t Left() const { return mCount - mPosition; }
  bool AtEnd() const { return mPosition >= mCount; }
  // The byte at the position (past the last one at the end): for views into the bytes.
  const uint8_t* Here() const { return mBytes + mPosition; }
  // Whether `count` items of `itemSize` bytes each fit in what is left (a negative count
  // never fits; divided rather than multiplied, so that no count can overflow the check).
  bool FitsItems(int64_t count, std::size_t itemSize) const {
    return count >= 0 && (itemSize == 0 || static_cast<uint64_t>(count) <= Left() / itemSize);
  }

  // ---- reads that throw "Unexpected end of file!"
  // Throws unless `count` bytes are left.
  void Require(std::size_t count) const {
    if (count > Left()) {
      ThrowUnexpectedEndOfFile();
    }
  }
  // Throws unless FitsItems.
  void RequireItems(int64_t count, std::size_t itemSize) const {
    if (!FitsItems(count, itemSize)) {
      ThrowUnexpectedEndOfFile();
    }
  }
  uint8_t PeekByte() const {
    Require(1);
    return mBytes[mPosition];
  }
  uint8_t Byte() {
    const uint8_t byte = PeekByte();
    ++mPosition;
    return byte;
  }
  uint16_t BigUInt16() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  uint32_t BigUInt32() { return BigEndianUInt32(Take(4)); }
  int32_t BigInt32() { return static_cast<int32_t>(BigUInt32()); }
  // The next `count` bytes, which stay owned by the caller of the constructor.
  const uint8_t* Take(std::size_t count) {
    Require(count);
    return Step(count);
  }
  void Skip(std::size_t count) {
    Require(count);
    mPosition += count;
  }

  // ---- reads that answer null or false when the bytes are used up, and then stay
  [[nodiscard]] const uint8_t* TryTake(std::size_t count) { return count <= Left() ? Step(count) : nullptr; }
  [[nodiscard]] bool TryBigUInt32(uint32_t& value) { return TryNumber(4, BigEndianUInt32, value); }
  [[nodiscard]] bool TryLittleUInt32(uint32_t& value) { return TryNumber(4, LittleEndianUInt32, value); }
  [[nodiscard]] bool TryLittleUInt64(uint64_t& value) { return TryNumber(8, LittleEndianUInt64, value); }
  // Moves to `position`, counted from the first byte; false past the end.
  [[nodiscard]] bool TrySeek(uint64_t position) {
    if (position > mCount) {
      return false;
    }
    mPosition = static_cast<std::size_t>(position);
    return true;
  }
  // A text ended by NUL and padded to whole groups of 4 bytes, as OSC lays out its strings: it
  // ends with the first group, counted from the position, whose last byte is NUL, or takes one
  // group when its first byte is NUL, whatever the group's other bytes hold. Its first byte,
  // or null when no such group ends within the bytes left.
  [[nodiscard]] const uint8_t* TryTakePaddedText() {
    const std::size_t left = Left();
    const uint8_t* text = Here();
    std::size_t size = 0;
    if (left > 0 && text[0] == 0) {
      size = 4;
    } else {
      for (std::size_t last = 3; last < left; last += 4) {
        if (text[last] == 0) {
          size = last + 1;
          break;
        }
      }
    }
    return size > 0 ? TryTake(size) : nullptr;
  }

private:
  const uint8_t* Step(std::size_t count) {
    const uint8_t* at = mBytes + mPosition;
    mPosition += count;
    return at;
  }
  template <class TValue>
  bool TryNumber(std::size_t size, TValue (*decode)(const uint8_t*), TValue& value) {
    const uint8_t* p = TryTake(size);
    if (p) {
      value = decode(p);
    }
    return p != nullptr;
  }

  const uint8_t* mBytes;
  std::size_t mCount;
  std::size_t mPosition = 0;
};
