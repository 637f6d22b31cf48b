/*
 * Checks the graph-port preferences: their defaults, the window size derived from the screen, the
 * correction of loaded window metrics, and what loading and saving do besides moving values.
 * Screens are faked, so work area and DPI are known numbers, and loading goes through a real
 * Config.xml in the settings folder. The screen has to be installed before windowing starts where
 * the defaults depend on it, since the preferences take their default window size from it.
 */
#include "app/graphics/port/GraphPortPrefs.h"

#include "app/application/ApplicationPreferences.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives "x,y", so that points compare with the table texts and failures print readable values.
std::string PointText(const TPointT<int>& point) { return std::to_string(point.mX) + "," + std::to_string(point.mY); }

class GraphPortPrefsTest : public AppFrameworkTest {
protected:
  static TGraphPortPrefs& Prefs() { return *TGraphPortPrefs::Instance(); }

  // Writes a "Config.xml" whose graph-port preferences hold the position and size, and loads it.
  void LoadWindowMetrics(const char* position, const char* size) {
    // Position and size are pasted in unchecked as "x,y" text, the same form PointText gives.
    // Elements left out of the file keep the values the preferences already have.
    WriteTextFile(SettingsFolder() + "Config.xml",
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ApplicationPreferences doc_version=\"0\">"
                              "<GraphPortPrefs><WindowedModePosition>") +
                      position + "</WindowedModePosition><WindowedModeSize>" + size +
                      "</WindowedModeSize></GraphPortPrefs></ApplicationPreferences>\n");
    // Loading runs through the application preferences, which pass the GraphPortPrefs element on
    // to the graph-port preferences. Start windowing before calling this helper.
    TSingleton<TApplicationPreferences>::CreateInstance();
    TApplicationPreferences::Instance()->Load();
  }
};

TEST_F(GraphPortPrefsTest, NewPreferencesHoldTheDefaults) {
  StartWindowing();
  const TGraphPortPrefs& prefs = Prefs();
  EXPECT_TRUE(prefs.mEnableHiDPIDisplay.Value());
  EXPECT_EQ(prefs.mUIScaleFactor.EnumValue(), TGraphPort::kScaleAuto);
  EXPECT_TRUE(prefs.mWindowedMode.Value());
  // -1,-1 means that no position is stored; a loaded position that fails the screen check falls
  // back to the same value.
  EXPECT_EQ(PointText(prefs.mWindowedModePosition.Value()), "-1,-1");
  EXPECT_FALSE(prefs.mWindowedModeIsMaximized.Value());
  EXPECT_EQ(PointText(prefs.mFullScreenMonitorMatchPos.Value()), "0,0");
  EXPECT_TRUE(prefs.mVisualEffects.Value());
  EXPECT_FALSE(prefs.mEnableExternEditorKeyboardAccess.Value());
  EXPECT_TRUE(prefs.mApplyFrameRate.Value());
  EXPECT_EQ(prefs.mMaxFrameRate.Value(), 60);
  EXPECT_FALSE(prefs.mForceUsingSystemWindowDecorations.Value());
  EXPECT_TRUE(prefs.mCompatibilityBlitMode.Value());
  EXPECT_FALSE(prefs.mOverrideSystemShortcuts.Value());
  EXPECT_FALSE(prefs.mUseRightSideModifiersAsMappableKeys.Value());
  EXPECT_FALSE(prefs.mCapsLockKeyWorkaround.Value());
  EXPECT_TRUE(prefs.mApplyMouseWheelAcceleration.Value());
  // Counts cannot be negative, so a sum of zero proves that each of the four lists is empty.
  EXPECT_EQ(prefs.mRecentFiles.Count() + prefs.mRecentLoadedFiles.Count() + prefs.mRecentSavedFiles.Count() +
                prefs.mDisabledScriptingTools.Count(),
            0);
  EXPECT_TRUE(prefs.mWarnAboutUnsavedDocumentChanges.Value());
  EXPECT_TRUE(prefs.mQuitAndSaveBackupOnFatalError.Value());
  EXPECT_TRUE(prefs.mApplicationStartsFirstTime.Value());
}

// 95 % × 90 % of the work area at the origin, in the units of the automatic scale.
TEST_F(GraphPortPrefsTest, TheDefaultWindowSizeFollowsTheScreen) {
  struct TDefaultSizeCase {
    const char* mName;
    std::vector<TRectT<int>> mMonitors;  // empty: no screen
    int mDpi;
    const char* mSize;
  };
  // The fake panel takes 40 rows. Full HD leaves 1920 × 1040, so 95 % is 1824 and 90 % is 936; at
  // 144 DPI the scale is 12/8, giving 1216 and 624. The 4K case gives 3648 × 1908, halved to 1824
  // × 954. In the last case 90 % of 984 is 885.6, cut to 885. Without a screen the full HD result
  // at 96 DPI is used.
  const std::vector<TDefaultSizeCase> cases = {
      {"no screen", {}, 0, "1824,936"},
      {"full HD at 96 DPI", {{0, 0, 1920, 1080}}, 96, "1824,936"},
      {"full HD at 144 DPI", {{0, 0, 1920, 1080}}, 144, "1216,624"},
      {"4K at 192 DPI", {{0, 0, 3840, 2160}}, 192, "1824,954"},
      {"the monitor at the origin of two", {{-1920, 0, 1920, 1080}, {0, 0, 1280, 1024}}, 96, "1216,885"},
  };
  for (const TDefaultSizeCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    if (testCase.mMonitors.empty()) {
      InstallScreen(nullptr);
    } else {
      InstallFakeScreen(std::make_unique<TFakeScreen>(testCase.mMonitors, 40, testCase.mDpi));
    }
    EXPECT_EQ(PointText(TGraphPortPrefs::DefaultWindowedModeSize()), testCase.mSize);
  }
  // The screen comes before StartWindowing, so the newly made preferences start with the size for
  // 144 DPI.
  InstallFakeScreen(MakeFullHdScreen(144));
  StartWindowing();
  EXPECT_EQ(PointText(Prefs().mWindowedModeSize.Value()), "1216,624");
}

// Loaded window metrics are checked against the screen: a table of loaded values and what
// remains of them on a 1920-wide desktop (work area 1920 × 1040), and without a screen.
TEST_F(GraphPortPrefsTest, LoadedWindowMetricsAreCheckedAgainstTheScreen) {
  struct TMetricsCase {
    const char* mName;
    bool mWithScreen;
    const char* mPosition;
    const char* mSize;
    const char* mKeptPosition;
    const char* mKeptSize;
  };
  // The work area covers x 0 to 1919 and y 0 to 1039, so 1920 and 1040 are the first values
  // outside it. A position outside is dropped as a whole, while the size is kept. Width and height
  // are capped separately: 5000 × 500 becomes 1920 × 500.
  const std::vector<TMetricsCase> cases = {
      {"inside", true, "100,200", "800,600", "100,200", "800,600"},
      {"no position", true, "-1,-1", "800,600", "-1,-1", "800,600"},
      {"right of the nearest work area", true, "1920,10", "800,600", "-1,-1", "800,600"},
      {"on the panel", true, "10,1040", "800,600", "-1,-1", "800,600"},
      {"too wide", true, "-1,-1", "5000,500", "-1,-1", "1920,500"},
      {"too wide and too high", true, "0,0", "5000,5000", "0,0", "1920,1040"},
      {"without a screen nothing is checked", false, "5000,500", "5000,500", "5000,500", "5000,500"},
  };
  for (const TMetricsCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    if (testCase.mWithScreen) {
      InstallFakeScreen(MakeFullHdScreen());
    } else {
      InstallScreen(nullptr);
    }
    StartWindowing();
    LoadWindowMetrics(testCase.mPosition, testCase.mSize);
    // Corrected metrics are not reported to the user; an empty list also shows that the file
    // loaded without complaint.
    EXPECT_EQ(TakeStatusMessages(), std::vector<TRecordedStatus>{});
    EXPECT_EQ(PointText(Prefs().mWindowedModePosition.Value()), testCase.mKeptPosition);
    EXPECT_EQ(PointText(Prefs().mWindowedModeSize.Value()), testCase.mKeptSize);
    // Takes the preferences down with the windowing, so the next case starts from fresh ones and
    // not from the values just loaded.
    ShutDownWindowingAndGraphics();
  }
  // The last pass of the loop shut windowing down; the test ends with it running, as the others
  // here do.
  StartWindowing();
}

TEST_F(GraphPortPrefsTest, AnOpenGraphPortAppliesTheLoadedWindowedMode) {
  StartWindowing();
  TFakeGraphPort& port = TFakeGraphPort::Create();
  LoadWindowMetrics("-1,-1", "800,600");
  EXPECT_TRUE(port.mCalls.empty()) << "a closed port is left alone";
  port.mOpen = true;
  // Reads the same file again. The values do not change, but an open port is still told to apply
  // them, and just once.
  TApplicationPreferences::Instance()->Load();
  EXPECT_EQ(port.mCalls, (std::vector<std::string>{"ApplyWindowedModePreference"}));
  TGraphPort::DestroyInstance();
}

TEST_F(GraphPortPrefsTest, SavingAlwaysSaysItIsNoLongerTheFirstStart) {
  StartWindowing();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Prefs().mApplicationStartsFirstTime.Value());
  // Saving changes the live object as well as the output: the flag is true before the call and
  // false after it, so a later reader in the same run no longer sees a first start.
  Prefs().SaveToXmlMemory(bytes, 0);
  EXPECT_FALSE(Prefs().mApplicationStartsFirstTime.Value());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("<ApplicationStartsFirstTime>false</ApplicationStartsFirstTime>"), std::string::npos) << text;
}

}  // namespace
