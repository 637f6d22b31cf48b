#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/platform/SystemClipboard.h"
#include "app/platform/WindowingBackend.h"
#include "app/platform/headless/HeadlessGraphPort.h"
#include "app/platform/headless/HeadlessWindowImpl.h"
#include "app/platform/headless/HeadlessWindowingBackend.h"
#include "app/platform/x11/X11WindowingBackend.h"
#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The back end, the desktop clipboard and the display variable are the process's: each test
// starts as a process without a window system does, and the fixture gives the program's own
// back again.
class HeadlessBackendTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    mSavedBackend = InstalledWindowingBackend();
    mSavedWindowSystem = InstalledNativeWindowSystem();
    mSavedClipboard = SystemClipboard();
    SetSystemClipboard(nullptr);
    InstallHeadlessWindowingBackend();
    AppFrameworkTest::SetUp();
    StartWindowing();
  }
  void TearDown() override {
    AppFrameworkTest::TearDown();
    InstallNativeWindowSystem(mSavedWindowSystem);
    InstallWindowingBackend(mSavedBackend);
    SetSystemClipboard(mSavedClipboard);
  }

private:
  // No X server to reach: whatever the X11 back end would do would fail.
  TScopedVariable mDisplay{"DISPLAY", nullptr};
  TWindowingBackend* mSavedBackend = nullptr;
  TNativeWindowSystem* mSavedWindowSystem = nullptr;
  TSystemClipboard* mSavedClipboard = nullptr;
};

TEST_F(HeadlessBackendTest, TheStartUpMakesADrawingPortAndACursorWithoutAServer) {
  TGraphPort* port = TGraphPort::Instance();
  ASSERT_NE(dynamic_cast<THeadlessGraphPort*>(port), nullptr);
  EXPECT_EQ(port->Display(), nullptr);
  EXPECT_NE(TCursor::Instance(), nullptr);
  EXPECT_EQ(SystemClipboard(), nullptr) << "no desktop clipboard without a window system";

  // A back buffer and an offscreen image draw and read back.
  for (TPtr<TSurface> surface : {port->CreateSurface({20, 10}), port->CreateOffscreenSurface({20, 10}, 0, nullptr)}) {
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->Size(), (TPointT<int>{20, 10}));
    surface->FillRect({0, 0, 20, 10}, TColor(0, 0, 0), 1.0f);
    surface->FillRect({5, 2, 4, 3}, TColor(200, 40, 10), 1.0f);
    EXPECT_EQ(surface->GetPixel({6, 3}), TColor(200, 40, 10));
    EXPECT_EQ(surface->GetPixel({9, 3}), TColor(0, 0, 0)) << "the fill ends at its right edge";
  }

  // Image files come in through the software port.
  const std::string path = std::string(LUMBO_TEST_DATA_DIR) + "/golden/FontTextWhiteOnBlack.png";
  const TPtr<TSurface> image = port->LoadImageSurface(TString(path.c_str(), TString::kEncodingUtf8), 0, nullptr, true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Size(), (TPointT<int>{120, 40}));

  // The modes are kept; nothing is presented, and the release closes the port.
  EXPECT_FALSE(port->IsOpen());
  port->SetWindowMode(TGraphPort::kWindowed);
  EXPECT_TRUE(port->IsOpen());
  port->ReleaseDisplay();
  EXPECT_FALSE(port->IsOpen());
}

TEST_F(HeadlessBackendTest, WindowsGetHeadlessNativeWindowsThatDrawIntoTheirSurfaces) {
  const TPtr<TWindow> window = new TWindow(nullptr, TWindow::kMainWindow);
  ASSERT_NE(dynamic_cast<THeadlessWindowImpl*>(window->NativeWindow()), nullptr);
  EXPECT_TRUE(window->HasNativeWindow());
  window->ShowCentered({30, 20}, false);
  EXPECT_TRUE(window->IsVisible());
  ASSERT_TRUE(window->Surface());
  EXPECT_EQ(window->Surface()->Size(), (TPointT<int>{30, 20})) << "the first show makes the back buffer";
  EXPECT_EQ(InstalledNativeWindowSystem()->WindowImplUnderPointer(), nullptr);
  window->DestroyNativeWindow();
  EXPECT_FALSE(window->HasNativeWindow());
}

TEST_F(HeadlessBackendTest, TheShutDownTakesDownWhatTheStartUpMade) {
  EXPECT_FALSE(InstalledWindowingBackend()->HasSurfaceRegistry());
  ShutDownWindowingAndGraphics();
  EXPECT_EQ(TGraphPort::Instance(), nullptr);
  EXPECT_EQ(TCursor::Instance(), nullptr);
  StartWindowing();
  EXPECT_NE(dynamic_cast<THeadlessGraphPort*>(TGraphPort::Instance()), nullptr) << "a second start makes them again";
}

}  // namespace
