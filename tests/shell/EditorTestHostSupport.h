#pragma once

// What the stand-in hosts' editor scenarios share: an Xvfb of the scenario's own (no window
// manager), the host's side of it on a connection of the host's own (a top-level window with a
// child that the host hands to the plug-in's editor), window geometry and children, a click
// through XTest, and the host window's screenshot compared with a golden image
// (tests/data/golden/<name>.png; LUMBO_UPDATE_GOLDEN_FILES=1 writes it). Include after
// TestHostSupport.h.

// gtest (through the golden images) before Xlib, whose macros would break it.
#include "tests/support/GoldenImage.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test_host {

// Where the editor's "Editor" toggle lies in its window: below the "Macros" toggle, past the
// logo group of the global properties bar.
inline constexpr std::pair<int, int> kEditorTogglePoint{134, 36};

class TEditorHostDisplay {
public:
  // A screen large enough for the full editor at 150 %.
  TEditorHostDisplay() : mServer(2560, 1600, 24) {
    if (!mServer.IsRunning()) {
      return;
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    if (!mDisplay) {
      return;
    }
    mTop = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 2400, 1500, 0, 0, 0x202020);
    XStoreName(mDisplay, mTop, "Editor Test Host");
    mParent = XCreateSimpleWindow(mDisplay, mTop, 0, 0, 100, 100, 0, 0, 0x000000);
    XSelectInput(mDisplay, mParent, StructureNotifyMask);
    XMapWindow(mDisplay, mParent);
    XMapWindow(mDisplay, mTop);
    XSync(mDisplay, False);
  }
  ~TEditorHostDisplay() {
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
  }
  TEditorHostDisplay(const TEditorHostDisplay&) = delete;
  TEditorHostDisplay& operator=(const TEditorHostDisplay&) = delete;

  // The plug-in may resize the host's window from a thread of its own (the shells' timer draws
  // for a VST3 host without a run loop and asks the frame for sizes there): every use of the
  // host's connection through this class is under one lock, as Xlib without XInitThreads needs.
  bool IsReady() const { return mDisplay != nullptr; }
  // Waits until the server has handled every request of the host's connection.
  void Sync() {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    XSync(mDisplay, False);
  }
  const std::string& Failure() const { return mServer.Failure(); }
  Display* XDisplay() const { return mDisplay; }
  Window Parent() const { return mParent; }

  void Resize(Window window, int width, int height) {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    XResizeWindow(mDisplay, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(mDisplay, False);
  }
  struct TSize {
    int mWidth = 0;
    int mHeight = 0;
    bool operator==(const TSize&) const = default;
  };
  TSize SizeOf(Window window) {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    XSync(mDisplay, False);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(mDisplay, window, &root, &x, &y, &width, &height, &border, &depth)) {
      return {};
    }
    return {static_cast<int>(width), static_cast<int>(height)};
  }
  std::vector<Window> ChildrenOf(Window window) {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    XSync(mDisplay, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(mDisplay, window, &root, &parent, &children, &count)) {
      result.assign(children, children + count);
    }
    if (children) {
      XFree(children);
    }
    return result;
  }
  // A left click at the point of the window; the pointer leaves to the screen's far corner
  // afterwards, so that nothing stays hovered.
  void Click(Window window, int x, int y) {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, 0);
    XTestFakeButtonEvent(mDisplay, 1, True, 0);
    XTestFakeButtonEvent(mDisplay, 1, False, 0);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), DisplayWidth(mDisplay, DefaultScreen(mDisplay)) - 1,
                         DisplayHeight(mDisplay, DefaultScreen(mDisplay)) - 1, 0);
    XSync(mDisplay, False);
  }
  // The window's pixels as the screen shows them.
  TGoldenImage Screenshot(Window window) {
    const std::lock_guard<std::recursive_mutex> lock(mLock);
    const TSize size = SizeOf(window);
    TGoldenImage image{size.mWidth, size.mHeight, {}};
    XImage* pixels = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(size.mWidth),
                               static_cast<unsigned>(size.mHeight), AllPlanes, ZPixmap);
    if (!pixels) {
      return {};
    }
    image.mRgb.reserve(static_cast<std::size_t>(size.mWidth) * static_cast<std::size_t>(size.mHeight) * 3);
    for (int y = 0; y < size.mHeight; ++y) {
      for (int x = 0; x < size.mWidth; ++x) {
        const unsigned long pixel = XGetPixel(pixels, x, y);
        image.mRgb.push_back(static_cast<uint8_t>((pixel >> 16) & 0xFF));
        image.mRgb.push_back(static_cast<uint8_t>((pixel >> 8) & 0xFF));
        image.mRgb.push_back(static_cast<uint8_t>(pixel & 0xFF));
      }
    }
    XDestroyImage(pixels);
    return image;
  }

private:
  std::recursive_mutex mLock;
  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  Window mTop = 0;
  Window mParent = 0;
};

// Compares the image with tests/data/golden/<name>.png (or writes it while updating); a
// mismatch writes the actual image into the temporary folder and fails the check.
inline void CheckGoldenImage(const TGoldenImage& actual, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(LUMBO_TEST_DATA_DIR) / "golden" / (name + ".png");
  if (IsUpdatingGoldenFiles()) {
    std::filesystem::create_directories(path.parent_path());
    Check(WriteGoldenPng(path, actual), "the golden image " + path.string() + " is written");
    return;
  }
  TGoldenImage expected;
  if (!ReadGoldenPng(path, expected)) {
    Check(false, "the golden image " + path.string() + " exists (LUMBO_UPDATE_GOLDEN_FILES=1 writes it)");
    return;
  }
  if (actual == expected) {
    return;
  }
  const std::string actualPath = (std::filesystem::temp_directory_path() / (name + "-actual.png")).string();
  WriteGoldenPng(actualPath, actual);
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t at = 0; at < std::min(actual.mRgb.size(), expected.mRgb.size()); at += 3) {
    if (actual.mRgb[at] != expected.mRgb[at] || actual.mRgb[at + 1] != expected.mRgb[at + 1] ||
        actual.mRgb[at + 2] != expected.mRgb[at + 2]) {
      first = differing++ == 0 ? at / 3 : first;
    }
  }
  const int width = std::max(1, actual.mWidth);
  Check(false, "the screenshot matches " + path.string() + " (actual " + std::to_string(actual.mWidth) + "x" +
                   std::to_string(actual.mHeight) + " in " + actualPath + "; " + std::to_string(differing) +
                   " pixels differ, the first at " + std::to_string(static_cast<int>(first) % width) + ", " +
                   std::to_string(static_cast<int>(first) / width) + ")");
}

}  // namespace test_host
