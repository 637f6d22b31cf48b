#pragma once

// TPixelCopyGraphPort: the part of the graph port that works on surfaces in software. It turns
// image files ("*.bmp", "*.png", "*.jpg", "*.jpeg", "*.tif", "*.tiff", any letter case) into
// locked surfaces in the screen's pixel format, keeps small images (under 1000 pixels) already
// converted so that loading them again is a row copy, drops them when the UI scale or the
// display changes (and makes every skin bitmap load again, Bitmap.h), and follows the system
// DPI for the automatic UI scale. Everything that touches the display is its subclass's
// (GraphPortImpl.h).
//
// The cache is keyed by the path as the file system compares it (case-sensitively): "ICON.png"
// after "icon.png" is another file. It remembers whether the cached pixels were decoded with
// their alpha ignored; a later load that wants the alpha decodes the file again.
//
// Image files are outside input: every failure throws TReadableException with a readable text,
// leaves the cache unchanged and releases the surface made for the image:
//
//   "Failed to load bitmap '%s' (unsupported file format)."
//   "Failed to load bitmap '%s' (file failed to open or maybe no longer exists)."
//   "Failed to load bitmap '%s' (only 32bit RGBA images or any other format without alpha mask are supported)."
//   "Failed to load bitmap '%s' (the image is too large: more than 16384 pixels a side or 67108864 pixels)."
//
// The last is checked on the image's header before its pixels are decoded, so that a small
// file claiming a huge size is refused instead of asking for gigabytes.
//
// GUI thread only.

#include "app/graphics/port/GraphPort.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TPixelCopyGraphPort : public TGraphPort {
public:
  // Images with fewer pixels are cached.
  static constexpr int kCachedImagePixelLimit = 1000;
  // No side of an imported image may be longer, nor may it have more pixels (8192 x 8192).
  static constexpr int kImageSideLimit = 16384;
  static constexpr int64_t kImagePixelLimit = int64_t(1) << 26;

  TPixelCopyGraphPort();
  ~TPixelCopyGraphPort() override;

  void OnDisplayChanged() override;
  void FlushImageCaches() override;
  TPtr<TSurface> LoadImageSurface(const TString& path, int flag, TLostCallback lostCallback,
                                  bool ignoreAlpha) override;

  // The same checks on an image held in memory; the name gives the format and the texts. Not
  // cached.
  TPtr<TSurface> LoadImageSurfaceFromMemory(const uint8_t* bytes, size_t byteCount, const TString& name,
                                            bool ignoreAlpha);

  // Tests: how many images the cache holds, and how often the caches were flushed.
  size_t CachedImageCount() const { return mImageCache.size(); }
  int FlushCount() const { return mFlushCount; }
  // Tests: how many files were decoded (cache hits decode nothing).
  int DecodeCount() const { return mDecodeCount; }

private:
  struct TCachedImage {
    std::vector<uint8_t> mPixels;
    int mPitch = 0;
    TPointT<int> mSize;
    // Empty when the image had no alpha mask.
    std::vector<uint8_t> mAlpha;
    // Decoded with its alpha ignored: the mask was never made.
    bool mAlphaIgnored = false;
  };

  // Takes the decoded image (a FreeImage bitmap) and frees it in every case.
  TPtr<TSurface> SurfaceFromBitmap(void* bitmap, const TString& path, int flag, TLostCallback lostCallback,
                                   bool ignoreAlpha);
  TPtr<TSurface> SurfaceFromCache(const TCachedImage& image, const TString& path, int flag,
                                  TLostCallback lostCallback, bool ignoreAlpha);

  std::unordered_map<std::string, TCachedImage> mImageCache;
  int mFlushCount = 0;
  int mDecodeCount = 0;
};
