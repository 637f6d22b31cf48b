// The colour picker's window on a real X server (an Xvfb of the test's own, 1024 × 768 with a
// 40-pixel task bar at the bottom, no window manager): where it opens near the screen's edges.

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/WindowImpl.h"
#include "base/folders/KnownFolders.h"
#include "document/ObservableValue.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/colour/ColorPicker.h"
#include "gui/widgets/colour/ColorPickerViews.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/XvfbServer.h"

#include <memory>

namespace {

// The presenting port, with small stand-ins for the pictures the value boxes' arrows load.
class TColorPickerX11GraphPort : public TPresentingGraphPort {
public:
  TPtr<TSurface> LoadImageSurface(const TString&, int, TLostCallback, bool) override {
    return new TMemoryTestSurface(7, 9, 32, kPixelFormatBgra32);
  }
};

class ColorPickerX11Test : public GuiToolkitTest {
protected:
  void SetUp() override {
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1024, 768}}, 40, 96));
    GuiToolkitTest::SetUp();
    // The value boxes' arrow icons are looked for in the shipped resources.
    mResources = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, std::string(LUMBO_SOURCE_DIR) + "/resources/");
    ForgetKnownFolderCaches();
    if (!mServer.Start("1024x768x24")) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    TGraphPort::CreateInstanceOf<TColorPickerX11GraphPort>();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TBaseViewsPrefs::CreateInstance();
  }
  void TearDown() override {
    if (mButton) {
      mFrame->RemoveChild(mButton.Get());
    }
    mButton = nullptr;
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    if (mSystem) {
      Pump();
      PumpRole(kThreadRoleGui);
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    TBaseViewsPrefs::DestroyInstance();
    mRole.reset();
    GuiToolkitTest::TearDown();
    mResources.reset();
    ForgetKnownFolderCaches();
  }
  void Pump() {
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }

  // A main window at the screen position with a picker button at the point of its frame.
  void OpenWindowWithButton(const TPointT<int>& position, const TPointT<int>& button) {
    mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
    ASSERT_TRUE(mWindow->HasNativeWindow());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetPositionAndSize(position, {140, 100});
    mWindow->Show(false, false);
    Pump();
    mButton = new TColorPicker(&mColour, nullptr);
    mButton->SetPosition(button.mX, button.mY);
    mFrame->InsertChild(mButton.Get(), mFrame->ChildCount());
  }
  TColorPickerWindow* Click() {
    TMouseDriver mouse(*mFrame);
    const TPointT<int> at{mButton->AbsolutePosition().mX + 5, mButton->AbsolutePosition().mY + 5};
    mouse.Move(at.mX, at.mY);
    mouse.Press(at.mX, at.mY);
    mouse.Release(at.mX, at.mY);
    Pump();
    return mButton->PickerWindow();
  }
  // The window's client rectangle on the screen, as the server has it.
  TRectT<int> RectOnScreen(TWindow& window) {
    auto* native = dynamic_cast<TX11Window*>(window.NativeWindow());
    if (!native) {
      return {};
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(mDisplay, native->XWindow(), &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, native->XWindow(), DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  std::unique_ptr<TScopedVariable> mResources;
  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TX11WindowSystem> mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TViewWindow> mWindow;
  TPtr<TMainFrameView> mFrame;
  TObservableBaseType<TColor> mColour{TColor(0, 128, 255)};
  TPtr<TColorPicker> mButton;
};

TEST_F(ColorPickerX11Test, WindowOpensUnderTheButtonAndStaysInsideTheWorkArea) {
  OpenWindowWithButton({100, 100}, {20, 30});
  TColorPickerWindow* window = Click();
  ASSERT_NE(window, nullptr);
  const TPointT<int> size = window->PickerFrame()->Size();
  EXPECT_EQ(RectOnScreen(*window), (TRectT<int>{100 + 20 + 1, 100 + 30 + 18 + 1, size.mX, size.mY}));
  EXPECT_EQ(window->Parent(), mWindow.Get());
  window->DestroyNativeWindow();
  mFrame->RemoveChild(mButton.Get());
  mButton = nullptr;
  mWindow->SetMainFrameView(nullptr);
  mWindow->DestroyNativeWindow();

  // Near the bottom-right corner: 4 pixels inside the area above the task bar (768 − 40).
  OpenWindowWithButton({880, 640}, {100, 60});
  window = Click();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(RectOnScreen(*window), (TRectT<int>{1024 - 4 - size.mX, 728 - 4 - size.mY, size.mX, size.mY}));
}

}  // namespace
