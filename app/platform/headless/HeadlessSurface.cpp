/*
 * Sizes the surface's own pixel memory and hands it to the software surface, locked from
 * construction.
 */
#include "app/platform/headless/HeadlessSurface.h"

// Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes, pitch 12.
THeadlessSurface::THeadlessSurface(int width, int height, int bitDepth, TPixelFormatCode code)
    : TPixelCopySurface({width, height}),
      mFormat{bitDepth, code},
      mPitch(((width * ((bitDepth + 7) / 8)) + 3) & ~3),
      mMemory(size_t(mPitch) * size_t(height) + 1) {
  Lock();
}

bool THeadlessSurface::Lock() {
  SetLockedPixels(mMemory.data(), mPitch, mFormat);
  return true;
}
