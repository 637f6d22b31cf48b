#pragma once

// TPixelFormat: what a surface's pixel memory holds, as the pixel copies and renderers read it.
// Four layouts exist, named by their format code:
//
//   kPixelFormatRgb555   16 bits, red 10–14, green 5–9, blue 0–4 (bit 15 unused)
//   kPixelFormatRgb565   16 bits, red 11–15, green 5–10, blue 0–4
//   kPixelFormatBgr24    24 bits, bytes blue, green, red
//   kPixelFormatBgra32   32 bits, bytes blue, green, red, alpha (what X11 TrueColor screens use)
//
// A native value is the raw pixel as an unsigned integer (the three bytes of a 24-bit pixel
// low byte first). Plain functions, usable on any thread.

#include "base/values/Color.h"

#include <cstdint>

enum TPixelFormatCode : int32_t {
  kPixelFormatRgb555 = 0,
  kPixelFormatRgb565 = 1,
  kPixelFormatBgr24 = 2,
  kPixelFormatBgra32 = 3,
};

struct TPixelFormat {
  int32_t mBitDepth = 32;
  TPixelFormatCode mFormatCode = kPixelFormatBgra32;
};

// The masks and channel layout of a surface's pixel memory, the one the channel tables and the
// pixel copies read (a back end's surfaces lay it out like the screen's visual). The defaults are
// 32-bit BGRA.
struct TSurfacePixelFormatRecord {
  int32_t mBitsPerPixel = 32;
  uint32_t mAlphaMask = 0xFF000000u;
  uint32_t mRedMask = 0x00FF0000u;
  uint32_t mGreenMask = 0x0000FF00u;
  uint32_t mBlueMask = 0x000000FFu;
  int32_t mRedShift = 16;
  int32_t mGreenShift = 8;
  int32_t mBlueShift = 0;
  int32_t mRedWidth = 8;
  int32_t mGreenWidth = 8;
  int32_t mBlueWidth = 8;
  TPixelFormatCode mFormatCode = kPixelFormatBgra32;
};

// The format of a bit depth: 24 and 32 their own, 15 RGB555, any other depth RGB565.
TPixelFormat PixelFormatForBitDepth(int32_t bitDepth);

// Channels are narrowed by dropping low bits; 32-bit values get 255 as their alpha byte.
uint32_t NativeFromColorInFormat(const TPixelFormat& format, const TColor& colour);
// Narrow channels are widened by a left shift (5 bits by 3, 6 bits by 2).
TColor ColorFromNativeInFormat(const TPixelFormat& format, uint32_t native);
