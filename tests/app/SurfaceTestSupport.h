#pragma once

// A software surface over plain memory, locked for its whole life, for the drawing tests.

#include "app/graphics/surface/PixelCopySurface.h"
#include "base/core/Ptr.h"

#include <vector>

class TMemoryTestSurface : public TPixelCopySurface {
public:
  TMemoryTestSurface(int width, int height, int bitDepth, TPixelFormatCode code)
      : TPixelCopySurface({width, height}), mFormat{bitDepth, code},
        mPitch(((width * ((bitDepth + 7) / 8)) + 3) & ~3), mMemory(size_t(mPitch) * size_t(height) + 1) {
    Lock();
  }

  static TPtr<TMemoryTestSurface> Make(int width, int height, int bitDepth = 32,
                                       TPixelFormatCode code = kPixelFormatBgra32) {
    return TPtr<TMemoryTestSurface>(new TMemoryTestSurface(width, height, bitDepth, code));
  }

  int BitDepth() const override { return mFormat.mBitDepth; }
  void* NativeSurface() const override { return nullptr; }
  void CopyToClipboard() override {}
  bool IsOffscreenMarked() const override { return true; }
  bool MarkOffscreen() override { return true; }
  void UnmarkOffscreen() override {}
  bool Lock() override {
    SetLockedPixels(mMemory.data(), mPitch, mFormat);
    mLocked = true;
    return true;
  }
  bool IsLocked() const override { return mLocked; }
  int32_t Unlock() override {
    ClearLockedPixels();
    mLocked = false;
    return 0;
  }
  void SetLostCallback(std::function<void()>) override {}
  TColor ColorFromNative(uint32_t native) const override { return ColorFromNativeInFormat(mFormat, native); }
  uint32_t NativeFromColor(const TColor& colour) const override { return NativeFromColorInFormat(mFormat, colour); }

  // The raw pixel word, read past the surface's own checks.
  uint32_t NativeAt(int x, int y) const { return PixelCopy()->GetPixel({x, y}); }

private:
  TPixelFormat mFormat;
  int mPitch = 0;
  std::vector<uint8_t> mMemory;
  bool mLocked = false;
};
