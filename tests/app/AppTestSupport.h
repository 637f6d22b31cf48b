#pragma once

// What the application framework's tests share: the document framework's fixture (thread
// system, weak references, system globals whose status messages are recorded), a settings
// folder of each test's own, the windowing start-up, and a fake screen.
//
// The fake screen must be installed before the start-up (the graph-port preferences measure
// the screen when they are made), so a fixture installs it in its SetUp before calling
// StartWindowing.

#include "app/graphics/port/GraphPort.h"
#include "app/platform/Screen.h"
#include "app/services/WindowingStartUp.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A desktop of monitors side by side, each with a panel of `mPanelHeight` pixels at its bottom.
class TFakeScreen : public TScreen {
public:
  TFakeScreen(std::vector<TRectT<int>> monitors, int panelHeight, int dpi)
      : mMonitors(std::move(monitors)), mPanelHeight(panelHeight), mDpi(dpi) {}

  TRectT<int> DesktopWorkArea() const override {
    int left = mMonitors.front().mX, top = mMonitors.front().mY, right = left, bottom = top;
    for (const TRectT<int>& monitor : mMonitors) {
      left = std::min(left, monitor.mX);
      top = std::min(top, monitor.mY);
      right = std::max(right, monitor.mX + monitor.mWidth);
      bottom = std::max(bottom, monitor.mY + monitor.mHeight);
    }
    return {left, top, right - left, bottom - top - mPanelHeight};
  }

  TMonitor NearestMonitor(const TPointT<int>& point) const override {
    const TRectT<int>* nearest = &mMonitors.front();
    long long nearestDistance = -1;
    for (const TRectT<int>& monitor : mMonitors) {
      const long long dx = Distance(point.mX, monitor.mX, monitor.mWidth);
      const long long dy = Distance(point.mY, monitor.mY, monitor.mHeight);
      const long long distance = dx * dx + dy * dy;
      if (nearestDistance < 0 || distance < nearestDistance) {
        nearest = &monitor;
        nearestDistance = distance;
      }
    }
    return {*nearest, {nearest->mX, nearest->mY, nearest->mWidth, nearest->mHeight - mPanelHeight}};
  }

  int LogicalDpi() const override { return mDpi; }
  void SetDpi(int dpi) { mDpi = dpi; }

private:
  static long long Distance(int coordinate, int start, int extent) {
    if (coordinate < start) {
      return start - static_cast<long long>(coordinate);
    }
    if (coordinate >= start + extent) {
      return static_cast<long long>(coordinate) - (start + extent - 1);
    }
    return 0;
  }

  std::vector<TRectT<int>> mMonitors;
  int mPanelHeight;
  int mDpi;
};

// One 1920 × 1080 monitor with a 40-pixel panel: a 1920 × 1040 work area.
inline std::unique_ptr<TFakeScreen> MakeFullHdScreen(int dpi = 96) {
  return std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1920, 1080}}, 40, dpi);
}

class AppFrameworkTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-app-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    mConfigHome = buffer.data();
    mConfigHomeVariable = std::make_unique<TScopedVariable>("XDG_CONFIG_HOME", mConfigHome);
    ForgetKnownFolderCaches();
    TUiScale::ForgetCachedSystemDpi();
  }

  void TearDown() override {
    if (mStarted) {
      ShutDownWindowingAndGraphics();
    }
    InstallScreen(nullptr);
    mScreen.reset();
    TUiScale::ForgetCachedSystemDpi();
    DocumentFrameworkTest::TearDown();
    mConfigHomeVariable.reset();
    ForgetKnownFolderCaches();
    std::error_code ignored;
    std::filesystem::remove_all(mConfigHome, ignored);
  }

  void InstallFakeScreen(std::unique_ptr<TFakeScreen> screen) {
    mScreen = std::move(screen);
    InstallScreen(mScreen.get());
  }

  void StartWindowing() {
    StartWindowingAndGraphics();
    mStarted = true;
  }

  // The settings folder of this test, with its '/'.
  std::string SettingsFolder() const { return UserSettingsDirectory().Path().ToStdString(TString::kEncodingUtf8); }

  static void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
  }
  static std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  std::unique_ptr<TFakeScreen> mScreen;

private:
  std::string mConfigHome;
  std::unique_ptr<TScopedVariable> mConfigHomeVariable;
  bool mStarted = false;
};
