/*
 * Checks pointer shapes, buttons and positions against an X server started for each test. The
 * fixture opens one connection for the window system and for the tests' own pointer moves, while
 * the cursor code can hold another through TX11Display. A typical test registers the cursor, shows
 * a window, moves the pointer over it, sets a shape and reads back through XFixes what the server
 * displays. Cursor files come from a folder that starts empty, and since registration reads them,
 * a test writes its files before it registers.
 */
#include <gtest/gtest.h>

#include "app/platform/x11/X11Cursor.h"

#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/services/CursorFile.h"
#include "app/windows/Window.h"
#include "base/text/ReadableException.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <filesystem>
#include <fstream>

namespace {

class TCursorTestWindow : public TWindow {
public:
  explicit TCursorTestWindow(TWindow* parent = nullptr) : TWindow(parent, TWindow::kMainWindow) {}
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }
  // The cast holds while the X11 window system is installed, as it is once SetUp has finished.
  Window XWindow() const { return static_cast<TX11Window&>(*NativeWindow()).XWindow(); }
};

// What the server shows as the pointer.
struct TShownCursor {
  int mWidth = 0;
  int mHeight = 0;
  int mHotspotX = 0;
  int mHotspotY = 0;
  std::vector<uint32_t> mPixels;
  bool operator==(const TShownCursor&) const = default;
};

// The EditText cursor the tests install: 32 × 32, a 4 × 20 bar with a half-transparent edge.
std::vector<uint8_t> EditTextCursorFile() {
  const int side = 32;
  const std::size_t stride = side * 4;
  const std::size_t maskStride = 4;
  // A 40-byte header, then 128 bytes of colour and 4 bytes of mask for each of the 32 rows: 40 +
  // 132 * 32 = 4264. With the 22 bytes of file header and directory entry the file has 4286.
  const std::size_t resource = 40 + (stride + maskStride) * side;
  std::vector<uint8_t> bytes(22 + resource, 0);
  const auto u16 = [&bytes](std::size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  const auto u32 = [&u16](std::size_t at, uint32_t value) {
    u16(at, value & 0xFFFF);
    u16(at + 2, value >> 16);
  };
  u16(2, 2);
  u16(4, 1);
  bytes[6] = side;
  bytes[7] = side;
  // In a cursor file these two directory fields hold the hotspot, here (14, 9).
  u16(10, 14);
  u16(12, 9);
  u32(14, static_cast<uint32_t>(resource));
  u32(18, 22);
  u32(22, 40);
  u32(26, side);
  // The height in the bitmap header counts the colour rows and the mask rows together, hence 64
  // for a 32-row image.
  u32(30, side * 2);
  u16(34, 1);
  u16(36, 32);
  for (int y = 4; y < 24; ++y) {
    for (int x = 12; x < 16; ++x) {
      // Bitmap rows are stored from the bottom up. The bar's first pixel, x 12 and y 4, lies in
      // stored row 27, at 62 + 27 * 128 + 48 = 3566.
      const std::size_t at = 22 + 40 + static_cast<std::size_t>(side - 1 - y) * stride + x * 4;
      const uint32_t colour = x == 15 ? 0x80FF0000u : 0xFF102030u;  // BGRA as a little-endian word
      u32(at, colour);
    }
  }
  return bytes;
}

class X11CursorTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    // The fake screen has the same 640 by 480 pixels as the server, so positions mean the same to
    // both.
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 640, 480}}, 0, 96));
    AppFrameworkTest::SetUp();
    mServer = std::make_unique<TXvfbServer>(640, 480, 24);
    if (!mServer->IsRunning()) {
      GTEST_SKIP() << mServer->Failure();
    }
    mDisplay = XOpenDisplay(mServer->DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(mDisplay, &eventBase, &errorBase));
    mResources = SettingsFolder() + "resources";
    std::filesystem::create_directories(mResources + "/Skin/Cursors");
    // Set before the windowing layer starts and before a test registers the cursor, so lookups go
    // to the test's own folder.
    mResourceVariable = std::make_unique<TScopedVariable>("LUMBO_RESOURCE_DIR", mResources);
    StartWindowing();
    TPresentingGraphPort::Create();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
  }
  void TearDown() override {
    // The order counts: the cursor goes first, then the windows, then the window system that
    // serves them. The connection is closed after its users are gone, and the server ends last.
    // After a skipped SetUp the pointers are null and their steps are passed over.
    TCursor::DestroyInstance();
    mWindows.clear();
    if (mSystem) {
      Pump();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    mResourceVariable.reset();
    AppFrameworkTest::TearDown();
    mServer.reset();
  }

  void WriteCursor(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(mResources + "/Skin/Cursors/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TCursorImpl& Register() {
    RegisterCursor();
    return static_cast<TCursorImpl&>(*TCursor::Instance());
  }
  // The window covers 200 by 100 pixels from the given corner, so one at (10, 10) reaches to (209,
  // 109). The fixture keeps the reference, and the returned one is good until mWindows drops it.
  TCursorTestWindow& ShownWindow(int x, int y) {
    mWindows.emplace_back(new TCursorTestWindow());
    TCursorTestWindow& window = *mWindows.back();
    window.NativeWindow()->SetPositionAndSize({x, y}, {200, 100});
    window.Show(false, false);
    Pump();
    return window;
  }
  void Pump() {
    // Waits until the server has handled all requests sent so far. False keeps the resulting
    // events in the queue for the loop below.
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  void MovePointer(int x, int y) {
    // With the root window as destination and no source window, the coordinates are absolute and
    // the move is unconditional.
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, x, y);
    Pump();
  }
  TShownCursor Shown() {
    // The server keeps no order between two connections. The cursor's requests are therefore
    // completed on its own connection before the image is asked for on the other.
    if (TX11Display* display = TX11Display::Current()) {
      XSync(display->Handle(), False);
    }
    XSync(mDisplay, False);
    TShownCursor shown;
    // Without an image the result stays 0 by 0 with no pixels.
    if (XFixesCursorImage* image = XFixesGetCursorImage(mDisplay)) {
      shown.mWidth = image->width;
      shown.mHeight = image->height;
      shown.mHotspotX = image->xhot;
      shown.mHotspotY = image->yhot;
      for (int i = 0; i < image->width * image->height; ++i) {
        // XFixes stores each 32-bit ARGB pixel in an unsigned long, which can be wider, so the
        // value is narrowed.
        shown.mPixels.push_back(static_cast<uint32_t>(image->pixels[i]));
      }
      XFree(image);
    }
    return shown;
  }
  // The standard left pointer, as the server shows it on a window of another client.
  TShownCursor LeftPointer() {
    // Made with plain Xlib and not as a program window, so the cursor code does not know it. It
    // covers 400 to 499 by 300 to 399, clear of the windows the tests show, and the pointer goes
    // to its middle.
    const Window plain = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 400, 300, 100, 100, 0, 0, 0);
    const Cursor left = XCreateFontCursor(mDisplay, XC_left_ptr);
    XDefineCursor(mDisplay, plain, left);
    XMapWindow(mDisplay, plain);
    MovePointer(450, 350);
    const TShownCursor shown = Shown();
    XDestroyWindow(mDisplay, plain);
    XFreeCursor(mDisplay, left);
    XSync(mDisplay, False);
    return shown;
  }

  std::unique_ptr<TXvfbServer> mServer;
  Display* mDisplay = nullptr;
  std::string mResources;
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::unique_ptr<TX11WindowSystem> mSystem;
  std::vector<TPtr<TCursorTestWindow>> mWindows;
};

TEST_F(X11CursorTest, ALoadedShapeShowsItsImageAndAMissingFileTheLeftPointer) {
  WriteCursor("EditText.cur", EditTextCursorFile());
  const TShownCursor left = LeftPointer();
  ASSERT_GT(left.mWidth, 0);
  TCursorImpl& cursor = Register();
  ShownWindow(10, 10);
  // Lies inside the window shown above. The server displays the cursor of the window under the
  // pointer, so elsewhere the shape would not be seen.
  MovePointer(60, 40);

  TCursor::SetCursor(10, TCursor::kSetUnlessPinned);
  const std::vector<uint8_t> bytes = EditTextCursorFile();
  TCursorImage expected;
  // The expected pixels come from the program's own reader. The two fixed pixel values below check
  // the result independently of it.
  ASSERT_TRUE(ReadCursorFile(bytes.data(), bytes.size(), expected));
  const TShownCursor text = Shown();
  EXPECT_EQ(text.mWidth, 32);
  EXPECT_EQ(text.mHeight, 32);
  EXPECT_EQ(text.mHotspotX, 14);
  EXPECT_EQ(text.mHotspotY, 9);
  EXPECT_EQ(text.mPixels, expected.mPixels);
  EXPECT_EQ(text.mPixels[4 * 32 + 12], 0xFF102030u);
  // Column 15 has colour 0x80FF0000, alpha 128 and red 255. Multiplied by its alpha, red becomes
  // 255 * 128 / 255 = 128, which is 0x80.
  EXPECT_EQ(text.mPixels[4 * 32 + 15], 0x80800000u) << "premultiplied";

  TCursor::SetCursor(0, TCursor::kSetUnlessPinned);
  EXPECT_EQ(Shown(), left) << "Default.cur is missing";
  EXPECT_NE(cursor.CursorHandle(0), cursor.CursorHandle(10));
}

TEST_F(X11CursorTest, TheShapeShownIsSentOnceToEachWindow) {
  TCursorImpl& cursor = Register();
  TCursorTestWindow& first = ShownWindow(10, 10);
  TCursor::SetCursor(3, TCursor::kSetUnlessPinned);
  EXPECT_EQ(cursor.DefinitionCount(), 1);
  TCursor::SetCursor(3, TCursor::kSetUnlessPinned);
  TCursor::SetCursor(3, TCursor::kSetAndPin);
  EXPECT_EQ(cursor.DefinitionCount(), 1) << "the same index again sends nothing";
  ShownWindow(250, 10);
  TCursor::SetCursor(3, TCursor::kSetAndPin);
  // One definition for the first window and one for the second. Sending to both again would give
  // 3.
  EXPECT_EQ(cursor.DefinitionCount(), 2) << "only the new window gets it";
  mWindows.front()->DestroyNativeWindow();
  (void)first;
  Pump();
  // A new shape has to reach the remaining window and skip the destroyed one, so the count goes
  // from 2 to 3 and not to 4.
  TCursor::SetCursor(4, TCursor::kSetAndUnpin);
  EXPECT_EQ(cursor.DefinitionCount(), 3) << "a gone window gets nothing";
}

TEST_F(X11CursorTest, ButtonsFollowThePointerMappingAndThePositionTheServer) {
  Register();
  ShownWindow(10, 10);
  MovePointer(30, 40);
  EXPECT_EQ(TCursor::ScreenPosition(), (TPointT<int>{30, 40}));

  unsigned char map[32] = {};
  const int buttons = XGetPointerMapping(mDisplay, map, 32);
  // The swap below touches entries 0 and 2, so three buttons are needed.
  ASSERT_GE(buttons, 3);
  struct TCase {
    bool mSwapped;
    unsigned mPhysical;
    bool mPrimary;
    bool mSecondary;
    bool mMiddle;
  };
  // The mapping gives the logical number of each physical button. Swapped, physical button 3 acts
  // as logical button 1 and therefore counts as the primary one.
  const TCase cases[] = {
      {false, 1, true, false, false}, {false, 3, false, true, false}, {false, 2, false, false, true},
      {true, 3, true, false, false},  {true, 1, false, true, false},  {true, 2, false, false, true},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.mSwapped ? "swapped, " : "") + "physical " + std::to_string(testCase.mPhysical));
    unsigned char mapping[32];
    std::copy(map, map + buttons, mapping);
    if (testCase.mSwapped) {
      std::swap(mapping[0], mapping[2]);
    }
    ASSERT_EQ(XSetPointerMapping(mDisplay, mapping, buttons), MappingSuccess);
    XTestFakeButtonEvent(mDisplay, testCase.mPhysical, True, 0);
    XSync(mDisplay, False);
    EXPECT_EQ(TCursor::IsPrimaryButtonDown(), testCase.mPrimary);
    EXPECT_EQ(TCursor::IsSecondaryButtonDown(), testCase.mSecondary);
    EXPECT_EQ(TCursor::IsMiddleButtonDown(), testCase.mMiddle);
    // The release is needed for the next case too: the server refuses a new mapping with
    // MappingBusy while an affected button is down.
    XTestFakeButtonEvent(mDisplay, testCase.mPhysical, False, 0);
    XSync(mDisplay, False);
    EXPECT_FALSE(TCursor::IsPrimaryButtonDown() || TCursor::IsSecondaryButtonDown() || TCursor::IsMiddleButtonDown());
  }
  XSetPointerMapping(mDisplay, map, buttons);
  Pump();
}

TEST_F(X11CursorTest, ThePointerMovesOnlyWhileAProgramWindowHoldsIt) {
  Register();
  ShownWindow(10, 10);
  // The window ends at (209, 109), so the pointer is off it and the request to move must have no
  // effect.
  MovePointer(500, 400);
  TCursor::SetScreenPosition({50, 50});
  EXPECT_EQ(TCursor::ScreenPosition(), (TPointT<int>{500, 400})) << "over another window";
  // Now inside the window, so the same kind of request is carried out.
  MovePointer(20, 20);
  TCursor::SetScreenPosition({150, 60});
  EXPECT_EQ(TCursor::ScreenPosition(), (TPointT<int>{150, 60}));
}

TEST_F(X11CursorTest, AnUnreadableFileEndsTheStartWithItsName) {
  std::vector<uint8_t> damaged = EditTextCursorFile();
  // 2143 of 4286 bytes remain. The directory entry is intact but announces 4264 bytes of image
  // data that are no longer there.
  damaged.resize(damaged.size() / 2);
  WriteCursor("Pencil.cur", damaged);
  try {
    RegisterCursor();
    FAIL() << "a damaged cursor file was taken";
  } catch (const TReadableException& exception) {
    const std::string expected = "Failed to load the resource file: '" + mResources +
                                 "/Skin/Cursors/Pencil.cur'!\n\nPlease try reinstalling the application.";
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), expected);
  }
  // The failed registration must leave no half-made cursor in the slot.
  EXPECT_EQ(TCursor::Instance(), nullptr);
  EXPECT_EQ(TX11Display::Current(), nullptr) << "the failed cursor let the connection go";
}

TEST_F(X11CursorTest, WithoutADisplayNothingIsShownAndNoButtonIsHeld) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  TX11Display::ForgetOpenFailure();
  TCursorImpl& cursor = Register();
  ShownWindow(10, 10);
  MovePointer(30, 40);
  // The button is really down and the pointer really at (30, 40), as the test uses its own open
  // connection. The answers below therefore come from the cursor having no display and not from
  // the server's state.
  XTestFakeButtonEvent(mDisplay, 1, True, 0);
  XSync(mDisplay, False);
  TCursor::SetCursor(10, TCursor::kSetAndPin);
  // The chosen index is kept even though nothing can be sent.
  EXPECT_EQ(TCursor::ShownCursor(), 10);
  EXPECT_EQ(cursor.DefinitionCount(), 0);
  EXPECT_EQ(cursor.CursorHandle(10), 0u);
  EXPECT_FALSE(TCursor::IsPrimaryButtonDown());
  EXPECT_EQ(TCursor::ScreenPosition(), (TPointT<int>{0, 0}));
  XTestFakeButtonEvent(mDisplay, 1, False, 0);
  XSync(mDisplay, False);
}

}  // namespace

namespace {

TEST_F(X11CursorTest, TheProductsOwnCursorsAllLoad) {
  // Replaces the fixture's folder by the resources of the source tree. It has to stand before
  // Register, which reads the files.
  const TScopedVariable productResources("LUMBO_RESOURCE_DIR", std::string(LUMBO_SOURCE_DIR) + "/resources");
  // A file that cannot be read would already throw here.
  TCursorImpl& cursor = Register();
  for (int index = 0; index < TCursor::kCursorCount; ++index) {
    EXPECT_NE(cursor.CursorHandle(index), 0u) << index;
  }
  ShownWindow(10, 10);
  MovePointer(60, 40);
  TCursor::SetCursor(TCursor::kBusyCursor, TCursor::kSetAndPin);
  const TShownCursor busy = Shown();
  EXPECT_EQ(busy.mWidth, 32);
  EXPECT_EQ(busy.mHotspotX, 15);
  TCursor::SetCursor(TCursor::kEmptyCursor, TCursor::kSetAndUnpin);
  const TShownCursor empty = Shown();
  // A pixel of value 0 is fully transparent.
  EXPECT_TRUE(std::all_of(empty.mPixels.begin(), empty.mPixels.end(), [](uint32_t pixel) { return pixel == 0; }));
}

}  // namespace

namespace {

TEST_F(X11CursorTest, AnInstanceSetsItsShapeOnItsOwnWindowsOnly) {
  TCursorImpl& cursor = Register();
  ShownWindow(10, 10);
  const int32_t other = CreateGlobalStorage();
  {
    const TGlobalStorageScope otherInstance(other);
    // Created while the second storage is current, so the window belongs to that instance, though
    // the fixture's list holds it with the others.
    ShownWindow(250, 10);
    TCursor::SetCursor(4, TCursor::kSetAndPin);
    EXPECT_EQ(static_cast<TCursorImpl&>(*TCursor::Instance()).DefinitionCount(), 1);
  }
  TCursor::SetCursor(3, TCursor::kSetUnlessPinned);
  // Still one definition: the window of the other instance is not sent this shape.
  EXPECT_EQ(cursor.DefinitionCount(), 1);
  EXPECT_FALSE(TCursor::IsCursorPinned()) << "the other instance's pin is its own";
  {
    const TGlobalStorageScope otherInstance(other);
    // The other instance's window is the last in the list. It is released while its own storage is
    // current and before that storage is destroyed, since TearDown would otherwise release it
    // afterwards under the first one.
    mWindows.back() = nullptr;
    mWindows.pop_back();
  }
  DestroyGlobalStorage(other);
}

}  // namespace
