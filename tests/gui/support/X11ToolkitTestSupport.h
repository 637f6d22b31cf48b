#pragma once

// The toolkit over the X11 window system of an Xvfb of the test's own: a fake screen of the
// server's size, the presenting graph port, the keyboard handler and the GUI role on this
// thread. A test without an X server to start is skipped; a fixture that adds to SetUp returns
// at once when the base skipped or failed.

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/folders/KnownFolders.h"
#include "gui/core/windows/ViewWindow.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/XvfbServer.h"

#include <memory>
#include <string>

class X11ToolkitTest : public GuiToolkitTest {
protected:
  void SetUp() override {
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{mScreen}, 40, 96));
    GuiToolkitTest::SetUp();
    if (mWithResources) {
      // Icons and bitmaps come from the shipped resources.
      mResources = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, std::string(LUMBO_SOURCE_DIR) + "/resources/");
      ForgetKnownFolderCaches();
    }
    if (!mServer.Start(mServerScreen)) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    TPresentingGraphPort::Create();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
  }

  void TearDown() override {
    ReleaseWindows();
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    if (mSystem) {
      Pump();
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    mRole.reset();
    GuiToolkitTest::TearDown();
    if (mResources) {
      mResources.reset();
      ForgetKnownFolderCaches();
    }
  }

  // What a fixture made besides mWindow goes first, while the window system still runs.
  virtual void ReleaseWindows() {}

  bool SetUpStopped() const { return IsSkipped() || HasFatalFailure(); }

  void Pump() {
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }

  // Set in a fixture's constructor.
  TRectT<int> mScreen{0, 0, 1280, 1040};
  std::string mServerScreen = "1280x1024x24";
  bool mWithResources = false;

  std::unique_ptr<TScopedVariable> mResources;
  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TX11WindowSystem> mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TViewWindow> mWindow;
};
