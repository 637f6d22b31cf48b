// Saving a software surface as an image file through FreeImage, and loading its alpha mask
// from one through the graph port.

#include "app/graphics/surface/PixelCopySurface.h"

#include "app/graphics/port/GraphPort.h"
#include "app/platform/SystemClipboard.h"

#include "base/text/ReadableException.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/core/LogEntry.h"
#include "base/files/Path.h"
#include "base/files/FolderChanges.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Null until SetPngPalettiser has been called; a palettised save then simply leaves the
// true-colour PNG in place.
std::atomic<TPngPalettiser> gPngPalettiser{nullptr};

// Frees the bitmap and gives the surface back the lock state it had, also when saving throws.
class TSaveState {
public:
  // The lock state is read before Lock() changes it. A surface the caller had already locked is
  // neither locked again here nor unlocked by the destructor.
  TSaveState(TSurface& surface) : mSurface(surface), mLockedHere(!surface.IsLocked()) {
    if (mLockedHere) {
      mSurface.Lock();
    }
  }
  ~TSaveState() {
    if (mBitmap) {
      FreeImage_Unload(mBitmap);
    }
    // The second test covers a surface that was unlocked in the meantime, so Unlock() is not
    // called on one that is no longer locked.
    if (mLockedHere && mSurface.IsLocked()) {
      mSurface.Unlock();
    }
  }
  TSaveState(const TSaveState&) = delete;
  TSaveState& operator=(const TSaveState&) = delete;

  FIBITMAP* mBitmap = nullptr;

private:
  TSurface& mSurface;
  bool mLockedHere;
};

// Placeholders are expanded here, so callers can pass raw message text. Being noreturn, it lets
// the checks that call it go on without an else branch.
[[noreturn]] void ThrowSaveError(const char16_t* message) {
  throw TReadableException(ExpandProductPlaceholders(TString(message)));
}

}  // namespace

void SetPngPalettiser(TPngPalettiser palettiser) { gPngPalettiser.store(palettiser); }

void TPixelCopySurface::SaveToFile(const TString& path, TImageFileFormat format) {
  SaveRectToFile(path, {0, 0, mSize.mX, mSize.mY}, format);
}

// Copies the part of the rectangle that lies on the surface, pixel by pixel, into a FreeImage
// bitmap and lets FreeImage encode it. A rectangle reaching over the edge gives a smaller image,
// not a padded one: 50 wide at x = 80 on a surface 100 wide saves 20 columns.
void TPixelCopySurface::SaveRectToFile(const TString& path, const TRectT<int>& rect, TImageFileFormat format) {
  TRectT<int> area = rect;
  area.Intersect({0, 0, mSize.mX, mSize.mY});
  {
    // This block ends before the notification and the palettising, so by then the bitmap is freed
    // and the surface has its former lock state back, whichever way the block is left.
    TSaveState state(*this);
    const bool withAlpha = mAlphaMask != nullptr;
    state.mBitmap = FreeImage_Allocate(area.mWidth, area.mHeight, withAlpha ? 32 : 24);
    if (!state.mBitmap) {
      ThrowSaveError(u"Failed to create a bitmap.");
    }
    // FreeImage rows run bottom-up.
    for (int y = 0; y < area.mHeight; ++y) {
      BYTE* line = FreeImage_GetScanLine(state.mBitmap, area.mHeight - 1 - y);
      for (int x = 0; x < area.mWidth; ++x) {
        const TPointT<int> point(area.mX + x, area.mY + y);
        const TColor colour = GetPixelAt(point);
        *line++ = static_cast<BYTE>(colour.mBlue);
        *line++ = static_cast<BYTE>(colour.mGreen);
        *line++ = static_cast<BYTE>(colour.mRed);
        // Must agree with the depth chosen at allocation: the fourth byte exists only in a 32-bit
        // bitmap, and writing it into a 24-bit one would shift the following pixels and overrun
        // the row.
        if (withAlpha) {
          *line++ = AlphaByte(mAlphaMask->GetAlpha(point));
        }
      }
    }
    FREE_IMAGE_FORMAT imageFormat = FIF_BMP;
    int flags = BMP_SAVE_RLE;
    switch (format) {
      case kImageFileTiff:
        imageFormat = FIF_TIFF;
        flags = TIFF_PACKBITS;
        break;
      case kImageFilePng:
      // Both PNG kinds are first written in true colour; the palettised one is converted in place
      // after the save.
      case kImageFilePalettisedPng:
        imageFormat = FIF_PNG;
        flags = PNG_Z_BEST_SPEED;
        break;
      case kImageFileJpeg:
        imageFormat = FIF_JPEG;
        flags = JPEG_QUALITYGOOD | JPEG_ACCURATE;
        break;
      // Any other format value keeps the BMP settings made above.
      default:
        break;
    }
    // The narrow call takes UTF-8 paths here.
    if (!FreeImage_Save(imageFormat, state.mBitmap, path.CString(TString::kEncodingUtf8), flags)) {
      ThrowSaveError(u"Failed to save a bitmap.");
    }
  }
  NotifyFolderChanged(ExtractDirectory(path));
  if (format == kImageFilePalettisedPng) {
    // The pointer is loaded once, so the one tested is the one called even if another thread sets
    // it in between. Source and destination are the same path, which relies on the palettiser
    // reading its whole source before it writes.
    if (const TPngPalettiser palettiser = gPngPalettiser.load()) {
      palettiser(path, path);
    }
  }
}

void TPixelCopySurface::CopyToClipboard() {
  TSystemClipboard* system = SystemClipboard();
  if (!system || !system->CanOpen()) {
    return;
  }
  // Encoded through the image writer into the instance's temporary folder, whose changes
  // nobody is told of.
  const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".png"));
  // Declared outside the try block so that the clean-up at the end can reach it after a failure
  // too.
  TFile file(path);
  try {
    SaveToFile(path, kImageFilePng);
    // When the file cannot be opened nothing is put on the clipboard, and the clean-up below still
    // runs.
    if (file.Open(TFile::kModeRead)) {
      std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
      file.ReadExactly(bytes.data(), bytes.size());
      file.Close();
      system->Write(TSystemClipboardFormat::kPng, std::move(bytes));
    }
  } catch (const TReadableException& exception) {
    WriteLogEntry(TString(u"Clipboard"), TString(u"Failed to copy an image to the clipboard: ") + exception.Message());
  }
  // Reached after success and after a caught failure alike. A read that threw leaves the file
  // open, and it has to be closed before it is deleted; it may also not exist at all if saving
  // failed early.
  file.Close();
  if (file.Exists()) {
    file.Delete();
  }
}

void TPixelCopySurface::LoadAlphaMask(const TString& path) {
  TGraphPort* port = TGraphPort::Instance();
  if (!port) {
    return;
  }
  // Loading throws for an unreadable file before the old mask is touched.
  const TPtr<TSurface> image = port->LoadImageSurface(path, 0, TGraphPort::TLostCallback(), false);
  if (!image) {
    return;
  }
  // Built aside and assigned to mAlphaMask only at the end, so an exception on the way leaves the
  // surface with its old mask.
  TPtr<TPixelCopyAlphaMask> mask(new TPixelCopyAlphaMask(mSize, 1.0f));
  // Only the part the image covers is read; the rest stays opaque.
  const TPointT<int> imageSize = image->Size();
  const TRectT<int> overlap(0, 0, std::min(mSize.mX, imageSize.mX), std::min(mSize.mY, imageSize.mY));
  if (overlap.mWidth > 0 && overlap.mHeight > 0) {
    // An image with an alpha mask of its own supplies that; otherwise the brightness of its pixels
    // becomes the opacity, white being opaque and black transparent. An image that offers neither
    // way leaves the new mask fully opaque.
    if (const TAlphaMask* own = image->AlphaMask()) {
      TRectT<int> region = overlap;
      // CopyAlpha does not clip, so the region has to fit the source mask here; it fits the new
      // mask already through the overlap.
      region.Intersect({0, 0, own->Size().mX, own->Size().mY});
      if (region.mWidth > 0 && region.mHeight > 0) {
        mask->CopyAlpha({0, 0}, *own, region);
      }
    } else if (const auto* pixels = dynamic_cast<const TPixelCopySurface*>(image.Get())) {
      uint8_t* bytes = mask->Bytes();
      for (int y = 0; y < overlap.mHeight; ++y) {
        // The stride is the width of the mask, not of the overlap, which may be narrower.
        uint8_t* row = bytes + static_cast<size_t>(y) * static_cast<size_t>(mSize.mX);
        for (int x = 0; x < overlap.mWidth; ++x) {
          const TColor colour = pixels->GetPixelAt({x, y});
          // The byte of the opacity ((r + g + b) div 3) / 255, stored without a float round trip.
          row[x] = static_cast<uint8_t>((colour.mRed + colour.mGreen + colour.mBlue) / 3);
        }
      }
    }
  }
  mAlphaMask = std::move(mask);
}
