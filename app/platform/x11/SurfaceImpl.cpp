/*
 * Turns a visual's colour masks into a pixel layout and allocates surface memory to fit it. The
 * constructor and Recreate both run ReadPixelFormat before MakeMemory, because the allocation
 * depends on the pixel size and the conversion flag found there. The memory record owns the pixels
 * and the XImage over them, and an image holds one reference on the display connection until the
 * record is destroyed. Blits borrow locks around the base class's software copies, while colour
 * conversion goes through tables built from the same layout. The per-instance registry lets a
 * display change rebuild the live surfaces.
 */
#include "app/platform/x11/SurfaceImpl.h"

#include "app/platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The pixel memory of a surface and, with a display, the XImage presenting it.
struct TX11SurfaceMemory {
  uint8_t* mPixels = nullptr;
  int mPitch = 0;
  // Decides how the destructor gives the pixels back: shmdt for a segment, free for heap memory.
  // It becomes true after the server has accepted the segment, so a failed attempt falls back to
  // the heap cleanly.
  bool mShared = false;
  XShmSegmentInfo mSegment{};
  XImage* mImage = nullptr;
  // Null until an image exists; set together with mImage, and the connection on which the segment
  // is detached.
  Display* mDisplay = nullptr;

  // Teardown runs from the server inwards: detach the segment there, destroy the image, drop the
  // connection reference, then unmap or free the pixels. A heap surface that was never presented
  // has no image and skips the X11 part without taking the display lock.
  ~TX11SurfaceMemory() {
    if (mImage) {
      const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
      if (mShared) {
        XShmDetach(mDisplay, &mSegment);
        // XShmDetach merely queues a request. The round trip makes the server process it, along
        // with puts queued earlier that still read the segment, before the memory is unmapped
        // here.
        XSync(mDisplay, False);
      }
      // The pixels are ours, not Xlib's.
      mImage->data = nullptr;
      XDestroyImage(mImage);
      // The image held the connection open.
      TX11Display::Release();
    }
    if (mShared) {
      shmdt(mSegment.shmaddr);
    } else {
      std::free(mPixels);
    }
  }
};

namespace {

// Finds the lowest set bit and the length of the run of ones above it: 0x07E0 gives shift 5, width
// 6. An empty mask gives shift 32, width 0, which the callers test for because shifting a 32-bit
// value by 32 is undefined.
void SurfaceImplMaskLayout(uint32_t mask, int32_t& shift, int32_t& width) {
  shift = 0;
  while (shift < 32 && !(mask & (1u << shift))) {
    ++shift;
  }
  width = 0;
  while (shift + width < 32 && (mask & (1u << (shift + width)))) {
    ++width;
  }
}

// Scales 0..255 to the channel's width by keeping the top bits, then moves it into place. With
// width 5 and shift 10, 255 becomes 8160 >> 8 = 31, stored as 0x7C00; 7 becomes 224 >> 8 = 0.
uint32_t SurfaceImplChannelBits(int i, int32_t shift, int32_t width) {
  if (width <= 0 || shift >= 32) {
    return 0;
  }
  return uint32_t((uint32_t(i) << width) >> 8) << shift;
}

uint8_t ClampedChannel(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// Tries a MIT-SHM segment for the image; false leaves nothing behind.
bool SurfaceImplMakeShared(TX11SurfaceMemory& memory, TX11Display& display, const TX11VisualFormat& visual,
                           const TPointT<int>& size) {
  Display* handle = display.Handle();
  // Created without data: Xlib first works out the row length, which is needed to size the
  // segment.
  XImage* image = XShmCreateImage(handle, static_cast<Visual*>(visual.mVisual), unsigned(visual.mDepth), ZPixmap,
                                  nullptr, &memory.mSegment, unsigned(size.mX), unsigned(size.mY));
  if (!image) {
    return false;
  }
  // The row length is Xlib's and may include padding, so both the segment size and mPitch come
  // from the image rather than from the width.
  const size_t bytes = size_t(image->bytes_per_line) * size_t(size.mY);
  memory.mSegment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (memory.mSegment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* address = shmat(memory.mSegment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(memory.mSegment.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  memory.mSegment.shmaddr = image->data = static_cast<char*>(address);
  memory.mSegment.readOnly = False;
  // A refusal by the server, such as one on another machine that cannot reach the segment, arrives
  // as an X error and not as a return value, so the trap's result decides.
  TX11ErrorTrap trap(handle);
  XShmAttach(handle, &memory.mSegment);
  const int error = trap.Finish();
  // Attached (or refused): nobody else may find the segment, and it goes with the last detach.
  shmctl(memory.mSegment.shmid, IPC_RMID, nullptr);
  if (error != 0) {
    shmdt(address);
    image->data = nullptr;
    XDestroyImage(image);
    memory.mSegment = XShmSegmentInfo{};
    return false;
  }
  std::memset(address, 0, bytes);
  memory.mPixels = static_cast<uint8_t*>(address);
  memory.mPitch = image->bytes_per_line;
  memory.mShared = true;
  memory.mImage = image;
  memory.mDisplay = handle;
  // Paired with the Release in the record's destructor, which runs because mImage is now set.
  TX11Display::Acquire();
  return true;
}

}  // namespace

// Picks the memory layout for a visual. A 32-bit visual keeps its own masks and is flagged for
// conversion unless they are exactly the BGRA ones; a 16-bit visual is taken as it is if its masks
// fit in 16 bits. Other visuals get 5-5-5 memory plus conversion. With no visual the record's
// default masks stay and no conversion is asked for.
TSurfacePixelFormatRecord PixelFormatRecordForVisual(const TX11VisualFormat* visual, bool* needsConversion) {
  TSurfacePixelFormatRecord record;
  bool convert = false;
  if (visual) {
    if (visual->mBitsPerPixel == 32) {
      record.mBitsPerPixel = 32;
      record.mRedMask = visual->mRedMask;
      record.mGreenMask = visual->mGreenMask;
      record.mBlueMask = visual->mBlueMask;
      // The renderers write blue, green, red, alpha bytes.
      convert = record.mRedMask != 0x00FF0000u || record.mGreenMask != 0x0000FF00u || record.mBlueMask != 0xFFu;
    } else if (visual->mBitsPerPixel == 16 && (visual->mRedMask | visual->mGreenMask | visual->mBlueMask) <= 0xFFFFu) {
      record.mBitsPerPixel = 16;
      record.mRedMask = visual->mRedMask;
      record.mGreenMask = visual->mGreenMask;
      record.mBlueMask = visual->mBlueMask;
    } else {
      record.mBitsPerPixel = 16;
      record.mRedMask = 0x7C00u;
      record.mGreenMask = 0x03E0u;
      record.mBlueMask = 0x001Fu;
      convert = true;
    }
  }
  record.mAlphaMask = record.mBitsPerPixel == 32 ? 0xFF000000u : 0u;
  SurfaceImplMaskLayout(record.mRedMask, record.mRedShift, record.mRedWidth);
  SurfaceImplMaskLayout(record.mGreenMask, record.mGreenShift, record.mGreenWidth);
  SurfaceImplMaskLayout(record.mBlueMask, record.mBlueShift, record.mBlueWidth);
  if (record.mBitsPerPixel == 32) {
    record.mFormatCode = kPixelFormatBgra32;
  } else {
    // Green tells the two 16-bit layouts apart: 0x07E0 is six bits wide, 0x03E0 five.
    record.mFormatCode = record.mGreenWidth == 6 ? kPixelFormatRgb565 : kPixelFormatRgb555;
  }
  if (needsConversion) {
    *needsConversion = convert;
  }
  return record;
}

// Joining the registry comes last, so an allocation failure in MakeMemory leaves no entry behind.
// Without a registry the surface still works but RestoreAllSurfaces will not reach it.
TSurfaceImpl::TSurfaceImpl(const TPointT<int>& size, const TX11VisualFormat* visual, TMemoryKind memory)
    : TPixelCopySurface(size), mMemoryKind(memory) {
  ReadPixelFormat(visual);
  MakeMemory(visual);
  if (TSurfaceImplGlobals* globals = TSurfaceImplGlobals::Instance()) {
    globals->mSurfaces.emplace_back(this);
  }
}

TSurfaceImpl::~TSurfaceImpl() {
  if (IsLocked()) {
    Unlock();
  }
  if (TSurfaceImplGlobals* globals = TSurfaceImplGlobals::Instance()) {
    auto& surfaces = globals->mSurfaces;
    const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                    [this](const TWeakPtr<TSurfaceImpl>& surface) { return surface.Get() == this; });
    if (found != surfaces.end()) {
      surfaces.erase(found);
    }
  }
}

// Precomputes the native bits of each channel value, so NativeFromColor needs three lookups and no
// shifts. The tables must be rebuilt whenever mFormat changes.
void TSurfaceImpl::ReadPixelFormat(const TX11VisualFormat* visual) {
  mFormat = PixelFormatRecordForVisual(visual, &mNeedsConversion);
  mAlphaBits = mFormat.mAlphaMask;
  for (int i = 0; i < 256; ++i) {
    mRedTable[i] = SurfaceImplChannelBits(i, mFormat.mRedShift, mFormat.mRedWidth);
    mGreenTable[i] = SurfaceImplChannelBits(i, mFormat.mGreenShift, mFormat.mGreenWidth);
    mBlueTable[i] = SurfaceImplChannelBits(i, mFormat.mBlueShift, mFormat.mBlueWidth);
  }
}

// Replaces the pixel memory, dropping the old block first so that both never exist at once. If
// allocation throws, mMemory stays null, which Lock and Image check for.
void TSurfaceImpl::MakeMemory(const TX11VisualFormat* visual) {
  mMemory.reset();
  auto memory = std::make_unique<TX11SurfaceMemory>();
  const TPointT<int> size = Size();
  // A surface whose pixels need converting stays on the heap even when shared memory was asked
  // for, since its memory cannot be put directly. Empty sizes also go to the heap.
  if (visual && mMemoryKind == kSharedMemoryWhenOffered && !mNeedsConversion && size.mX > 0 && size.mY > 0) {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    TX11Display* display = TX11Display::Current();
    if (display && display->HasSharedMemory()) {
      SurfaceImplMakeShared(*memory, *display, *visual, size);
    }
  }
  // Reached with null pixels when shared memory was not wanted, not offered or refused, which is
  // why the result of the attempt above needs no check.
  if (!memory->mPixels) {
    const int bytesPerPixel = mFormat.mBitsPerPixel / 8;
    // Rows are padded to four bytes, matching the 32-bit pad that Image passes to XCreateImage.
    // Five 16-bit pixels take 10 bytes and get a pitch of 12. Negative sizes count as zero.
    memory->mPitch = (std::max(size.mX, 0) * bytesPerPixel + 3) & ~3;
    const size_t bytes = size_t(memory->mPitch) * size_t(std::max(size.mY, 0));
    // Aligned for the vector loops; never a zero-sized block.
    const size_t rounded = std::max<size_t>((bytes + 15) & ~size_t(15), 16);
    // The size was rounded up because aligned_alloc expects a multiple of the alignment: 36 bytes
    // become 48.
    memory->mPixels = static_cast<uint8_t*>(std::aligned_alloc(16, rounded));
    if (!memory->mPixels) {
      throw std::bad_alloc();
    }
    std::memset(memory->mPixels, 0, rounded);
  }
  mMemory = std::move(memory);
}

void* TSurfaceImpl::NativeSurface() const { return mMemory.get(); }

bool TSurfaceImpl::IsSharedMemory() const { return mMemory && mMemory->mShared; }

// A shared surface already has its image from MakeMemory, so creation here concerns heap memory.
// The image points at the surface's own pixels without copying them, and Recreate destroys it with
// the memory, so callers must not keep the pointer across a recreate.
_XImage* TSurfaceImpl::Image() const {
  if (!mMemory || mNeedsConversion) {
    return nullptr;
  }
  if (!mMemory->mImage) {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    TX11Display* display = TX11Display::Current();
    if (!display) {
      return nullptr;
    }
    const TX11VisualFormat& visual = display->VisualFormat();
    XImage* image = XCreateImage(display->Handle(), static_cast<Visual*>(visual.mVisual), unsigned(visual.mDepth),
                                 ZPixmap, 0, reinterpret_cast<char*>(mMemory->mPixels), unsigned(Size().mX),
                                 unsigned(Size().mY), 32, mMemory->mPitch);
    if (!image) {
      return nullptr;
    }
    mMemory->mImage = image;
    mMemory->mDisplay = display->Handle();
    // Keeps the connection open for as long as the image exists; the record's destructor gives the
    // reference back.
    TX11Display::Acquire();
  }
  return mMemory->mImage;
}

TPixelFormat TSurfaceImpl::LockFormat() const { return TPixelFormat{mFormat.mBitsPerPixel, mFormat.mFormatCode}; }

bool TSurfaceImpl::Lock() {
  if (!mMemory) {
    ClearLockedPixels();
    return false;
  }
  SetLockedPixels(mMemory->mPixels, mMemory->mPitch, LockFormat());
  return true;
}

// Reports through the two out values which locks it took itself, so that locks held by the caller
// survive the blit. Failure leaves nothing newly locked. An unlocked source that is not a
// TSurfaceImpl is refused. This surface is locked first, so a blit onto itself finds its source
// already locked and takes one lock, not two.
bool TSurfaceImpl::PrepareDeviceBlit(const TSurface& source, bool& unlockSelf, TSurfaceImpl*& unlockSource) {
  unlockSelf = false;
  unlockSource = nullptr;
  if (!IsLocked()) {
    if (!Lock()) {
      return false;
    }
    unlockSelf = true;
  }
  if (!source.IsLocked()) {
    // Our own surfaces can be read unlocked: locking only publishes their memory.
    auto* impl = const_cast<TSurfaceImpl*>(dynamic_cast<const TSurfaceImpl*>(&source));
    if (!impl || !impl->Lock()) {
      if (unlockSelf) {
        Unlock();
      }
      return false;
    }
    unlockSource = impl;
  }
  return true;
}

template <typename TBlit>
bool TSurfaceImpl::WithDeviceBlitLocks(const TSurface& source, TBlit&& blit) {
  bool unlockSelf = false;
  TSurfaceImpl* unlockSource = nullptr;
  if (!PrepareDeviceBlit(source, unlockSelf, unlockSource)) {
    return false;
  }
  const bool drawn = blit();
  if (unlockSource) {
    unlockSource->Unlock();
  }
  if (unlockSelf) {
    Unlock();
  }
  return drawn;
}

bool TSurfaceImpl::DeviceBlit(const TPointT<int>& point, const TSurface& source,
                              const TRectT<int>& sourceRect, bool useColorKey) {
  return WithDeviceBlitLocks(
      source, [&] { return TPixelCopySurface::DeviceBlit(point, source, sourceRect, useColorKey); });
}

void TSurfaceImpl::DeviceStretchBlit(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                                     bool smooth) {
  // The true satisfies the template; a stretch has no result to report, so unreachable pixels
  // simply draw nothing.
  WithDeviceBlitLocks(source, [&] {
    TPixelCopySurface::DeviceStretchBlit(rect, source, sourceRect, smooth);
    return true;
  });
}

// Widens each channel to eight bits by shifting, without filling the low bits: a 5-bit 31 becomes
// 248, not 255. Converting 248 back gives 31 again, so the round trip from native is stable. Alpha
// is ignored.
TColor TSurfaceImpl::ColorFromNative(uint32_t native) const {
  const auto channel = [native](uint32_t mask, int32_t shift, int32_t width) {
    if (width <= 0 || shift >= 32) {
      return 0;
    }
    const uint32_t bits = (native & mask) >> shift;
    return int(width >= 8 ? bits >> (width - 8) : bits << (8 - width));
  };
  return TColor(channel(mFormat.mRedMask, mFormat.mRedShift, mFormat.mRedWidth),
                channel(mFormat.mGreenMask, mFormat.mGreenShift, mFormat.mGreenWidth),
                channel(mFormat.mBlueMask, mFormat.mBlueShift, mFormat.mBlueWidth));
}

// Clamping keeps the table indexes within 0..255. In 5-6-5, (255, 128, 0) gives 0xF800 | 0x0400 =
// 0xFC00; mAlphaBits is zero for 16-bit formats.
uint32_t TSurfaceImpl::NativeFromColor(const TColor& colour) const {
  return mRedTable[ClampedChannel(colour.mRed)] | mGreenTable[ClampedChannel(colour.mGreen)] |
         mBlueTable[ClampedChannel(colour.mBlue)] | mAlphaBits;
}

void TSurfaceImpl::Recreate(const TX11VisualFormat* visual) {
  if (IsLocked()) {
    Unlock();
  }
  ReadPixelFormat(visual);
  MakeMemory(visual);
  // Called last, when the new format and memory are in place, so the owner can redraw straight
  // away.
  if (mLostCallback) {
    mLostCallback();
  }
}

void TSurfaceImpl::RestoreAllSurfaces(const TX11VisualFormat* visual) {
  TSurfaceImplGlobals* globals = TSurfaceImplGlobals::Instance();
  if (!globals) {
    return;
  }
  // Walks a copy because lost callbacks may create or destroy surfaces, which changes the registry
  // and would invalidate iterators into it. Surfaces created during the walk are not visited.
  const std::deque<TWeakPtr<TSurfaceImpl>> surfaces = globals->mSurfaces;
  for (const TWeakPtr<TSurfaceImpl>& surface : surfaces) {
    if (TSurfaceImpl* alive = surface.Get()) {
      alive->Recreate(visual);
    }
  }
}

void RegisterSurfaceImplGlobals() { TSurfaceImplGlobals::CreateInstance()->OnCreated(); }
