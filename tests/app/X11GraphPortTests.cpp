/*
 * Checks the X11 graph port against a private Xvfb server by reading windows back and comparing
 * them pixel by pixel with what should have been presented. Each test starts a server and lets the
 * port connect to it. Most then make a small window whose back buffer comes from that port. The
 * connection is shared through TX11Display and guarded by its lock, and live surfaces keep it
 * open, so window, port and server have to be released in that order. Further tests cover error
 * trapping, retried puts and the switch between windowed mode and full screen.
 */
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/DirtyRects.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "app/platform/x11/X11Display.h"
#include "app/windows/PresentableWindow.h"
#include "app/windows/Window.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/app/XvfbSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window of the test's own on the graph port's connection, with a back buffer from the port.
class TX11TestWindow : public TWindow, public TPresentableWindow {
public:
  // The connection has to exist already, so the port is created before the window. The lock is
  // held to the end of the constructor and is recursive, so this thread may take it again inside
  // CreateSurface.
  TX11TestWindow(TGraphPort& port, int width, int height, bool resizable = true)
      : TWindow(nullptr, kMainWindow), mResizable(resizable) {
    TX11Display* display = TX11Display::Current();
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    ::Display* handle = display->Handle();
    // The last argument is the background colour, which the tests expect to find wherever nothing
    // was presented.
    mWindow = XCreateSimpleWindow(handle, Window(display->RootWindowId()), 0, 0, unsigned(width), unsigned(height),
                                  0, 0, 0x00102030);
    XMapWindow(handle, mWindow);
    XSync(handle, False);
    // Fills the mapped window with its background, so that a read before the first present gives
    // known pixels.
    XClearWindow(handle, mWindow);
    XSync(handle, False);
    mBackBuffer = port.CreateSurface({width, height});
  }
  // Needs a current connection. The members are destroyed after this body, so the back buffer
  // still holds the connection while the window is being destroyed.
  ~TX11TestWindow() override {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    XDestroyWindow(TX11Display::Current()->Handle(), mWindow);
    XSync(TX11Display::Current()->Handle(), False);
  }

  unsigned long PresentationWindowId() const override { return mWindow; }
  TSurface* BackBufferSurface() const override { return mBackBuffer.Get(); }
  TRatio PresentationScaleRatio() const override { return mRatio; }
  bool IsPresentationShown() const override { return true; }
  bool IsPresentationResizable() const override { return mResizable; }

  // The window's pixels as the server holds them.
  std::vector<uint32_t> ReadBack() const {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    ::Display* handle = TX11Display::Current()->Handle();
    const TPointT<int> size = mBackBuffer->Size();
    // The server refuses to read parts of a window that lie off the screen. The windows sit at (0,
    // 0) and are smaller than the 320 x 200 screen, which keeps the whole read valid.
    XImage* image = XGetImage(handle, mWindow, 0, 0, unsigned(size.mX), unsigned(size.mY), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    // Without an image the result is empty, which callers can tell by its size. Otherwise the
    // pixels go row by row, so (x, y) is at y * width + x.
    if (image) {
      for (int y = 0; y < size.mY; ++y) {
        for (int x = 0; x < size.mX; ++x) {
          pixels.push_back(uint32_t(XGetPixel(image, x, y)));
        }
      }
      XDestroyImage(image);
    }
    return pixels;
  }

  TPtr<TSurface> mBackBuffer;
  TRatio mRatio{1, 1};

private:
  Window mWindow = 0;
  bool mResizable;
};

// A pattern no two neighbouring pixels share.
void X11FillPattern(TSurface& surface) {
  // The surface stays locked for as long as its pixels are written.
  surface.Lock();
  const TPointT<int> size = surface.Size();
  auto& pixels = static_cast<TPixelCopySurface&>(surface);
  for (int y = 0; y < size.mY; ++y) {
    for (int x = 0; x < size.mX; ++x) {
      // The pixel (2, 1), for example, becomes (14, 5, 9). The mask keeps each channel within 0 to
      // 255 when the product runs over.
      pixels.SetPixelAt({x, y}, TColor((x * 7) & 255, (y * 5) & 255, (x + y) * 3 & 255));
    }
  }
  surface.Unlock();
}

// Returns the raw pixel value without the bits the window does not show. The 32-bit surfaces set
// their top byte, which would otherwise spoil a comparison with the window's pixels.
uint32_t X11NativeAt(TSurface& surface, int x, int y, uint32_t visibleBits) {
  surface.Lock();
  const uint32_t native = static_cast<TPixelCopySurface&>(surface).PixelCopy()->GetPixel({x, y});
  surface.Unlock();
  return native & visibleBits;
}

class X11GraphPortTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
  }
  void TearDown() override {
    // The window goes first because its destructor talks to the server through the connection, and
    // the server last because port and surfaces are still its clients.
    mWindow = nullptr;
    TGraphPort::DestroyInstance();
    mServer.reset();
    AppFrameworkTest::TearDown();
  }

  // False (and the test skips) when no Xvfb can be started.
  bool StartServer(int depth, std::vector<std::string> disabled = {}) {
    mServer = std::make_unique<TXvfbServer>(320, 200, depth, std::move(disabled));
    if (!mServer->IsRunning()) {
      return false;
    }
    RegisterGraphPort();
    // A running server is not enough: the port must also have opened its connection, or the tests
    // have nothing to draw on.
    return TGraphPort::Instance()->Display() != nullptr;
  }
  TGraphPortImpl& Port() { return static_cast<TGraphPortImpl&>(*TGraphPort::Instance()); }
  // At depth 24 the colour takes the low 24 bits of a pixel, at depth 16 the low 16.
  uint32_t VisibleBits() const {
    return TX11Display::Current()->VisualFormat().mDepth >= 24 ? 0x00FFFFFFu : 0x0000FFFFu;
  }

  // Presents the rectangles through the port and checks the window: the back buffer's pixels
  // inside the merged dirty bands, the window's background everywhere else.
  void ExpectPresented(const std::vector<TRectT<int>>& rects, TGraphPortImpl::TPresentPath path) {
    TSurface& back = *mWindow->mBackBuffer;
    const TPointT<int> size = back.Size();
    // Taken before the present as the reference for every pixel outside the dirty bands.
    const std::vector<uint32_t> before = mWindow->ReadBack();
    // Also catches a failed read, which gives an empty list. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(before.size(), size_t(size.mX * size.mY));
    X11FillPattern(back);
    Port().BlitDirtyRects(*mWindow, rects);
    EXPECT_EQ(Port().LastPresentPath(), path);
    const std::vector<uint32_t> after = mWindow->ReadBack();

    // The expected area is worked out here with the same band merging and scaling, because merged
    // bands may cover more than the single rectangles.
    TDirtyScanlines dirty({0, 0, size.mX, size.mY});
    for (const TRectT<int>& rect : rects) {
      dirty.AddRect(RectToPixelsByRatio(rect, mWindow->mRatio));
    }
    std::deque<TRectT<int>> presented;
    dirty.CollectRects(presented);
    int mismatches = 0;
    for (int y = 0; y < size.mY; ++y) {
      for (int x = 0; x < size.mX; ++x) {
        bool inside = false;
        for (const TRectT<int>& rect : presented) {
          inside = inside || rect.ContainsPoint({x, y});
        }
        const uint32_t expected = inside ? X11NativeAt(back, x, y, VisibleBits()) : before[size_t(y * size.mX + x)];
        // Every differing pixel is counted, but only the first four are described, so a wholly
        // wrong image does not flood the output.
        if ((after[size_t(y * size.mX + x)] & VisibleBits()) != (expected & VisibleBits()) && ++mismatches < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " inside" : " outside") << " the presented bands";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  std::unique_ptr<TXvfbServer> mServer;
  TPtr<TX11TestWindow> mWindow;
};

TEST_F(X11GraphPortTest, SurfacesTakeTheFormatOfTheScreensVisual) {
  struct TCase {
    int mDepth;
    TPixelFormatCode mCode;
    int mBits;
  };
  // Each depth needs a server of its own, so everything is taken down again at the end of the
  // round.
  for (const TCase& testCase : std::vector<TCase>{{24, kPixelFormatBgra32, 32}, {16, kPixelFormatRgb565, 16}}) {
    SCOPED_TRACE("depth " + std::to_string(testCase.mDepth));
    if (!StartServer(testCase.mDepth)) {
      GTEST_SKIP() << "no X server: " << mServer->Failure();
    }
    TPtr<TSurface> surface = Port().CreateSurface({33, 7});
    auto& impl = static_cast<TSurfaceImpl&>(*surface);
    EXPECT_EQ(impl.PixelFormatRecord().mFormatCode, testCase.mCode);
    EXPECT_EQ(surface->BitDepth(), testCase.mBits);
    EXPECT_TRUE(impl.IsSharedMemory()) << "Xvfb offers MIT-SHM to local clients";
    ASSERT_NE(impl.Image(), nullptr);
    if (testCase.mDepth == 24) {
      for (const TColor& colour : {TColor(0, 0, 0), TColor(255, 255, 255), TColor(1, 2, 3), TColor(200, 0, 90)}) {
        // The top byte is set for each of the colours, black included.
        EXPECT_EQ(surface->NativeFromColor(colour) & 0xFF000000u, 0xFF000000u);
      }
    } else {
      const TSurfacePixelFormatRecord& record = impl.PixelFormatRecord();
      // In 565 blue takes bits 0 to 4, green 5 to 10 and red 11 to 15.
      EXPECT_EQ(std::vector<int>({record.mRedShift, record.mGreenShift, record.mBlueShift}),
                std::vector<int>({11, 5, 0}));
      EXPECT_EQ(surface->NativeFromColor(TColor(255, 255, 255)), 0xFFFFu);
      // Going back to eight bits leaves the lost low bits at zero: 31 * 8 = 248 for red and blue,
      // 63 * 4 = 252 for green.
      EXPECT_EQ(surface->ColorFromNative(0xFFFF), TColor(248, 252, 248));
    }
    // The port goes while the surface is still alive, to show that the surface alone keeps the
    // connection open. Swapping the two releases would not test that.
    TGraphPort::DestroyInstance();
    EXPECT_NE(TX11Display::Current(), nullptr) << "a live surface's image holds the connection";
    surface = nullptr;
    EXPECT_EQ(TX11Display::Current(), nullptr) << "the last user closed the connection";
    mServer.reset();
  }
}

TEST_F(X11GraphPortTest, ThePortInstallsTheServersScreen) {
  if (!StartServer(24)) {
    GTEST_SKIP() << "no X server";
  }
  const TScreen* screen = InstalledScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->DesktopWorkArea(), TRectT<int>(0, 0, 320, 200)) << "no window manager: the root's size";
  // The point lies outside the 320 x 200 screen, and the nearest monitor is still the only one
  // there is.
  EXPECT_EQ(screen->NearestMonitor({1000, 1000}).mArea, TRectT<int>(0, 0, 320, 200));
  EXPECT_GT(screen->LogicalDpi(), 0) << "from the screen's millimetres";
  TGraphPort::DestroyInstance();
  EXPECT_EQ(InstalledScreen(), nullptr) << "the port takes its screen with it";
}

// A global, because Xlib calls a plain function and hands it no pointer of the caller's.
int gX11TestHandlerCalls = 0;
int X11TestHostHandler(Display*, XErrorEvent*) {
  ++gX11TestHandlerCalls;
  return 0;
}

TEST_F(X11GraphPortTest, AProvokedErrorIsCaughtAndTheHostsHandlerStays) {
  if (!StartServer(24)) {
    GTEST_SKIP() << "no X server";
  }
  // Stands in for a handler the host set before. The one it replaces is kept to be put back at the
  // end.
  const XErrorHandler hostDefault = XSetErrorHandler(&X11TestHostHandler);
  gX11TestHandlerCalls = 0;
  {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    Display* display = TX11Display::Current()->Handle();
    // A segment removed before the server attaches it cannot be attached.
    XShmSegmentInfo segment{};
    segment.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(segment.shmid, 0);
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    // Removal only marks the segment while it is still attached. It disappears with the shmdt
    // below, which leaves an id that no longer names anything.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    shmdt(segment.shmaddr);
    // Set before the request, so that the trap is in place when the error arrives.
    TX11ErrorTrap trap(display);
    // The call only queues the request, so its return value says nothing about the refusal. The
    // error code comes from Finish().
    XShmAttach(display, &segment);
    EXPECT_NE(trap.Finish(), 0) << "the server refused the attach";
  }
  EXPECT_EQ(gX11TestHandlerCalls, 0) << "our error never reached the host";
  // XSetErrorHandler returns the handler it replaces, so this one call both checks that ours was
  // back and restores the first one.
  EXPECT_EQ(XSetErrorHandler(hostDefault), &X11TestHostHandler) << "the host's handler is back in place";
}

TEST_F(X11GraphPortTest, EachPresentPathPutsTheDirtyBandsAndNothingElse) {
  struct TCase {
    int mDepth;
    bool mWithSharedMemory;
    bool mCompatibility;
    TGraphPortImpl::TPresentPath mPath;
  };
  // Shared memory is used when the server offers it and compatibility mode is off. Either
  // condition alone is enough to bring the plain put.
  const std::vector<TCase> cases = {
      {24, true, true, TGraphPortImpl::kPlainPut},          {24, true, false, TGraphPortImpl::kSharedMemoryPut},
      {24, false, false, TGraphPortImpl::kPlainPut},        {16, true, false, TGraphPortImpl::kSharedMemoryPut},
      {16, true, true, TGraphPortImpl::kPlainPut},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE("depth " + std::to_string(testCase.mDepth) + (testCase.mWithSharedMemory ? "" : " without MIT-SHM") +
                 (testCase.mCompatibility ? ", compatibility mode" : ""));
    std::vector<std::string> disabled;
    if (!testCase.mWithSharedMemory) {
      disabled.push_back("MIT-SHM");
    }
    if (!StartServer(testCase.mDepth, disabled)) {
      GTEST_SKIP() << "no X server";
    }
    TGraphPortPrefs::Instance()->mCompatibilityBlitMode.SetValue(testCase.mCompatibility);
    mWindow = new TX11TestWindow(Port(), 96, 40);
    // The surface's memory depends on the server alone. Compatibility mode changes how it is put,
    // not how it is allocated.
    EXPECT_EQ(static_cast<TSurfaceImpl&>(*mWindow->mBackBuffer).IsSharedMemory(), testCase.mWithSharedMemory);
    // The first rectangle covers rows 10 to 18 and the second 30 to 34. The rows between are
    // clean, so the two cannot merge and two puts are counted.
    ExpectPresented({{10, 10, 30, 9}, {60, 30, 5, 5}}, testCase.mPath);
    EXPECT_EQ(Port().LastPresentRectCount(), 2) << "two runs of bands";
    // The next round starts another server, so nothing may keep the old connection open.
    mWindow = nullptr;
    TGraphPort::DestroyInstance();
    mServer.reset();
  }
}

TEST_F(X11GraphPortTest, AnEmptyListPresentsNothingAndScaledWindowsPresentPixels) {
  if (!StartServer(24)) {
    GTEST_SKIP() << "no X server";
  }
  mWindow = new TX11TestWindow(Port(), 64, 32);
  Port().BlitDirtyRects(*mWindow, {});
  EXPECT_EQ(Port().LastPresentPath(), TGraphPortImpl::kNotPresented);

  // Logical rectangles of a window at 150 %: (4, 4, 8, 8) covers the pixels (6, 6, 12, 12).
  mWindow->mRatio = {12, 8};
  ExpectPresented({{4, 4, 8, 8}}, TGraphPortImpl::kPlainPut);
}

TEST_F(X11GraphPortTest, ABlitToTheWindowIsStretchedToTheWindowsPixels) {
  if (!StartServer(24)) {
    GTEST_SKIP() << "no X server";
  }
  mWindow = new TX11TestWindow(Port(), 64, 32);
  const TPtr<TSurface> image = Port().CreateOffscreenSurface({4, 4}, 0, nullptr);
  image->Fill(TColor(250, 0, 0));
  // A single blue corner in a red image shows both where the image lands and how far each pixel is
  // stretched.
  static_cast<TPixelCopySurface&>(*image).SetPixelAt({0, 0}, TColor(0, 0, 250));
  // 16 / 8 doubles everything: the target (2, 2) becomes pixel (4, 4), and the 4 x 4 image covers
  // 8 x 8 pixels, 4 to 11 in both directions.
  mWindow->mRatio = {16, 8};
  Port().BlitToWindow(*mWindow, {2, 2}, *image, {0, 0, 4, 4});
  EXPECT_EQ(Port().LastPresentPath(), TGraphPortImpl::kPlainPut);
  const std::vector<uint32_t> pixels = mWindow->ReadBack();
  // 64 is the width of the window made above, and the mask drops the bits that carry no colour.
  const auto at = [&](int x, int y) { return pixels[size_t(y * 64 + x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(4, 4), 0x0000FAu) << "the blue corner, doubled";
  EXPECT_EQ(at(5, 5), 0x0000FAu);
  EXPECT_EQ(at(6, 6), 0xFA0000u);
  EXPECT_EQ(at(11, 11), 0xFA0000u) << "8 x 8 window pixels from 4 x 4";
  EXPECT_EQ(at(12, 12), 0x102030u) << "the background";
}

// Fails the first puts as a server short of resources would, then succeeds.
class TBusyPutPort : public TGraphPortImpl {
public:
  // Counts down with every put, also past zero, so each case has to set it anew.
  int mFailures = 0;
  int mResult = BadAlloc;
  int mPuts = 0;

protected:
  int PutRect(unsigned long window, TSurfaceImpl& surface, const TRectT<int>& source,
              const TPointT<int>& destination, bool sharedMemory) override {
    ++mPuts;
    if (mFailures-- > 0) {
      // Returns without calling the base, so a refused put draws nothing.
      return mResult;
    }
    return TGraphPortImpl::PutRect(window, surface, source, destination, sharedMemory);
  }
};

TEST_F(X11GraphPortTest, ARefusedPutIsRetriedAndOtherErrorsAreLoggedByName) {
  mServer = std::make_unique<TXvfbServer>(320, 200, 24);
  if (!mServer->IsRunning()) {
    GTEST_SKIP() << "no X server";
  }
  // The port is created here instead of through StartServer, because the test needs its own
  // subclass as the instance.
  auto& port = static_cast<TBusyPutPort&>(*TGraphPort::CreateInstanceOf<TBusyPutPort>());
  mWindow = new TX11TestWindow(port, 32, 16);
  struct TCase {
    int mFailures;
    int mResult;
    int mPuts;
    int mPresented;
    const char* mLogged;
  };
  // With three BadAlloc answers the fourth put succeeds, so there are 4 puts, 1 rectangle and no
  // log entry. BadDrawable is not retried and gives up after one put. A hundred failures outlast
  // the retries, which leaves the first put plus kMaxPutRetries.
  for (const TCase& testCase : std::vector<TCase>{{3, BadAlloc, 4, 1, nullptr},
                                                  {1, BadDrawable, 1, 0, "Putting an image FAILED (BadDrawable)"},
                                                  {100, BadAlloc, TGraphPortImpl::kMaxPutRetries + 1, 0,
                                                   "Putting an image FAILED (BadAlloc)"}}) {
    SCOPED_TRACE(testCase.mFailures);
    const TLogRecorder log;
    port.mFailures = testCase.mFailures;
    port.mResult = testCase.mResult;
    port.mPuts = 0;
    port.BlitDirtyRects(*mWindow, {{0, 0, 8, 2}});
    EXPECT_EQ(port.mPuts, testCase.mPuts);
    EXPECT_EQ(port.LastPresentRectCount(), testCase.mPresented);
    std::vector<std::string> texts;
    for (const auto& [category, text] : log.Recorded()) {
      if (category == u"GraphPort") {
        texts.push_back(TString(text.c_str()).ToStdString(TString::kEncodingUtf8));
      }
    }
    EXPECT_EQ(texts, testCase.mLogged ? std::vector<std::string>{testCase.mLogged} : std::vector<std::string>{});
  }
  // 200 is not an error code of the core protocol, so the text falls back to the number.
  EXPECT_EQ(TGraphPortImpl::X11ErrorName(200).ToStdString(), "error 200");
}

// Cancels every switch of the window mode, and counts the after-events.
class TX11ModeListener : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  // The before-event carries the answer back: the port reads mCancel from it after the listeners
  // have run. With the listener's own mCancel at false the switch goes ahead and is merely
  // counted.
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (auto* before = dynamic_cast<TBeforeSwitchingWindowedModeEvent*>(event)) {
      ++mBefore;
      before->mCancel = mCancel;
    } else if (dynamic_cast<TAfterSwitchingWindowedModeEvent*>(event)) {
      ++mAfter;
    }
    return 1;
  }
  bool mCancel = false;
  int mBefore = 0;
  int mAfter = 0;
};

class TX11MainWindowPort : public TGraphPortImpl {
public:
  // Lets the test name the main window directly, since the mode switch works on that one.
  void SetMainWindow(TWindow* window) { mMainWindow = window; }
};

class X11WindowModeTest : public ApplicationTest {
protected:
  void TearDown() override {
    mModeWindow = nullptr;
    TGraphPort::DestroyInstance();
    // Full screen changes what the screen functions report for the whole process, so it is undone
    // here for the tests that follow.
    SetFullscreenOverride(false, TRectT<int>());
    mServer.reset();
    ApplicationTest::TearDown();
  }
  // Returns null when no server can be started, and the caller then skips. The application has to
  // be started before, as both tests do.
  TX11MainWindowPort* StartPort(bool resizable) {
    mServer = std::make_unique<TXvfbServer>(320, 200, 24);
    if (!mServer->IsRunning()) {
      return nullptr;
    }
    auto* port = static_cast<TX11MainWindowPort*>(TGraphPort::CreateInstanceOf<TX11MainWindowPort>());
    mModeWindow = new TX11TestWindow(*port, 40, 30, resizable);
    port->SetMainWindow(mModeWindow.Get());
    return port;
  }

  std::unique_ptr<TXvfbServer> mServer;
  TPtr<TX11TestWindow> mModeWindow;
};

TEST_F(X11WindowModeTest, ACancelledSwitchLeavesTheModeAndSendsNoAfterEvent) {
  StartApplication();
  TX11MainWindowPort* port = StartPort(true);
  if (!port) {
    GTEST_SKIP() << "no X server";
  }
  TPtr<TX11ModeListener> listener(new TX11ModeListener());
  listener->mCancel = true;
  port->SetWindowMode(TGraphPort::kWindowed);
  // The port had no mode yet, and after the cancelled switch it still has none, instead of falling
  // back to another.
  EXPECT_EQ(port->WindowMode(), TGraphPort::kNoWindowMode);
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(listener->mBefore, 1);
  EXPECT_EQ(listener->mAfter, 0);

  listener->mCancel = false;
  port->SetWindowMode(TGraphPort::kFullscreen);
  EXPECT_EQ(port->WindowMode(), TGraphPort::kFullscreen);
  EXPECT_TRUE(port->IsOpen());
  // Still one after two attempts, because the cancelled switch sent no after-event.
  EXPECT_EQ(listener->mAfter, 1);
  EXPECT_EQ(GetScreenWorkArea({5, 5}), GetMonitorRect({5, 5})) << "full screen covers the whole monitor";
  port->SetWindowMode(TGraphPort::kFullscreen);
  // The two are the cancelled switch and the one to full screen. The repeated request returns
  // before it asks the listeners.
  EXPECT_EQ(listener->mBefore, 2) << "the same mode again changes nothing";
}

TEST_F(X11WindowModeTest, AWindowThatMayNotBeResizedRunsWindowed) {
  StartApplication();
  TX11MainWindowPort* port = StartPort(false);
  if (!port) {
    GTEST_SKIP() << "no X server";
  }
  const TLogRecorder log;
  // Full screen is asked for, but the window was made as not resizable, so the port settles on
  // windowed and logs that it did.
  port->SetWindowMode(TGraphPort::kFullscreen);
  EXPECT_EQ(port->WindowMode(), TGraphPort::kWindowed);
  bool enforced = false;
  for (const auto& [category, text] : log.Recorded()) {
    enforced = enforced || (category == u"GraphPort" && text == u"Enforce running windowed");
  }
  EXPECT_TRUE(enforced);
  // The preference now asks for full screen. Applying it is refused again, and the port writes the
  // real mode back, so the setting does not claim a mode that is not in use.
  TGraphPortPrefs::Instance()->mWindowedMode.SetValue(false);
  port->ApplyWindowedModePreference();
  EXPECT_TRUE(TGraphPortPrefs::Instance()->mWindowedMode.Value()) << "the refused switch shows as windowed";
}

}  // namespace
