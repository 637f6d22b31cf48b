/*
 * Checks how a point is matched to a monitor, and how the answer changes without a screen, with
 * two monitors and under a fullscreen override. Each test arranges the screen state, asks the free
 * geometry functions and compares their rectangles as text. The override is set through a free
 * function and not held by the fixture, so it has to be withdrawn after each test.
 */
#include "app/graphics/port/ScreenGeometry.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string RectText(const TRectT<int>& rectangle) {
  return std::to_string(rectangle.mX) + "," + std::to_string(rectangle.mY) + "," + std::to_string(rectangle.mWidth) +
         "," + std::to_string(rectangle.mHeight);
}

class ScreenGeometryTest : public AppFrameworkTest {
protected:
  void TearDown() override {
    SetFullscreenOverride(false, TRectT<int>());
    AppFrameworkTest::TearDown();
  }

  // Two monitors: a full-HD one at the origin and a 2560 × 1440 one to its right.
  void InstallTwoMonitors() {
    // The 40 is what a work area loses in height: 1080 becomes 1040 and 1440 becomes 1400, while
    // the monitor rectangles stay whole.
    InstallFakeScreen(std::make_unique<TFakeScreen>(
        std::vector<TRectT<int>>{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}, 40, 96));
  }
};

TEST_F(ScreenGeometryTest, WithoutAScreenEveryAnswerIsTheAssumedWorkArea) {
  EXPECT_FALSE(IsScreenKnown());
  EXPECT_EQ(RectText(GetDesktopWorkArea()), "0,0,1920,1040");
  EXPECT_EQ(RectText(GetScreenWorkArea({5000, 5000})), "0,0,1920,1040");
  EXPECT_EQ(RectText(GetMonitorRect({-10, 0})), "0,0,1920,1040");
}

TEST_F(ScreenGeometryTest, PointsAreAnsweredByTheirNearestMonitor) {
  InstallTwoMonitors();
  EXPECT_TRUE(IsScreenKnown());
  struct TMonitorCase {
    TPointT<int> mPoint;
    const char* mWorkArea;
    const char* mMonitor;
  };
  // The second point lies below the work area but still on its monitor; the last two lie on no
  // monitor and go to the closer one.
  const std::vector<TMonitorCase> cases = {
      {{0, 0}, "0,0,1920,1040", "0,0,1920,1080"},
      {{1919, 1079}, "0,0,1920,1040", "0,0,1920,1080"},
      {{1920, 0}, "1920,0,2560,1400", "1920,0,2560,1440"},
      {{-500, 300}, "0,0,1920,1040", "0,0,1920,1080"},
      {{9000, 300}, "1920,0,2560,1400", "1920,0,2560,1440"},
  };
  for (const TMonitorCase& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.mPoint.mX) + "," + std::to_string(testCase.mPoint.mY));
    EXPECT_EQ(RectText(GetScreenWorkArea(testCase.mPoint)), testCase.mWorkArea);
    EXPECT_EQ(RectText(GetMonitorRect(testCase.mPoint)), testCase.mMonitor);
  }
  // The desktop spans both work areas: 1920 + 2560 = 4480 wide, and as high as the taller one,
  // 1400.
  EXPECT_EQ(RectText(GetDesktopWorkArea()), "0,0,4480,1400");
}

TEST_F(ScreenGeometryTest, TheFullscreenOverrideAnswersForPointsInsideIt) {
  InstallTwoMonitors();
  TLogRecorder log;
  SetFullscreenOverride(true, {1920, 0, 2560, 1440});
  SetFullscreenOverride(true, {1920, 0, 2560, 1440});
  // Row 1420 lies below the normal work area of 1400, so the full 1440 can only come from the
  // override.
  EXPECT_EQ(RectText(GetScreenWorkArea({2000, 1420})), "1920,0,2560,1440");
  EXPECT_EQ(RectText(GetScreenWorkArea({100, 100})), "0,0,1920,1040") << "another monitor";
  EXPECT_EQ(RectText(GetMonitorRect({2000, 1420})), "1920,0,2560,1440");
  SetFullscreenOverride(false, {1920, 0, 2560, 1440});
  EXPECT_EQ(RectText(GetScreenWorkArea({2000, 100})), "1920,0,2560,1400");

  int running = 0;
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"GraphPort" && text == u"Running fullscreen at '1920,0,2560,1440'...") {
      ++running;
    }
  }
  EXPECT_EQ(running, 1) << "logged once: the second call changed nothing";
}

}  // namespace
