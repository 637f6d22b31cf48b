#pragma once

// TSurfaceImpl: the surface the graph port makes for window back buffers and offscreen
// images. It is the software surface (PixelCopySurface.h) over pixel memory of its own, laid
// out in the pixel format of the screen's visual so that presenting is a plain copy:
//
//   depth 24 or 32    32 bits a pixel, format code 3; every native value carries 0xFF000000
//   depth 16          16 bits, 5-6-5 (code 1) or 5-5-5 (code 0) by the visual's masks
//   other visuals     16-bit 5-5-5, converted when presented
//   no display        32-bit BGRA
//
// The memory is on the heap, or for window back buffers a MIT-SHM segment (private to the
// user, removed as soon as the server attached it) when the server offers MIT-SHM. Lock only
// publishes the pointer. Device blits are software copies.
//
// X11 never loses a surface's memory; a display change can change the screen's format, and
// then RestoreAllSurfaces makes every live surface's memory anew in the new format and calls
// its lost callback so that the owner redraws or reloads it. A per-instance registry
// (TSurfaceImplGlobals) knows every live surface for that walk.
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/surface/PixelFormat.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

struct _XImage;
struct TX11VisualFormat;

// The layout of a visual's pixels (null: no display, 32-bit BGRA), and whether presenting
// must convert them (visuals of no supported layout).
TSurfacePixelFormatRecord PixelFormatRecordForVisual(const TX11VisualFormat* visual, bool* needsConversion = nullptr);

class TSurfaceImpl : public TPixelCopySurface {
public:
  enum TMemoryKind {
    kHeapMemory,
    // A MIT-SHM segment when the server offers it, else the heap.
    kSharedMemoryWhenOffered,
  };

  // Joins the registry of the current instance. The memory is cleared to zero.
  TSurfaceImpl(const TPointT<int>& size, const TX11VisualFormat* visual, TMemoryKind memory);
  ~TSurfaceImpl() override;

  int BitDepth() const override { return mFormat.mBitsPerPixel; }
  // The memory record of the presenter (TX11SurfaceMemory), or null.
  void* NativeSurface() const override;
  // Hands a PNG of the surface to the clipboard exchange; nothing while there is none.

  bool IsOffscreenMarked() const override { return mOffscreenMarked; }
  bool MarkOffscreen() override {
    mOffscreenMarked = true;
    return true;
  }
  void UnmarkOffscreen() override { mOffscreenMarked = false; }
  bool Lock() override;
  void SetLostCallback(std::function<void()> callback) override { mLostCallback = std::move(callback); }

  // The source rectangle (its logical units) to the point (ours): a plain or keyed copy, or a
  // smooth stretch when the pixel sizes differ. False when the destination misses the clip.
  bool DeviceBlit(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                  bool useColorKey) override;
  // Nearest-neighbour, or smooth (bilinear) stretch of the source rectangle onto the rectangle.
  void DeviceStretchBlit(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                         bool smooth) override;

  TColor ColorFromNative(uint32_t native) const override;
  uint32_t NativeFromColor(const TColor& colour) const override;

  const TSurfacePixelFormatRecord& PixelFormatRecord() const { return mFormat; }
  TSurfacePixelFormatRecord MemoryFormatRecord() const override { return mFormat; }
  // The memory is a MIT-SHM segment the server attached.
  bool IsSharedMemory() const;
  // The XImage over the memory for presenting (made on first use); null without a display.
  _XImage* Image() const;
  // The visual's pixels differ from the memory's: presenting converts.
  bool NeedsConversion() const { return mNeedsConversion; }

  // Unlocks, makes the memory anew in the visual's format (contents lost), and calls the lost
  // callback.
  void Recreate(const TX11VisualFormat* visual);

  // Every live surface of the current instance, by Recreate; a surface that dies during the
  // walk (a lost callback released it) is skipped.
  static void RestoreAllSurfaces(const TX11VisualFormat* visual);

private:
  void ReadPixelFormat(const TX11VisualFormat* visual);
  void MakeMemory(const TX11VisualFormat* visual);
  TPixelFormat LockFormat() const;
  // Locks what is unlocked for a device blit; false when the pixels are not reachable.
  bool PrepareDeviceBlit(const TSurface& source, bool& unlockSelf, TSurfaceImpl*& unlockSource);
  // Runs a device blit between those locks and the unlocks; false when not reachable or not drawn.
  template <typename TBlit>
  bool WithDeviceBlitLocks(const TSurface& source, TBlit&& blit);

  TSurfacePixelFormatRecord mFormat;
  uint32_t mRedTable[256] = {};
  uint32_t mGreenTable[256] = {};
  uint32_t mBlueTable[256] = {};
  uint32_t mAlphaBits = 0xFF000000u;
  bool mNeedsConversion = false;
  bool mOffscreenMarked = false;
  TMemoryKind mMemoryKind;
  std::function<void()> mLostCallback;
  std::unique_ptr<struct TX11SurfaceMemory> mMemory;
};

// The registry of the instance's live surfaces, in creation order.
class TSurfaceImplGlobals : public TSingleton<TSurfaceImplGlobals> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSurfaceImplGlobals;

  std::deque<TWeakPtr<TSurfaceImpl>> mSurfaces;
};

// Creates the current instance's registry and registers it for later instances.
void RegisterSurfaceImplGlobals();
