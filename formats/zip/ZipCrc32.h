#pragma once

// The CRC-32 of zip entries (the polynomial and conditioning of zlib's crc32): ZipCrc32(crc,
// data, size) continues `crc` over the bytes exactly as crc32(crc, data, size) does. Runs of
// 64 bytes and more are folded with carry-less multiplication where the processor has it,
// several times faster than zlib's tables; the rest goes through zlib.

#include <cstddef>
#include <cstdint>

uint32_t ZipCrc32(uint32_t crc, const uint8_t* data, std::size_t size);
