#pragma once

// The blend of one colour into a run of 32-bit pixels whose fourth byte is the alpha, as AGG's
// RGBA blender (agg::blender_rgba over agg::rgba8) mixes each pixel: a colour byte c with the
// pixel's p at alpha a gives lerp(p, c, a), the pixel's alpha p gives prelerp(p, a, a):
//
//   lerp(p, c, a):    t = (c − p) · a + 128 − (p > c),  p + (((t >> 8) + t) >> 8)
//   prelerp(p, a, a): p + a − multiply(p, a),  multiply(p, a) = ((t >> 8) + t) >> 8, t = p · a + 128
//
// The same bytes as the blender's one pixel after the other, several pixels at a time; an
// alpha of 0 leaves the pixel as it is, as the blender's mix does.

#include <cstdint>

// The colour's first three bytes in the pixels' byte order (the fourth is not read). Every
// pixel at the alpha.
void BlendSolidRgba32(uint8_t* pixels, int count, const uint8_t (&colour)[4], uint8_t alpha);
// Pixel i at alphas[i].
void BlendSolidRgba32(uint8_t* pixels, int count, const uint8_t (&colour)[4], const uint8_t* alphas);

// The blender's alpha of a colour's alpha over a coverage: multiply(alpha, cover).
inline uint8_t SolidBlendAlpha(unsigned alpha, unsigned cover) {
  const unsigned t = alpha * cover + 128u;
  return uint8_t(((t >> 8) + t) >> 8);
}
