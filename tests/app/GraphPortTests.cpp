/*
 * Checks how the graph port chooses its UI scale and how the X11 surfaces behave when no display
 * can be reached. The scale comes from the preferences, from an early one-time read of Config.xml
 * while the port is closed, or from a cached system DPI; the read flag and the cached DPI outlive
 * a single port, so tests reset them explicitly. The surface tests use plain heap memory and cover
 * blits, clipping, pixel formats and restoring. Display changes are followed from the screen's DPI
 * to observers and image caches.
 */
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/software/PixelCopyGraphPort.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "app/platform/x11/X11Display.h"
#include "base/core/LogEntry.h"
#include "document/ForwardingObserver.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The ratio is printed unreduced, so "8/8", a scale of 100 % in eighths, stays distinct from the
// "1/1" of a reset scale.
std::string GraphPortRatioText(const TRatio& ratio) {
  return std::to_string(ratio.mNumerator) + "/" + std::to_string(ratio.mDenominator);
}

// Keeps the lines of the "GraphPort" category in order, so that log output from other parts cannot
// upset the counts.
std::vector<std::string> GraphPortLogTexts(const TLogRecorder& log) {
  std::vector<std::string> texts;
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"GraphPort") {
      texts.push_back(TString(text.c_str()).ToStdString(TString::kEncodingUtf8));
    }
  }
  return texts;
}

class GraphPortTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    // The early read happens once per process, so without this an earlier test would have used it
    // up.
    TUiScale::ForgetConfigRead();
  }
  void TearDown() override {
    // The port goes before the base fixture takes down what it was built on, and a test that made
    // no port may still come through here.
    TGraphPort::DestroyInstance();
    TUiScale::ForgetConfigRead();
    AppFrameworkTest::TearDown();
  }

  TGraphPortPrefs& Prefs() { return *TGraphPortPrefs::Instance(); }
  std::string ConfigPath() const { return SettingsFolder() + "Config.xml"; }
  // Builds a whole preferences file around the raw scale text, which may be a form that is not a
  // valid scale name.
  static std::string ConfigWithScale(const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ApplicationPreferences doc_version=\"1\">\n"
           "  <GraphPortPrefs>\n    <EnableHiDPIDisplay>true</EnableHiDPIDisplay>\n    <UIScaleFactor>" +
           text + "</UIScaleFactor>\n  </GraphPortPrefs>\n</ApplicationPreferences>\n";
  }
};

TEST_F(GraphPortTest, TheEarlyReadTakesTheScaleFromConfigXml) {
  struct TCase {
    const char* mName;
    std::optional<std::string> mFile;  // none: no file
    int mExpected;
    int mLogLines;
  };
  // Stored names have the form "150.0%", and shorter forms are completed before the lookup: "150"
  // gains ".0%" and "150%" gains its ".0". A completed text that matches no name, such as
  // "137.0%", gives the automatic scale. Where no scale text can be read at all, the preference
  // stays as it was.
  const std::vector<TCase> cases = {
      {"missing file keeps the preference", std::nullopt, TGraphPort::kScale125, 0},
      {"a stored name", ConfigWithScale("200.0%"), TGraphPort::kScale200, 0},
      {"150% gets its .0", ConfigWithScale("150%"), TGraphPort::kScale150, 0},
      {"150 gets .0%", ConfigWithScale("150"), TGraphPort::kScale150, 0},
      {"137% becomes 137.0%, no name", ConfigWithScale("137%"), TGraphPort::kScaleAuto, 0},
      {"auto is no name", ConfigWithScale("auto"), TGraphPort::kScaleAuto, 0},
      {"no such element keeps the preference", std::string("<Prefs><Other>1</Other></Prefs>"),
       TGraphPort::kScale125, 0},
      {"a damaged file", std::string("<ApplicationPreferences><GraphPortPrefs><UIScale"), TGraphPort::kScale125, 1},
  };
  TFakeGraphPort& port = TFakeGraphPort::Create();
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    // Clears the file of the previous case; removing a file that does not exist is no error.
    std::filesystem::remove(ConfigPath());
    if (testCase.mFile) {
      WriteTextFile(ConfigPath(), *testCase.mFile);
    }
    // Starts each case from 125 %, a value that no file in the table asks for, so a kept
    // preference can be told from one that was read.
    Prefs().mUIScaleFactor.SetValue(TGraphPort::kScale125);
    TUiScale::ForgetConfigRead();
    const TLogRecorder log;
    // Called for its side effect: the first query on a closed port reads the file and stores the
    // result in the preference.
    port.GetUIScaleFactor();
    EXPECT_EQ(Prefs().mUIScaleFactor.Value(), testCase.mExpected);
    const std::vector<std::string> lines = GraphPortLogTexts(log);
    ASSERT_EQ(int(lines.size()), testCase.mLogLines);
    if (testCase.mLogLines > 0) {
      // Finding the prefix at position 0 means the line starts with it; the size check below then
      // asks for some reason after it.
      EXPECT_EQ(lines[0].rfind("Failed to parse preferences file: ", 0), 0u) << lines[0];
      EXPECT_GT(lines[0].size(), std::string("Failed to parse preferences file: ").size()) << "the reader's text";
    }
    port.GetUIScaleFactor();
    EXPECT_EQ(GraphPortLogTexts(log).size(), lines.size()) << "read once per process, not retried";
  }
}

TEST_F(GraphPortTest, TheReadIsSkippedOnceThePortIsOpen) {
  WriteTextFile(ConfigPath(), ConfigWithScale("300.0%"));
  TFakeGraphPort& port = TFakeGraphPort::Create();
  // An open port skips the read without using it up. Once the port is closed again, the next query
  // still reads the file and 300 % gives 24/8.
  port.mOpen = true;
  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScale100);
  EXPECT_EQ(GraphPortRatioText(port.GetUIScaleFactor()), "8/8") << "the loaded preferences hold";
  port.mOpen = false;
  EXPECT_EQ(GraphPortRatioText(port.GetUIScaleFactor()), "24/8");
}

TEST_F(GraphPortTest, TheAutomaticScaleFollowsTheSystemDpiAndAFixedOneDoesNot) {
  TFakeGraphPort& port = TFakeGraphPort::Create();
  TUiScale::ForgetConfigRead();
  port.GetUIScaleFactor();  // the early read is done: no file
  struct TCase {
    int mDpi;
    int mFactor;
    const char* mRatio;
  };
  // The automatic scale is counted in eighths of 96 DPI and rounded down: 107 × 8 / 96 is 8.9 and
  // gives 8, while 108 gives exactly 9. A fixed 200 % is 16/8 at either DPI.
  for (const TCase& testCase : std::vector<TCase>{{107, TGraphPort::kScaleAuto, "8/8"},
                                                  {108, TGraphPort::kScaleAuto, "9/8"},
                                                  {96, TGraphPort::kScaleAuto, "8/8"},
                                                  {96, TGraphPort::kScale200, "16/8"},
                                                  {300, TGraphPort::kScale200, "16/8"}}) {
    InstallFakeScreen(MakeFullHdScreen(testCase.mDpi));
    // The DPI is cached after it is first measured, so a new screen has no effect until the cache
    // is dropped.
    TUiScale::ForgetCachedSystemDpi();
    Prefs().mUIScaleFactor.SetValue(testCase.mFactor);
    EXPECT_EQ(GraphPortRatioText(port.GetUIScaleFactor()), testCase.mRatio)
        << testCase.mDpi << " DPI, factor " << testCase.mFactor;
  }
}

TEST_F(GraphPortTest, ThePreferencesFlushTheImageCachesAndTheHiDpiSwitchForgetsTheDpi) {
  InstallFakeScreen(MakeFullHdScreen(120));
  TUiScale::ForgetCachedSystemDpi();
  TFakeGraphPort& port = TFakeGraphPort::Create();
  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScaleAuto);
  // Setting the factor above may flush as well, so counting starts after it.
  port.mFlushes = 0;
  // Choosing the automatic scale measures the DPI and fills the cache: 120 × 8 / 96 is 10.
  EXPECT_EQ(GraphPortRatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto)), "10/8");
  EXPECT_EQ(TUiScale::CachedSystemDpi(), 120);

  Prefs().mEnableHiDPIDisplay.SetValue(false);
  EXPECT_EQ(TUiScale::CachedSystemDpi(), -1) << "measured again at the next automatic choice";
  EXPECT_EQ(port.mFlushes, 1);

  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScale150);
  EXPECT_EQ(port.mFlushes, 2);
  // Fills the cache again, so that the last check can show that the scale factor leaves it alone.
  TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto);
  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScale150);
  EXPECT_EQ(port.mFlushes, 2) << "an equal value changes nothing";
  EXPECT_EQ(TUiScale::CachedSystemDpi(), 120) << "only the HiDPI switch forgets the DPI";
}

TEST_F(GraphPortTest, WithoutADisplayThePortMakesPlainSurfacesAndPresentsNothing) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  // A failed open is remembered for the process. Forgetting it makes this test see the message
  // even if an earlier test has already failed to open the display.
  TX11Display::ForgetOpenFailure();
  const TLogRecorder log;
  RegisterGraphPort();
  TGraphPort& port = *TGraphPort::Instance();
  EXPECT_EQ(GraphPortLogTexts(log), std::vector<std::string>{"No X11 display: the editor cannot be shown"});
  EXPECT_EQ(port.Display(), nullptr);
  EXPECT_EQ(port.WindowMode(), TGraphPort::kNoWindowMode);

  const TPtr<TSurface> back = port.CreateSurface({64, 32});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->BitDepth(), 32);
  EXPECT_FALSE(back->IsLocked()) << "back buffers start unlocked";
  EXPECT_TRUE(back->Lock());
  EXPECT_EQ(back->Pitch(), 64 * 4);
  // Read from the high byte down: alpha FF, red FF, green 80, blue 00.
  EXPECT_EQ(back->NativeFromColor(TColor(255, 128, 0)), 0xFFFF8000u) << "BGRA with an opaque alpha byte";
  EXPECT_FALSE(static_cast<TSurfaceImpl&>(*back).IsSharedMemory());
  EXPECT_EQ(static_cast<TSurfaceImpl&>(*back).Image(), nullptr);

  int lost = 0;
  // Offscreen surfaces come locked, unlike back buffers, and start out black; {4, 2} is the last
  // pixel of a 5 × 3 image. The callback counts how often the surface is told that its content is
  // lost.
  const TPtr<TSurface> image = port.CreateOffscreenSurface({5, 3}, 1, [&lost] { ++lost; });
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->IsLocked());
  EXPECT_TRUE(image->IsOffscreenMarked());
  EXPECT_EQ(image->GetPixel({4, 2}), TColor(0, 0, 0));

  port.SetWindowMode(TGraphPort::kFullscreen);
  EXPECT_EQ(port.WindowMode(), TGraphPort::kNoWindowMode) << "no main window: refused";
  EXPECT_FALSE(port.IsOpen());
  port.OnDisplayChanged();
  EXPECT_EQ(lost, 0) << "no display: no format change";

  // A new port in the same process meets the same missing display, but the message is not logged
  // again.
  TGraphPort::DestroyInstance();
  RegisterGraphPort();
  EXPECT_EQ(GraphPortLogTexts(log).size(), 1u) << "said once per process";
}

TEST_F(GraphPortTest, ApplyingTheWindowedModeWithoutAMainWindowKeepsThePreference) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  RegisterGraphPort();
  TGraphPort& port = *TGraphPort::Instance();
  // Both values are tried, so a port that wrote its actual state back into the preference would
  // fail on one of them.
  for (const bool windowed : {true, false}) {
    Prefs().mWindowedMode.SetValue(windowed);
    port.ApplyWindowedModePreference();
    EXPECT_EQ(Prefs().mWindowedMode.Value(), windowed);
    EXPECT_EQ(port.WindowMode(), TGraphPort::kNoWindowMode);
  }
  port.Close();
  EXPECT_EQ(port.WindowMode(), TGraphPort::kNoWindowMode);
  EXPECT_TRUE(port.CreateSurface({1, 1})) << "a closed port still makes surfaces";
}

TEST_F(GraphPortTest, ASurfaceThatDiesDuringTheRestoreWalkIsSkipped) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  // The registry must exist before the surfaces are made, because they enter it on creation and
  // leave it on destruction.
  RegisterSurfaceImplGlobals();
  std::vector<std::string> restored;
  TPtr<TSurfaceImpl> first(new TSurfaceImpl({4, 4}, nullptr, TSurfaceImpl::kHeapMemory));
  TPtr<TSurfaceImpl> second(new TSurfaceImpl({4, 4}, nullptr, TSurfaceImpl::kHeapMemory));
  TPtr<TSurfaceImpl> third(new TSurfaceImpl({2, 2}, nullptr, TSurfaceImpl::kHeapMemory));
  // Dropping the last reference destroys the second surface in the middle of the walk.
  // RestoreAllSurfaces therefore has to notice that an entry is gone before calling it, or it
  // would touch freed memory.
  first->SetLostCallback([&] {
    restored.push_back("first");
    second = nullptr;  // its owner lets it go while redrawing
  });
  second->SetLostCallback([&] { restored.push_back("second"); });
  third->SetLostCallback([&] { restored.push_back("third"); });
  third->Lock();
  EXPECT_EQ(TSurfaceImplGlobals::Instance()->mSurfaces.size(), 3u);

  TSurfaceImpl::RestoreAllSurfaces(nullptr);
  EXPECT_EQ(restored, (std::vector<std::string>{"first", "third"}));
  EXPECT_FALSE(third->IsLocked()) << "restored surfaces come back unlocked";
  EXPECT_EQ(TSurfaceImplGlobals::Instance()->mSurfaces.size(), 2u) << "the dead one left the registry";
  // The surfaces go before the registry is destroyed, since their destruction takes them out of
  // it.
  first = nullptr;
  third = nullptr;
  EXPECT_TRUE(TSurfaceImplGlobals::Instance()->mSurfaces.empty());
  TSurfaceImplGlobals::DestroyInstance();
}

TEST_F(GraphPortTest, DeviceBlitsCopyInsideTheClipAndTouchNothingOutsideIt) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  TPtr<TSurfaceImpl> target(new TSurfaceImpl({16, 16}, nullptr, TSurfaceImpl::kHeapMemory));
  TPtr<TSurfaceImpl> source(new TSurfaceImpl({4, 4}, nullptr, TSurfaceImpl::kHeapMemory));
  source->Lock();
  source->Fill(TColor(200, 10, 10));
  // One blue pixel in the corner marks the source's origin, so the checks show where a copy begins
  // and not just that something was copied.
  source->SetPixelAt({0, 0}, TColor(0, 0, 255));
  source->Unlock();
  target->Lock();
  target->Fill(TColor(0, 80, 0));
  target->SetClipRect({0, 0, 8, 8});
  target->Unlock();

  EXPECT_FALSE(target->DeviceBlit({8, 8}, *source, {0, 0, 4, 4}, false)) << "wholly outside the clip";
  EXPECT_FALSE(target->IsLocked()) << "an unlocked target is unlocked again";
  // The copy would cover 6 to 9 on both axes, but the clip ends before 8, so just the 2 × 2 block
  // from {6, 6} to {7, 7} is written.
  EXPECT_TRUE(target->DeviceBlit({6, 6}, *source, {0, 0, 4, 4}, false));
  target->Lock();
  EXPECT_EQ(target->GetPixelAt({6, 6}), TColor(0, 0, 255));
  EXPECT_EQ(target->GetPixelAt({7, 7}), TColor(200, 10, 10));
  EXPECT_EQ(target->GetPixelAt({8, 8}), TColor(0, 80, 0)) << "cut at the clip";
  EXPECT_EQ(target->GetPixelAt({12, 12}), TColor(0, 80, 0));

  // A keyed copy leaves the key's pixels; a nearest stretch doubles every pixel.
  source->SetColorKey(TColor(0, 0, 255));
  target->SetClipRect({0, 0, 16, 16});
  target->Fill(TColor(0, 80, 0));
  // The last argument turns the colour key on: the blue corner is left out and the target's green
  // shows through. From here on the target stays locked, so blits are tested in that state too.
  EXPECT_TRUE(target->DeviceBlit({0, 0}, *source, {0, 0, 4, 4}, true));
  EXPECT_EQ(target->GetPixelAt({0, 0}), TColor(0, 80, 0));
  EXPECT_EQ(target->GetPixelAt({1, 0}), TColor(200, 10, 10));
  // Stretching 4 × 4 to 8 × 8 turns each source pixel into a 2 × 2 block, so blue fills {8, 8} to
  // {9, 9} and source pixel {1, 1} starts at {10, 10}. The key is still set but switched off for
  // this call, so blue is copied.
  target->DeviceStretchBlit({8, 8, 8, 8}, *source, {0, 0, 4, 4}, false);
  EXPECT_EQ(target->GetPixelAt({8, 8}), TColor(0, 0, 255));
  EXPECT_EQ(target->GetPixelAt({9, 9}), TColor(0, 0, 255));
  EXPECT_EQ(target->GetPixelAt({10, 10}), TColor(200, 10, 10));
}

TEST_F(GraphPortTest, TheRestorersPutClipAndScaleBack) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  TPtr<TSurfaceImpl> surface(new TSurfaceImpl({40, 40}, nullptr, TSurfaceImpl::kHeapMemory));
  surface->SetScaleRatio({12, 8});
  surface->SetClipRect({2, 2, 20, 20});
  {
    // The restorer saves the clip when it is made and puts it back when the block ends, so the
    // narrowing inside needs no undoing by hand.
    TSurfaceClipRectRestorer restorer(*surface);
    surface->IntersectClipRect({5, 5, 2, 2});
    EXPECT_EQ(surface->ClipRect(), TRectT<int>(5, 5, 2, 2));
  }
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(2, 2, 20, 20));
  {
    TSurfaceScaleAndClipRestorer restorer(*surface);
    // The clip is expressed in scaled units. Resetting 12/8 to 1/1 keeps the same device pixels,
    // so 2 becomes 3 and 20 becomes 30.
    surface->ResetScale();
    EXPECT_EQ(GraphPortRatioText(surface->ScaleRatio()), "1/1");
    EXPECT_EQ(surface->ClipRect(), TRectT<int>(3, 3, 30, 30));
  }
  EXPECT_EQ(GraphPortRatioText(surface->ScaleRatio()), "12/8");
  EXPECT_EQ(surface->ClipRect(), TRectT<int>(2, 2, 20, 20));
}

TEST_F(GraphPortTest, TheVisualsMasksGiveFormatTablesAndNativeValues) {
  struct TCase {
    const char* mName;
    TX11VisualFormat mVisual;
    TPixelFormatCode mCode;
    int mBits;
    uint32_t mWhite;
    TColor mFromAllOnes;
    bool mConverts;
  };
  // Each visual gives depth, bits per pixel and the red, green and blue masks. Reading a narrow
  // channel shifts it up without filling the low bits: five ones give 31 × 8 = 248 and six give 63
  // × 4 = 252. White at depth 24 includes the opaque alpha byte. Depth 8 has no surface format of
  // its own, so its surfaces use 5-5-5 and are marked for conversion.
  const std::vector<TCase> cases = {
      {"depth 24", {24, 32, 0xFF0000, 0xFF00, 0xFF, nullptr}, kPixelFormatBgra32, 32, 0xFFFFFFFFu, {255, 255, 255},
       false},
      {"depth 16 5-6-5", {16, 16, 0xF800, 0x07E0, 0x001F, nullptr}, kPixelFormatRgb565, 16, 0xFFFFu, {248, 252, 248},
       false},
      {"depth 15 5-5-5", {15, 16, 0x7C00, 0x03E0, 0x001F, nullptr}, kPixelFormatRgb555, 16, 0x7FFFu, {248, 248, 248},
       false},
      {"depth 8: converted", {8, 8, 0xE0, 0x1C, 0x03, nullptr}, kPixelFormatRgb555, 16, 0x7FFFu, {248, 248, 248},
       true},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    bool converts = false;
    const TSurfacePixelFormatRecord record = PixelFormatRecordForVisual(&testCase.mVisual, &converts);
    EXPECT_EQ(record.mFormatCode, testCase.mCode);
    EXPECT_EQ(record.mBitsPerPixel, testCase.mBits);
    EXPECT_EQ(converts, testCase.mConverts);
    TPtr<TSurfaceImpl> surface(new TSurfaceImpl({3, 3}, &testCase.mVisual, TSurfaceImpl::kHeapMemory));
    EXPECT_EQ(surface->NativeFromColor(TColor(255, 255, 255)), testCase.mWhite);
    EXPECT_EQ(surface->ColorFromNative(0xFFFFFFFFu), testCase.mFromAllOnes);
    EXPECT_EQ(surface->NativeFromColor(TColor(300, -4, 0)), surface->NativeFromColor(TColor(255, 0, 0)))
        << "channels outside 0..255 are clamped";
    surface->Lock();
    surface->Fill(TColor(255, 0, 0));
    // Compared with the colour after a round trip, because 16-bit formats cannot hold 255: red
    // comes back as 248.
    EXPECT_EQ(surface->GetPixelAt({2, 2}), surface->ColorFromNative(surface->NativeFromColor(TColor(255, 0, 0))));
  }
  const TSurfacePixelFormatRecord rgb565 = PixelFormatRecordForVisual(&cases[1].mVisual);
  // Shift is the mask's lowest set bit and width its number of bits: 0x07E0 starts at bit 5 and
  // has six.
  EXPECT_EQ(std::vector<int>({rgb565.mRedShift, rgb565.mRedWidth, rgb565.mGreenShift, rgb565.mGreenWidth,
                              rgb565.mBlueShift, rgb565.mBlueWidth}),
            std::vector<int>({11, 5, 5, 6, 0, 5}));
}

}  // namespace

namespace {

// Records the change codes an observable sends, in order. Count is static and takes the counter as
// its first argument because the forwarding observer calls it through a plain function pointer.
struct TDpiBangCounter {
  static void Count(TDpiBangCounter* counter, TObservable*, int code) { counter->mCodes.push_back(code); }
  std::vector<int> mCodes;
};

TEST_F(GraphPortTest, ADisplayChangeFollowsTheSystemDpiAndFlushesTheImages) {
  const TScopedVariable noDisplay("DISPLAY", nullptr);
  InstallFakeScreen(MakeFullHdScreen(96));
  RegisterGraphPort();
  auto& port = static_cast<TPixelCopyGraphPort&>(*TGraphPort::Instance());
  TDpiBangCounter counter;
  // The observer keeps a pointer to the counter, so the counter is declared first and outlives it.
  TPtr<TForwardingObserver<TDpiBangCounter>> observer(
      new TForwardingObserver<TDpiBangCounter>(&counter, &TDpiBangCounter::Count));
  observer->Observe(Prefs().mSystemDpiChanged);
  counter.mCodes.clear();  // the attach call

  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScaleAuto);
  TUiScale::SetCachedSystemDpi(96);
  // Taken after the scale factor is set, since changing that preference flushes too.
  const int flushes = port.FlushCount();
  port.OnDisplayChanged();
  EXPECT_TRUE(counter.mCodes.empty()) << "the same DPI";
  mScreen->SetDpi(144);
  port.OnDisplayChanged();
  // Observers hear of the change in a before and after pair, sent just when the measured DPI
  // differs from the cached one: 144 against 96.
  EXPECT_EQ(counter.mCodes, (std::vector<int>{TObservable::kWillChange, TObservable::kDidChange}));
  EXPECT_EQ(TUiScale::CachedSystemDpi(), 144);
  // Two display changes have passed since the count was taken, the first without a new DPI, and
  // together they add two flushes.
  EXPECT_EQ(port.FlushCount(), flushes + 2);

  Prefs().mUIScaleFactor.SetValue(TGraphPort::kScale125);
  port.OnDisplayChanged();
  EXPECT_EQ(TUiScale::CachedSystemDpi(), -1) << "a fixed factor only forgets the DPI";
  EXPECT_EQ(counter.mCodes.size(), 2u);
  // Detaches while the preferences and the counter are both still alive, so no later change
  // reaches a counter that has gone.
  observer->StopObserving(Prefs().mSystemDpiChanged);
}

}  // namespace
