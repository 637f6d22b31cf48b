/*
 * Turns skin cursor files into X cursors, shows the chosen one on the windows of the current
 * instance, and reads or moves the mouse pointer. The constructor takes a share of the X11
 * connection and fills one cursor slot per index; ApplyCursor later picks from those slots and
 * sends a definition just to windows that lack it. Unload gives everything back, and the
 * connection share goes last because the cursors live on that connection. The methods that send X
 * requests hold TX11Display::Lock() while they do so, and without a display they return early.
 */
#include "app/platform/x11/X11Cursor.h"

#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "base/globals/GlobalStorage.h"
#include "app/services/CursorFile.h"
#include "base/text/ReadableException.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

// Larger files are no cursors of ours (256 × 256 at 32 bits with its mask is 270 KB an entry).
constexpr std::streamoff kX11CursorLargestFile = 16 * 1024 * 1024;

// Null when no window system is installed or it is of another kind, so callers test the result
// before using it.
TX11WindowSystem* X11CursorWindowSystem() { return dynamic_cast<TX11WindowSystem*>(InstalledNativeWindowSystem()); }

[[noreturn]] void X11CursorThrowLoadFailure(const char* fileName) {
  const TString folder = ResourceBaseDirectory().Path() + TString(u"Skin/Cursors/");
  throw TReadableException(
      FormatWithString(TString(u"Failed to load the resource file: '%s'!\n\nPlease try reinstalling the application."),
                       folder + TString(fileName, TString::kEncodingUtf8)));
}

}  // namespace

TString TCursorImpl::SkinCursorPath(const char* fileName) {
  return ResourceBaseDirectory().Path() + TString(u"Skin/Cursors/") + TString(fileName, TString::kEncodingUtf8);
}

TCursorImage TCursorImpl::ReadSkinCursorFile(const TString& path) {
  // Opened at the end so that tellg gives the size at once; the position goes back to 0 before
  // reading. A file that did not open counts as size -1 and fails the same range test as an empty
  // one. A file of exactly 16,777,216 bytes is still read, one byte more is refused.
  std::ifstream file(path.ToStdString(TString::kEncodingUtf8), std::ios::binary | std::ios::ate);
  TCursorImage image;
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  bool read = false;
  if (size > 0 && size <= kX11CursorLargestFile) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (file.read(reinterpret_cast<char*>(bytes.data()), size)) {
      read = ReadCursorFile(bytes.data(), bytes.size(), image);
    }
  }
  if (!read) {
    throw TReadableException(FormatWithString(
        TString(u"Failed to load the resource file: '%s'!\n\nPlease try reinstalling the application."), path));
  }
  return image;
}

TCursorImpl::TCursorImpl() {
  mDisplay = TX11Display::Acquire();
  if (!mDisplay) {
    return;
  }
  try {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    // The load order decides just the sequence; each cursor lands in the slot of its own index.
    // When a file throws midway, the slots not reached yet are still 0, which Unload skips.
    for (const int index : kCursorLoadOrder) {
      mCursors[index] = LoadSkinCursor(kCursorFileNames[index]);
    }
    XcursorImage* blank = XcursorImageCreate(1, 1);
    if (blank) {
      blank->xhot = 0;
      blank->yhot = 0;
      // A single pixel with zero alpha: the pointer stays active but shows nothing.
      blank->pixels[0] = 0;
      mNoImageCursor = XcursorImageLoadCursor(mDisplay->Handle(), blank);
      XcursorImageDestroy(blank);
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the cursors made so far and
    // the connection share are given back here. The lock was already released when the try block
    // was left.
    Unload();
    throw;
  }
}

TCursorImpl::~TCursorImpl() { Unload(); }

// Safe to call twice: mDisplay is null after the first run and the second returns at once.
void TCursorImpl::Unload() {
  if (!mDisplay) {
    return;
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    Display* display = mDisplay->Handle();
    if (TX11WindowSystem* system = X11CursorWindowSystem()) {
      // The windows that outlive us fall back to their parent's cursor.
      const TX11ErrorTrap trap(display);
      // Goes through the windows that exist now rather than the remembered ids, and touches those
      // that were given one of our cursors. The trap absorbs the error for a window destroyed in
      // the meantime.
      for (const unsigned long window : system->WindowIds()) {
        if (std::find(mDefinedWindows.begin(), mDefinedWindows.end(), window) != mDefinedWindows.end()) {
          XUndefineCursor(display, window);
        }
      }
    }
    for (unsigned long& cursor : mCursors) {
      if (cursor) {
        XFreeCursor(display, cursor);
        cursor = 0;
      }
    }
    if (mNoImageCursor) {
      XFreeCursor(display, mNoImageCursor);
      mNoImageCursor = 0;
    }
    XFlush(display);
  }
  mDefinedWindows.clear();
  // May close the connection when this was the last user, so every request above has to be sent
  // before it.
  TX11Display::Release();
  mDisplay = nullptr;
}

unsigned long TCursorImpl::LoadSkinCursor(const char* fileName) {
  Display* display = mDisplay->Handle();
  const TString path = SkinCursorPath(fileName);
  // Just a missing file falls back to the standard pointer; one that exists but cannot be read
  // throws.
  if (!FileExists(path)) {
    return XCreateFontCursor(display, XC_left_ptr);
  }
  const TCursorImage image = ReadSkinCursorFile(path);
  XcursorImage* native = XcursorImageCreate(image.mWidth, image.mHeight);
  if (!native) {
    X11CursorThrowLoadFailure(fileName);
  }
  native->xhot = static_cast<XcursorDim>(image.mHotspotX);
  native->yhot = static_cast<XcursorDim>(image.mHotspotY);
  // The target holds mWidth × mHeight pixels while the copy runs for the length of mPixels, so the
  // two must agree.
  std::copy(image.mPixels.begin(), image.mPixels.end(), native->pixels);
  const Cursor cursor = XcursorImageLoadCursor(display, native);
  // The server has its own copy by now. Destroying the image before the test keeps the throw below
  // from leaking it.
  XcursorImageDestroy(native);
  if (!cursor) {
    X11CursorThrowLoadFailure(fileName);
  }
  return cursor;
}

unsigned long TCursorImpl::CursorHandle(int index) const {
  if (index >= 0 && index < kCursorCount) {
    return mCursors[index];
  }
  return mNoImageCursor;
}

// Example: windows A and B already show index 3 and C opens. Applying 3 again sends one
// definition, for C; applying 5 then clears the list and sends three.
void TCursorImpl::ApplyCursor(int index) {
  TX11WindowSystem* system = X11CursorWindowSystem();
  if (!mDisplay || !system) {
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  // The windows of this instance only: other instances show their own shapes.
  const int32_t instance = CurrentGlobalStorageIndex();
  std::vector<unsigned long> windows;
  for (const Window window : system->WindowIds()) {
    const TX11Window* native = system->Find(window);
    if (native && native->GlobalStorageIndex() == instance) {
      windows.push_back(window);
    }
  }
  if (index != mDefinedIndex) {
    mDefinedWindows.clear();
    mDefinedIndex = index;
  } else {
    // Windows gone since keep no entry (their ids may come back for new windows).
    std::erase_if(mDefinedWindows, [&windows](unsigned long window) {
      return std::find(windows.begin(), windows.end(), window) == windows.end();
    });
  }
  std::vector<unsigned long> undefined;
  for (const unsigned long window : windows) {
    if (std::find(mDefinedWindows.begin(), mDefinedWindows.end(), window) == mDefinedWindows.end()) {
      undefined.push_back(window);
    }
  }
  if (undefined.empty()) {
    return;
  }
  Display* display = mDisplay->Handle();
  const Cursor cursor = CursorHandle(index);
  // A window of the program's may go at any time on the windows' own connection.
  TX11ErrorTrap trap(display);
  for (const unsigned long window : undefined) {
    XDefineCursor(display, window, cursor);
    mDefinedWindows.push_back(window);
    ++mDefinitionCount;
  }
  // Waits for the server, so errors of these definitions are caught before the old handler
  // returns. The error code is not used: a window that has gone is dropped from the list by a
  // later call.
  trap.Finish();
}

TPointT<int> TCursorImpl::GetMousePosition() const {
  if (!mDisplay) {
    return {0, 0};
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  // False means that the pointer is on another screen, where the root coordinates would say
  // nothing about ours.
  if (!XQueryPointer(mDisplay->Handle(), mDisplay->RootWindowId(), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    return {0, 0};
  }
  return {rootX, rootY};
}

void TCursorImpl::SetMousePosition(const TPointT<int>& point) {
  TX11WindowSystem* system = X11CursorWindowSystem();
  if (!mDisplay || !system || (!system->CaptureWindow() && !system->WindowImplUnderPointer())) {
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  // With None as source the move is unconditional, and the root as destination makes the point
  // absolute on the screen.
  XWarpPointer(mDisplay->Handle(), None, mDisplay->RootWindowId(), 0, 0, 0, 0, point.mX, point.mY);
  XFlush(mDisplay->Handle());
}

bool TCursorImpl::IsButtonDown(TButton button) const {
  if (!mDisplay) {
    return false;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(mDisplay->Handle(), mDisplay->RootWindowId(), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    return false;
  }
  // X counts the middle button as 2 and the right one as 3, hence the crossed masks. With the
  // first and third held the mask has 0x100 and 0x400 set: primary and secondary give true, middle
  // (0x200) false.
  switch (button) {
    case kPrimaryButton:
      return (mask & Button1Mask) != 0;
    case kSecondaryButton:
      return (mask & Button3Mask) != 0;
    case kMiddleButton:
      return (mask & Button2Mask) != 0;
  }
  return false;
}

void RegisterCursor() { TCursor::CreateInstanceOf<TCursorImpl>()->OnCreated(); }
