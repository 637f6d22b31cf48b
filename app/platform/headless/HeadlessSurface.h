#pragma once

// THeadlessSurface: the headless back end's surface, a software surface over plain memory of
// its own, locked for its whole life, in any of the software formats (32-bit BGRA unless told
// otherwise). Nothing presents it and no display change can take its memory, so it never calls
// a lost callback. The drawing tests and benchmarks draw into it directly:
//
//   TPtr<THeadlessSurface> surface = THeadlessSurface::Make(64, 32);
//   surface->FillRect({0, 0, 64, 32}, TColor(255, 0, 0), 1.0f);
//   surface->NativeAt(3, 3)   // 0xFFFF0000
//
// GUI thread only, like every surface.

#include "app/graphics/surface/PixelCopySurface.h"
#include "base/core/Ptr.h"

#include <vector>

class THeadlessSurface : public TPixelCopySurface {
public:
  THeadlessSurface(int width, int height, int bitDepth, TPixelFormatCode code);

  static TPtr<THeadlessSurface> Make(int width, int height, int bitDepth = 32,
                                     TPixelFormatCode code = kPixelFormatBgra32) {
    return TPtr<THeadlessSurface>(new THeadlessSurface(width, height, bitDepth, code));
  }

  int BitDepth() const override { return mFormat.mBitDepth; }
  void* NativeSurface() const override { return nullptr; }
  void CopyToClipboard() override {}
  bool IsOffscreenMarked() const override { return true; }
  bool MarkOffscreen() override { return true; }
  void UnmarkOffscreen() override {}
  bool Lock() override;
  void SetLostCallback(std::function<void()>) override {}
  TColor ColorFromNative(uint32_t native) const override { return ColorFromNativeInFormat(mFormat, native); }
  uint32_t NativeFromColor(const TColor& colour) const override { return NativeFromColorInFormat(mFormat, colour); }

  // The raw pixel word, read past the surface's own checks.
  uint32_t NativeAt(int x, int y) const { return PixelCopy()->GetPixel({x, y}); }

private:
  TPixelFormat mFormat;
  int mPitch = 0;
  std::vector<uint8_t> mMemory;
};
