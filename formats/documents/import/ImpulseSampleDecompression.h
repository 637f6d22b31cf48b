#pragma once

// The compressed sample data of Impulse Tracker modules: blocks of a u16 byte length and that
// many bytes, each block holding at most 0x8000 8-bit or 0x4000 16-bit values as a bit stream
// of variable width (lowest bits of the lowest byte first), integrated once (IT214) or twice
// (IT215, the files whose compatible version is 0x0215). Pure functions over spans, so they
// need no file and are tested and fuzzed alone.
//
//   std::vector<int8_t> left(frames);
//   const std::size_t used = DecompressImpulseSample8(data, left, false);
//   DecompressImpulseSample8(std::span(data).subspan(used), right, false);   // stereo
//
// Nothing is read past the data or past a block: a block whose length reaches beyond the data,
// or whose values need more bits than it holds, throws "Unexpected end of file!". So every
// value costs at least one bit of the data, and n values need at least n / 8 bytes, which the
// caller checks before it makes a buffer of n. A width beyond the widest one throws
// "Error while decompressing a sample!" (8-bit) or "Error while decompressing a sample
// (illegal width)!" (16-bit).

#include <cstddef>
#include <cstdint>
#include <span>

// The values one block holds at most.
inline constexpr std::size_t kImpulseBlockValues8 = 0x8000;
inline constexpr std::size_t kImpulseBlockValues16 = 0x4000;

class TImpulseBitReader {
public:
  explicit TImpulseBitReader(std::span<const uint8_t> data) : mData(data) {}

  // The next block: its u16 length and its bytes; the bits start at its first byte.
  void ReadBlock();
  // The next `count` bits (1..32) of the block, the first one read the lowest.
  uint32_t ReadBits(int count);
  // The bytes of the data up to the end of the current block.
  std::size_t Position() const { return mBlockEnd; }

private:
  std::span<const uint8_t> mData;
  std::size_t mBlockEnd = 0;
  // The next bit, counted from the data's start.
  std::size_t mBit = 0;
};

// The output's values from the blocks at the data's start (the output is cleared first);
// returns the bytes the blocks took. Throws TReadableException.
std::size_t DecompressImpulseSample8(std::span<const uint8_t> data, std::span<int8_t> output, bool it215);
std::size_t DecompressImpulseSample16(std::span<const uint8_t> data, std::span<int16_t> output, bool it215);
