#include "formats/zip/ZipCrc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMBO_ZIP_CRC32_FOLDING 1
#endif

namespace {

#ifdef LUMBO_ZIP_CRC32_FOLDING

// The folding constants of the bit-reflected polynomial 0x04C11DB7 (powers of x modulo it):
// for four lanes of 128 bits, for one lane, and for the step from 128 to 64 bits; then the
// polynomial itself and its Barrett constant.
alignas(16) constexpr uint64_t kZipCrcFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr uint64_t kZipCrcFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr uint64_t kZipCrcFold64[2] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr uint64_t kZipCrcBarrett[2] = {0x01db710641, 0x01f7011641};

__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i ZipCrc32Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The 128 bits carried `constants` bits on, added to the next 128.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i ZipCrc32Fold(__m128i value, __m128i constants,
                                                                                  __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The unconditioned CRC register after `size` bytes (a multiple of 16, at least 64) from the
// register `crc`.
__attribute__((target("pclmul,sse4.1"))) uint32_t ZipCrc32Folded(uint32_t crc, const uint8_t* data,
                                                                   std::size_t size) {
  __m128i x1 = _mm_xor_si128(ZipCrc32Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = ZipCrc32Load(data + 16);
  __m128i x3 = ZipCrc32Load(data + 32);
  __m128i x4 = ZipCrc32Load(data + 48);
  data += 64;
  size -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kZipCrcFold4));
  for (; size >= 64; data += 64, size -= 64) {
    x1 = ZipCrc32Fold(x1, k, ZipCrc32Load(data));
    x2 = ZipCrc32Fold(x2, k, ZipCrc32Load(data + 16));
    x3 = ZipCrc32Fold(x3, k, ZipCrc32Load(data + 32));
    x4 = ZipCrc32Fold(x4, k, ZipCrc32Load(data + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kZipCrcFold1));
  x1 = ZipCrc32Fold(x1, k, x2);
  x1 = ZipCrc32Fold(x1, k, x3);
  x1 = ZipCrc32Fold(x1, k, x4);
  for (; size >= 16; data += 16, size -= 16) {
    x1 = ZipCrc32Fold(x1, k, ZipCrc32Load(data));
  }
  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x2b = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2b);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kZipCrcFold64));
  x2b = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2b);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kZipCrcBarrett));
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool ZipCrc32CanFold() {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return can;
}

#endif

}  // namespace

uint32_t ZipCrc32(uint32_t crc, const uint8_t* data, std::size_t size) {
#ifdef LUMBO_ZIP_CRC32_FOLDING
  if (size >= 64 && ZipCrc32CanFold()) {
    const std::size_t folded = size & ~std::size_t(15);
    crc = ~ZipCrc32Folded(~crc, data, folded);
    data += folded;
    size -= folded;
  }
#endif
  // zlib takes lengths of its own type: long runs go in pieces.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, data, piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

#undef LUMBO_ZIP_CRC32_FOLDING
