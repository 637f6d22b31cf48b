#include "app/graphics/surface/SolidBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace {

uint8_t SolidLerp(int p, int c, int a) {
  const int t = (c - p) * a + 128 - (p > c ? 1 : 0);
  return uint8_t(p + (((t >> 8) + t) >> 8));
}

uint8_t SolidPrelerp(int p, int a) { return uint8_t(p + a - SolidBlendAlpha(unsigned(p), unsigned(a))); }

void BlendOne(uint8_t* pixel, const uint8_t (&colour)[4], uint8_t alpha) {
  pixel[0] = SolidLerp(pixel[0], colour[0], alpha);
  pixel[1] = SolidLerp(pixel[1], colour[1], alpha);
  pixel[2] = SolidLerp(pixel[2], colour[2], alpha);
  pixel[3] = SolidPrelerp(pixel[3], alpha);
}

#if defined(__SSE2__)
// Two pixels in 16-bit lanes (blue, green, red, alpha each) at the lanes' alphas. The lerp
// in unsigned 16-bit arithmetic: for c ≥ p it is p + (((t >> 8) + t) >> 8) with t = (c − p) · a
// + 128; for c < p the floor divisions of the negative t turn into p − ⌈(u + ⌈u / 256⌉) / 256⌉
// with u = (p − c) · a − 127 (0 when that is negative, which leaves p). No term exceeds 65535.
__m128i BlendLanes(__m128i pixels, __m128i colour, __m128i alphas, __m128i alphaLanes) {
  const __m128i up = _mm_subs_epu16(colour, pixels);
  const __m128i down = _mm_subs_epu16(pixels, colour);
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(up, alphas), _mm_set1_epi16(128));
  const __m128i raised = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8);
  const __m128i u = _mm_subs_epu16(_mm_mullo_epi16(down, alphas), _mm_set1_epi16(127));
  const __m128i w = _mm_add_epi16(u, _mm_srli_epi16(_mm_add_epi16(u, _mm_set1_epi16(255)), 8));
  const __m128i lowered = _mm_srli_epi16(_mm_add_epi16(w, _mm_set1_epi16(255)), 8);
  const __m128i lerped = _mm_sub_epi16(_mm_add_epi16(pixels, raised), lowered);
  const __m128i m = _mm_add_epi16(_mm_mullo_epi16(pixels, alphas), _mm_set1_epi16(128));
  const __m128i product = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(m, 8), m), 8);
  const __m128i prelerped = _mm_sub_epi16(_mm_add_epi16(pixels, alphas), product);
  return _mm_or_si128(_mm_and_si128(alphaLanes, prelerped), _mm_andnot_si128(alphaLanes, lerped));
}

// Four pixels' alphas, each in its pixel's four lanes: the first two pixels', then the others'.
void SpreadAlphas(const uint8_t* alphas, __m128i& low, __m128i& high) {
  int32_t four = 0;
  std::memcpy(&four, alphas, sizeof(four));
  const __m128i bytes = _mm_cvtsi32_si128(four);
  const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
  const __m128i fourfold = _mm_unpacklo_epi16(twice, twice);
  low = _mm_unpacklo_epi8(fourfold, _mm_setzero_si128());
  high = _mm_unpackhi_epi8(fourfold, _mm_setzero_si128());
}

// A pixel's mix depends on its own bytes and alpha alone: four pixels equal to the last pixel
// mixed before, at its alpha, take its result without being mixed again (a translucent fill over
// a flat ground mixes the ground once a run). `sameAlphas(x)` tells whether the four alphas
// from x on are the last pixel's.
template <class TAlphas, class TSameAlphas>
int BlendFours(uint8_t* pixels, int count, const uint8_t (&colour)[4], const TAlphas& alphasAt,
               const TSameAlphas& sameAlphas) {
  const __m128i lanes = _mm_set_epi16(0, colour[2], colour[1], colour[0], 0, colour[2], colour[1], colour[0]);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i lastIn = zero;
  __m128i lastOut = zero;
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    uint8_t* at = pixels + std::size_t(x) * 4;
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (x > 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(four, lastIn)) == 0xFFFF && sameAlphas(x)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), lastOut);
      continue;
    }
    __m128i low;
    __m128i high;
    alphasAt(x, low, high);
    const __m128i first = BlendLanes(_mm_unpacklo_epi8(four, zero), lanes, low, alphaLanes);
    const __m128i second = BlendLanes(_mm_unpackhi_epi8(four, zero), lanes, high, alphaLanes);
    const __m128i mixed = _mm_packus_epi16(first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), mixed);
    lastIn = _mm_shuffle_epi32(four, 0xFF);
    lastOut = _mm_shuffle_epi32(mixed, 0xFF);
  }
  return x;
}

// The last one to three pixels of a run blended four at a time as well, in a copy: the edges of
// small shapes are mostly such runs, which one pixel after the other took longer than the
// rest of the shape.
template <class TBlendFour>
void BlendTail(uint8_t* pixels, int count, const TBlendFour& blendFour) {
  // Each pixel moved as a word of its own: a copy of the run's length would be a call.
  uint8_t four[16] = {};
  std::memcpy(four, pixels, 4);
  if (count > 1) {
    std::memcpy(four + 4, pixels + 4, 4);
  }
  if (count > 2) {
    std::memcpy(four + 8, pixels + 8, 4);
  }
  blendFour(four);
  std::memcpy(pixels, four, 4);
  if (count > 1) {
    std::memcpy(pixels + 4, four + 4, 4);
  }
  if (count > 2) {
    std::memcpy(pixels + 8, four + 8, 4);
  }
}
#endif

}  // namespace

void BlendSolidRgba32(uint8_t* pixels, int count, const uint8_t (&colour)[4], uint8_t alpha) {
  if (alpha == 0) {
    return;
  }
  int x = 0;
#if defined(__SSE2__)
  const __m128i alphas = _mm_set1_epi16(alpha);
  const auto same = [alphas](int, __m128i& low, __m128i& high) { low = high = alphas; };
  const auto always = [](int) { return true; };
  x = BlendFours(pixels, count, colour, same, always);
  if (x < count) {
    BlendTail(pixels + std::size_t(x) * 4, count - x,
              [&](uint8_t* four) { BlendFours(four, 4, colour, same, always); });
    return;
  }
#endif
  for (; x < count; ++x) {
    BlendOne(pixels + std::size_t(x) * 4, colour, alpha);
  }
}

void BlendSolidRgba32(uint8_t* pixels, int count, const uint8_t (&colour)[4], const uint8_t* alphas) {
  int x = 0;
#if defined(__SSE2__)
  const auto spread = [alphas](int at, __m128i& low, __m128i& high) { SpreadAlphas(alphas + at, low, high); };
  const auto sameAlphas = [alphas](int at) {
    uint32_t four = 0;
    std::memcpy(&four, alphas + at, sizeof(four));
    return four == uint32_t(alphas[at - 1]) * 0x01010101u;
  };
  x = BlendFours(pixels, count, colour, spread, sameAlphas);
  if (x < count) {
    uint8_t tailAlphas[4] = {alphas[x], 0, 0, 0};
    if (count - x > 1) {
      tailAlphas[1] = alphas[x + 1];
    }
    if (count - x > 2) {
      tailAlphas[2] = alphas[x + 2];
    }
    BlendTail(pixels + std::size_t(x) * 4, count - x, [&](uint8_t* four) {
      BlendFours(
          four, 4, colour, [&](int, __m128i& low, __m128i& high) { SpreadAlphas(tailAlphas, low, high); },
          [](int) { return false; });
    });
    return;
  }
#endif
  for (; x < count; ++x) {
    BlendOne(pixels + std::size_t(x) * 4, colour, alphas[x]);
  }
}
