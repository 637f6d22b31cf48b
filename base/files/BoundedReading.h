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
// The old binary formats' primitives (formats/legacy/LegacyReading.h) are built on the file
// form; the MIDI file reader on both.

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

class TBoundedByteReader {
public:
  TBoundedByteReader(const uint8_t* bytes, std::size_t count) : mBytes(bytes), mCount(count) {}

  std::size_t Position() const { return mPosition; }
  std::size_t Left() const { return mCount - mPosition; }
  bool AtEnd() const { return mPosition >= mCount; }
  // Throws unless `count` bytes are left.
  void Require(std::size_t count) const {
    if (count > Left()) {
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
  uint32_t BigUInt32() {
    const uint8_t* p = Take(4);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  }
  // The next `count` bytes, which stay owned by the caller of the constructor.
  const uint8_t* Take(std::size_t count) {
    Require(count);
    const uint8_t* at = mBytes + mPosition;
    mPosition += count;
    return at;
  }
  void Skip(std::size_t count) {
    Require(count);
    mPosition += count;
  }

private:
  const uint8_t* mBytes;
  std::size_t mCount;
  std::size_t mPosition = 0;
};
