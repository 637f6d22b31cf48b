// The window system's own X11 windows as the graph port's presentation targets: a back buffer
// put through the real port reaches the X server at once, read back with XGetImage.

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include "app/graphics/surface/PixelCopySurface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/PresentableWindow.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/app/XvfbSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// A window that draws nothing of its own: the test writes its back buffer.
class TPresentTestWindow : public TWindow {
public:
  TPresentTestWindow() : TWindow(nullptr, kMainWindow) {}
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }
};

// The pixels of a window rectangle as the server holds them (the visible 24 bits).
std::vector<uint32_t> PresentReadBack(Window window, const TRectT<int>& rect) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  ::Display* display = TX11Display::Current()->Handle();
  XSync(display, False);
  std::vector<uint32_t> pixels;
  XImage* image =
      XGetImage(display, window, rect.mX, rect.mY, unsigned(rect.mWidth), unsigned(rect.mHeight), AllPlanes, ZPixmap);
  if (image) {
    for (int y = 0; y < rect.mHeight; ++y) {
      for (int x = 0; x < rect.mWidth; ++x) {
        pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0x00FFFFFFu);
      }
    }
    XDestroyImage(image);
  }
  return pixels;
}

// The back buffer's pixels of a rectangle, as they go to the server.
std::vector<uint32_t> PresentSurfacePixels(TSurface& surface, const TRectT<int>& rect) {
  surface.Lock();
  std::vector<uint32_t> pixels;
  auto& copy = static_cast<TPixelCopySurface&>(surface);
  for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
    for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
      pixels.push_back(copy.PixelCopy()->GetPixel({x, y}) & 0x00FFFFFFu);
    }
  }
  surface.Unlock();
  return pixels;
}

// A pattern no two neighbouring pixels share.
void PresentFillPattern(TSurface& surface) {
  surface.Lock();
  const TPointT<int> size = surface.Size();
  auto& pixels = static_cast<TPixelCopySurface&>(surface);
  for (int y = 0; y < size.mY; ++y) {
    for (int x = 0; x < size.mX; ++x) {
      pixels.SetPixelAt({x, y}, TColor((x * 7 + 40) & 255, (y * 5 + 20) & 255, ((x + y) * 3 + 9) & 255));
    }
  }
  surface.Unlock();
}

// An Xvfb of the test's own, the real graph port on the process's connection and the X11
// window system over that same connection, as in the plug-in.
class X11WindowPresentTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    mServer = std::make_unique<TXvfbServer>(320, 200, 24);
    if (!mServer->IsRunning()) {
      GTEST_SKIP() << "no X server: " << mServer->Failure();
    }
    RegisterGraphPort();
    ASSERT_NE(TX11Display::Current(), nullptr);
    mSystem = std::make_unique<TX11WindowSystem>(TX11Display::Current()->Handle());
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
  }
  void TearDown() override {
    if (mWindow) {
      mWindow->DestroyNativeWindow();
      mWindow = nullptr;
    }
    // A window is let go of on the GUI queue; its back buffer still talks to the server.
    Communicator().ProcessAllCommands();
    if (mSystem) {
      Pump();
      TWinKeyboardHandler::DestroyInstance();
      mSystem->Uninstall();
      mSystem.reset();
    }
    TGraphPort::DestroyInstance();
    mServer.reset();
    AppFrameworkTest::TearDown();
  }

  void Pump() {
    {
      const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
      XSync(TX11Display::Current()->Handle(), False);
    }
    while (mSystem->DispatchOneMessage()) {
    }
  }
  TGraphPortImpl& Port() { return static_cast<TGraphPortImpl&>(*TGraphPort::Instance()); }

  // A shown 64 x 48 window with its back buffer.
  TX11Window& OpenWindow() {
    mWindow = new TPresentTestWindow();
    mWindow->NativeWindow()->SetSize({64, 48});
    mWindow->Show(false, false);
    Pump();
    return static_cast<TX11Window&>(*mWindow->NativeWindow());
  }

  std::unique_ptr<TXvfbServer> mServer;
  std::unique_ptr<TX11WindowSystem> mSystem;
  TPtr<TPresentTestWindow> mWindow;
};

TEST_F(X11WindowPresentTest, TheNativeWindowPresentsItsOwnersBackBuffer) {
  TX11Window& native = OpenWindow();
  const auto* presentable = dynamic_cast<const TPresentableWindow*>(&native);
  ASSERT_NE(presentable, nullptr);
  EXPECT_EQ(presentable->PresentationWindowId(), native.XWindow());
  ASSERT_NE(mWindow->Surface(), nullptr);
  EXPECT_EQ(presentable->BackBufferSurface(), mWindow->Surface());
  EXPECT_EQ(presentable->BackBufferSurface()->Size(), TPointT<int>(64, 48));
  EXPECT_TRUE(presentable->IsPresentationShown());
  EXPECT_EQ(presentable->IsPresentationResizable(), native.IsResizable());
}

TEST_F(X11WindowPresentTest, OneRectangleOfTheBackBufferReachesTheScreenAtOnce) {
  TX11Window& native = OpenWindow();
  ASSERT_TRUE(native.IsShown());
  TSurface& back = *mWindow->Surface();
  const TRectT<int> whole{0, 0, 64, 48};
  const std::vector<uint32_t> before = PresentReadBack(native.XWindow(), whole);
  ASSERT_EQ(before.size(), size_t(64 * 48));
  PresentFillPattern(back);

  const TRectT<int> part{10, 8, 20, 12};
  ASSERT_NE(PresentReadBack(native.XWindow(), part), PresentSurfacePixels(back, part))
      << "the pattern is not on the screen before the present";
  Port().BlitToWindow(*mWindow, {part.mX, part.mY}, back, part);
  EXPECT_EQ(PresentReadBack(native.XWindow(), part), PresentSurfacePixels(back, part));
  const std::vector<uint32_t> after = PresentReadBack(native.XWindow(), whole);
  int outsideChanged = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (!part.ContainsPoint({x, y}) && after[size_t(y * 64 + x)] != before[size_t(y * 64 + x)]) {
        ++outsideChanged;
      }
    }
  }
  EXPECT_EQ(outsideChanged, 0) << "only the rectangle was put";

  // The frame's path: the dirty rectangles of the whole window.
  Port().BlitDirtyRects(*mWindow, {whole});
  EXPECT_EQ(PresentReadBack(native.XWindow(), whole), PresentSurfacePixels(back, whole));
}

TEST_F(X11WindowPresentTest, ThePresentationFollowsTheWindowsVisibilityAndHandle) {
  TX11Window& native = OpenWindow();
  EXPECT_TRUE(native.IsPresentationShown());
  mWindow->Hide();
  Pump();
  EXPECT_FALSE(native.IsPresentationShown());
  mWindow->Show(false, false);
  Pump();
  EXPECT_TRUE(native.IsPresentationShown());

  TPtr<TSurface> surface = Port().CreateSurface({8, 8});
  native.DestroyHandle();
  EXPECT_EQ(native.PresentationWindowId(), 0u);
  EXPECT_FALSE(native.IsPresentationShown());
  // Nothing to put into: no request reaches the server (an X error would be logged).
  Port().BlitToWindow(*mWindow, {0, 0}, *surface, {0, 0, 8, 8});
  Port().BlitDirtyRects(*mWindow, {{0, 0, 8, 8}});
  EXPECT_EQ(Port().LastPresentPath(), TGraphPortImpl::kNotPresented);
}

}  // namespace
