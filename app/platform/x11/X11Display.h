#pragma once

// TX11Display: the one Xlib connection of the process, of our own (the host keeps its own).
// The first graph port opens it (XOpenDisplay of $DISPLAY) and the last one closes it; every
// instance of the library in the process shares it.
//
// Xlib is used without XInitThreads: every request through the connection is made while
// holding Lock(), since the host's GUI thread and the shell's idle timer may both act for
// instances.
//
//   if (TX11Display* display = TX11Display::Acquire()) {
//     const std::lock_guard<std::recursive_mutex> lock(display->Lock());
//     ...
//     TX11Display::Release();
//   }
//
// Without a display (no $DISPLAY, or the server refuses) Acquire answers null and logs
// "No X11 display: the editor cannot be shown" under "GraphPort", once per process.

#include <cstdint>
#include <mutex>

struct _XDisplay;

// What a visual's pixels hold.
struct TX11VisualFormat {
  int mDepth = 24;
  // Of the server's image format for that depth (24-bit visuals are 32 bits a pixel).
  int mBitsPerPixel = 32;
  uint32_t mRedMask = 0x00FF0000;
  uint32_t mGreenMask = 0x0000FF00;
  uint32_t mBlueMask = 0x000000FF;
  // The Xlib Visual (an unnamed type, so not declared here).
  void* mVisual = nullptr;

  bool operator==(const TX11VisualFormat& other) const {
    return mDepth == other.mDepth && mBitsPerPixel == other.mBitsPerPixel && mRedMask == other.mRedMask &&
           mGreenMask == other.mGreenMask && mBlueMask == other.mBlueMask;
  }
};

class TX11Display {
public:
  // The connection, opened for the first user; null when none can be opened. Each successful
  // Acquire is matched by one Release.
  static TX11Display* Acquire();
  static void Release();
  // The open connection, or null; takes no reference.
  static TX11Display* Current();
  // The lock that every use of the connection holds (recursive: helpers lock again).
  static std::recursive_mutex& Lock();

  _XDisplay* Handle() const { return mDisplay; }
  int ScreenNumber() const { return mScreen; }
  unsigned long RootWindowId() const;
  // The default visual of the screen, read when the connection opened or at the last
  // RereadVisual.
  const TX11VisualFormat& VisualFormat() const { return mVisualFormat; }
  // Reads the default visual again (after the display's settings changed); true when the
  // format differs from the one before.
  bool RereadVisual();
  // The server offers MIT-SHM images (and it is not switched off for this process).
  bool HasSharedMemory() const { return mHasSharedMemory; }
  // Tests: take the path without shared memory even where the server offers it.
  void DisableSharedMemory() { mHasSharedMemory = false; }

  // Tests: the next failure to open logs again.
  static void ForgetOpenFailure();

private:
  TX11Display(_XDisplay* display);
  ~TX11Display();

  _XDisplay* mDisplay = nullptr;
  int mScreen = 0;
  TX11VisualFormat mVisualFormat;
  bool mHasSharedMemory = false;
};

// Run with the connection just before it closes, once set: the clipboards (X11Clipboard.h), made
// over the connection above it, set it when the first is made and forget theirs then.
using TX11ConnectionClosingHook = void (*)(_XDisplay* display);
void SetX11ConnectionClosingHook(TX11ConnectionClosingHook hook);

// Catches the X errors of the requests made while it lives (on our connection only; errors of
// other connections go on to the handler that was installed before). Finish syncs with the
// server and puts the previous handler back at once; the destructor does so when Finish was
// not called. Hold TX11Display::Lock() around its whole life.
class TX11ErrorTrap {
public:
  explicit TX11ErrorTrap(_XDisplay* display);
  ~TX11ErrorTrap();
  TX11ErrorTrap(const TX11ErrorTrap&) = delete;
  TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;

  // The first error's code, 0 when none came.
  int Finish();

private:
  _XDisplay* mDisplay;
  bool mFinished = false;
};
