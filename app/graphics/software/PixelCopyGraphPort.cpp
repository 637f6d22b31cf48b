/*
 * Loads image files or in-memory images through FreeImage into offscreen surfaces, with the alpha
 * split off into a separate mask. A file is looked up in the cache first; otherwise its header is
 * checked for size, the pixels are decoded, SurfaceFromBitmap converts and copies them, and a
 * small enough result is copied into the cache. Images from memory take the same route without the
 * cache. Cached pixels are kept in the surface's own format, so the cache must be flushed when the
 * display changes. A failed load ends in a readable exception.
 */
#include "app/graphics/software/PixelCopyGraphPort.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/surface/Surface.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>

namespace {

// Frees the decoded image on every way out.
class TPixelCopyBitmapGuard {
public:
  explicit TPixelCopyBitmapGuard(FIBITMAP* bitmap) : mBitmap(bitmap) {}
  ~TPixelCopyBitmapGuard() { Reset(nullptr); }
  TPixelCopyBitmapGuard(const TPixelCopyBitmapGuard&) = delete;
  TPixelCopyBitmapGuard& operator=(const TPixelCopyBitmapGuard&) = delete;

  FIBITMAP* Get() const { return mBitmap; }
  // The held bitmap is freed first, so the new one must be a different bitmap; SurfaceFromBitmap
  // uses this to swap the decoded image for its converted copy.
  void Reset(FIBITMAP* bitmap) {
    if (mBitmap) {
      FreeImage_Unload(mBitmap);
    }
    mBitmap = bitmap;
  }

private:
  FIBITMAP* mBitmap;
};

[[noreturn]] void PixelCopyThrow(const char16_t* messageTemplate, const TString& path) {
  throw TReadableException(FormatWithString(TString(messageTemplate), path));
}

// Refuses a decoded header whose size is beyond the limits (and releases it either way).
void PixelCopyCheckHeader(FIBITMAP* header, const TString& path) {
  if (!header) {
    return;  // the full load says what is wrong
  }
  const unsigned width = FreeImage_GetWidth(header);
  const unsigned height = FreeImage_GetHeight(header);
  FreeImage_Unload(header);
  // Both tests count: by the limits in the message, 16384 × 16384 passes the side test but has
  // 268435456 pixels. The message spells the limits out and has to follow the constants.
  if (width > unsigned(TPixelCopyGraphPort::kImageSideLimit) ||
      height > unsigned(TPixelCopyGraphPort::kImageSideLimit) ||
      int64_t(width) * int64_t(height) > TPixelCopyGraphPort::kImagePixelLimit) {
    PixelCopyThrow(u"Failed to load bitmap '%s' (the image is too large: more than 16384 pixels a side or "
                   u"67108864 pixels).",
                   path);
  }
}

// The name alone decides the format; the content is not looked at. An image from memory therefore
// needs a name with one of these extensions too.
FREE_IMAGE_FORMAT PixelCopyImageFormat(const TString& path) {
  const TString name = ExtractFileName(path);
  if (MatchesFilePatterns(name, TStringDeque{TString(u"*.bmp")})) {
    return FIF_BMP;
  }
  if (MatchesFilePatterns(name, TStringDeque{TString(u"*.png")})) {
    return FIF_PNG;
  }
  if (MatchesFilePatterns(name, TStringDeque{TString(u"*.jpg"), TString(u"*.jpeg")})) {
    return FIF_JPEG;
  }
  if (MatchesFilePatterns(name, TStringDeque{TString(u"*.tif"), TString(u"*.tiff")})) {
    return FIF_TIFF;
  }
  PixelCopyThrow(u"Failed to load bitmap '%s' (unsupported file format).", path);
}

// The masks the surface's pixels have, for the comparison with the decoded image.
TSurfacePixelFormatRecord PixelCopyRecordOf(const TSurface& surface) {
  if (const auto* pixelCopy = dynamic_cast<const TPixelCopySurface*>(&surface)) {
    return pixelCopy->MemoryFormatRecord();
  }
  return {};
}

}  // namespace

TPixelCopyGraphPort::TPixelCopyGraphPort() = default;

TPixelCopyGraphPort::~TPixelCopyGraphPort() = default;

void TPixelCopyGraphPort::OnDisplayChanged() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // A fixed factor does not use the DPI, so the cached value is just dropped for the next
  // automatic choice to measure. Under Auto, or without preferences, it is measured now and stored
  // between the two notices: an observer told of the coming change still finds the old DPI, say
  // 96, and after it 144.
  if (prefs && prefs->mUIScaleFactor.Value() != kScaleAuto) {
    TUiScale::ForgetCachedSystemDpi();
  } else {
    const int dpi = TUiScale::SystemDpi();
    if (dpi != TUiScale::CachedSystemDpi()) {
      if (prefs) {
        prefs->mSystemDpiChanged.Notify(TObservable::kWillChange);
      }
      TUiScale::SetCachedSystemDpi(dpi);
      if (prefs) {
        prefs->mSystemDpiChanged.Notify(TObservable::kDidChange);
      }
    }
  }
  FlushImageCaches();
}

void TPixelCopyGraphPort::FlushImageCaches() {
  ++mFlushCount;
  mImageCache.clear();
  ReleaseAllBitmapImages();
}

TPtr<TSurface> TPixelCopyGraphPort::LoadImageSurface(const TString& path, int flag, TLostCallback lostCallback,
                                                     bool ignoreAlpha) {
  const std::string key = path.ToStdString(TString::kEncodingUtf8);
  const auto found = mImageCache.find(key);
  // An image cached without its alpha cannot give a mask: decode it again.
  if (found != mImageCache.end() && (ignoreAlpha || !found->second.mAlphaIgnored)) {
    // An entry that kept its alpha serves both kinds of caller, since SurfaceFromCache leaves the
    // mask out when it is not wanted.
    return SurfaceFromCache(found->second, path, flag, std::move(lostCallback), ignoreAlpha);
  }
  const FREE_IMAGE_FORMAT format = PixelCopyImageFormat(path);
  ++mDecodeCount;
  // Reading only the header first lets an oversized image be refused before memory for its pixels
  // is taken.
  PixelCopyCheckHeader(FreeImage_Load(format, path.CString(TString::kEncodingUtf8), FIF_LOAD_NOPIXELS), path);
  FIBITMAP* bitmap = FreeImage_Load(format, path.CString(TString::kEncodingUtf8), 0);
  if (!bitmap) {
    PixelCopyThrow(u"Failed to load bitmap '%s' (file failed to open or maybe no longer exists).", path);
  }
  TPtr<TSurface> surface = SurfaceFromBitmap(bitmap, path, flag, std::move(lostCallback), ignoreAlpha);

  const TPointT<int> size = surface->Size();
  if (size.mX * size.mY < kCachedImagePixelLimit) {
    TCachedImage image;
    image.mPitch = surface->Pitch();
    image.mSize = size;
    image.mPixels.assign(surface->Pixels(), surface->Pixels() + size_t(image.mPitch) * size_t(size.mY));
    if (const auto* mask = dynamic_cast<const TPixelCopyAlphaMask*>(surface->AlphaMask())) {
      image.mAlpha.assign(mask->Bytes(), mask->Bytes() + size_t(size.mX) * size_t(size.mY));
    }
    image.mAlphaIgnored = ignoreAlpha;
    // An entry is already there when it was cached without alpha and a mask is now wanted; the
    // fuller copy replaces it.
    if (found != mImageCache.end()) {
      found->second = std::move(image);
    } else {
      mImageCache.emplace(key, std::move(image));
    }
  }
  return surface;
}

TPtr<TSurface> TPixelCopyGraphPort::LoadImageSurfaceFromMemory(const uint8_t* bytes, size_t byteCount,
                                                               const TString& name, bool ignoreAlpha) {
  const FREE_IMAGE_FORMAT format = PixelCopyImageFormat(name);
  FIMEMORY* stream = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), DWORD(byteCount));
  if (!stream) {
    PixelCopyThrow(u"Failed to load bitmap '%s' (file failed to open or maybe no longer exists).", name);
  }
  try {
    // The stream has no guard, so the refusal of an oversized image has to close it here before
    // passing on.
    PixelCopyCheckHeader(FreeImage_LoadFromMemory(format, stream, FIF_LOAD_NOPIXELS), name);
  } catch (...) {
    FreeImage_CloseMemory(stream);
    throw;
  }
  // Reading the header moved the stream, and the full load has to start at the first byte again.
  FreeImage_SeekMemory(stream, 0, SEEK_SET);
  FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, stream, 0);
  FreeImage_CloseMemory(stream);
  if (!bitmap) {
    PixelCopyThrow(u"Failed to load bitmap '%s' (file failed to open or maybe no longer exists).", name);
  }
  return SurfaceFromBitmap(bitmap, name, 0, TLostCallback(), ignoreAlpha);
}

TPtr<TSurface> TPixelCopyGraphPort::SurfaceFromBitmap(void* decoded, const TString& path, int flag,
                                                      TLostCallback lostCallback, bool ignoreAlpha) {
  // The decoded bitmap belongs to this method from here on: the guard frees it on return and on
  // each throw below.
  TPixelCopyBitmapGuard image(static_cast<FIBITMAP*>(decoded));
  const int width = int(FreeImage_GetWidth(image.Get()));
  const int height = int(FreeImage_GetHeight(image.Get()));
  if (width <= 0 || height <= 0 || FreeImage_GetBits(image.Get()) == nullptr) {
    PixelCopyThrow(u"Failed to load bitmap '%s' (file failed to open or maybe no longer exists).", path);
  }
  TPtr<TSurface> surface = CreateOffscreenSurface({width, height}, flag, std::move(lostCallback));
  if (!surface) {
    PixelCopyThrow(u"Failed to convert bitmap '%s' to an offscreen surface (unknown error)", path);
  }

  if (FreeImage_GetColorType(image.Get()) == FIC_RGBALPHA) {
    if (FreeImage_GetBPP(image.Get()) != 32 || FreeImage_GetImageType(image.Get()) != FIT_BITMAP) {
      if (!ignoreAlpha) {
        PixelCopyThrow(u"Failed to load bitmap '%s' (only 32bit RGBA images or any other format without alpha "
                       u"mask are supported).",
                       path);
      }
    } else {
      TPixelCopyAlphaMask* mask = nullptr;
      if (!ignoreAlpha) {
        surface->CreateAlphaMask(1.0f);
        mask = static_cast<TPixelCopyAlphaMask*>(surface->AlphaMask());
      }
      for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(image.Get(), height - 1 - y);
        for (int x = 0; x < width; ++x) {
          // The alpha moves to the mask and the pixel itself becomes opaque, also when the alpha
          // is ignored. It has to be read before 255 overwrites it.
          BYTE& alpha = line[x * 4 + FI_RGBA_ALPHA];
          if (mask) {
            mask->Bytes()[size_t(y) * size_t(width) + size_t(x)] = alpha;
          }
          alpha = 255;
        }
      }
    }
  }

  const TSurfacePixelFormatRecord record = PixelCopyRecordOf(*surface);
  // Equal depth is not enough: 555 and 565 both take 16 bits and differ only in their masks. A
  // format code outside the switch leaves no converted image and ends in the exception.
  if (int(FreeImage_GetBPP(image.Get())) != record.mBitsPerPixel ||
      FreeImage_GetImageType(image.Get()) != FIT_BITMAP || FreeImage_GetRedMask(image.Get()) != record.mRedMask ||
      FreeImage_GetGreenMask(image.Get()) != record.mGreenMask ||
      FreeImage_GetBlueMask(image.Get()) != record.mBlueMask) {
    FIBITMAP* converted = nullptr;
    switch (record.mFormatCode) {
      case kPixelFormatRgb555: converted = FreeImage_ConvertTo16Bits555(image.Get()); break;
      case kPixelFormatRgb565: converted = FreeImage_ConvertTo16Bits565(image.Get()); break;
      case kPixelFormatBgr24: converted = FreeImage_ConvertTo24Bits(image.Get()); break;
      case kPixelFormatBgra32: converted = FreeImage_ConvertTo32Bits(image.Get()); break;
    }
    if (!converted) {
      throw TReadableException(TString(u"Internal Error: Failed to convert a bitmap to the screens format."));
    }
    image.Reset(converted);
  }

  const int surfacePitch = surface->Pitch();
  // The two sides may pad rows differently, and the shorter pitch keeps the copy inside both: 5
  // pixels of 24 bits are 15 bytes, which FreeImage pads to 16.
  const int rowBytes = std::min(surfacePitch, int(FreeImage_GetPitch(image.Get())));
  for (int y = 0; y < height; ++y) {
    std::memcpy(surface->Pixels() + size_t(y) * size_t(surfacePitch), FreeImage_GetScanLine(image.Get(), height - 1 - y),
                size_t(rowBytes));
  }
  return surface;
}

TPtr<TSurface> TPixelCopyGraphPort::SurfaceFromCache(const TCachedImage& image, const TString& path, int flag,
                                                     TLostCallback lostCallback, bool ignoreAlpha) {
  TPtr<TSurface> surface = CreateOffscreenSurface(image.mSize, flag, std::move(lostCallback));
  if (!surface) {
    PixelCopyThrow(u"Internal Error: Failed to create an offscreen surface for cached image file '%s'", path);
  }
  // Cached rows already run top down in the surface's format, so there is neither flip nor
  // conversion. The caller gets its own copy and may draw on it without touching the cache.
  const int rowBytes = std::min(surface->Pitch(), image.mPitch);
  for (int y = 0; y < image.mSize.mY; ++y) {
    std::memcpy(surface->Pixels() + size_t(y) * size_t(surface->Pitch()),
                image.mPixels.data() + size_t(y) * size_t(image.mPitch), size_t(rowBytes));
  }
  if (!ignoreAlpha && !image.mAlpha.empty()) {
    surface->CreateAlphaMask(1.0f);
    auto* mask = static_cast<TPixelCopyAlphaMask*>(surface->AlphaMask());
    std::memcpy(mask->Bytes(), image.mAlpha.data(), image.mAlpha.size());
  }
  return surface;
}
