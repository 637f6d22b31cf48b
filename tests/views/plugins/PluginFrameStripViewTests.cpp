// The strip of a hosted plug-in's editor window as the toolkit draws it: its layout at two
// DPIs and two UI scales, the clicks on the check box, its label and "Random" as the listener
// hears them, the quiet following of the preference, and its look at 96 DPI.

#include "views/plugins/PluginFrameStripView.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "views/plugins/PluginFrameWindow.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the frame's owner hears from the strip.
class TStripRecordingListener : public TPluginFrameWindowListener {
public:
  void OnFrameCloseRequested() override { mHeard.push_back("close"); }
  void OnFrameResized(int, int) override { mHeard.push_back("resized"); }
  void OnKeyboardAccessToggled(bool enabled) override { mHeard.push_back(enabled ? "keyboard on" : "keyboard off"); }
  void OnRandomClicked() override { mHeard.push_back("random"); }
  void OnPluginWindowClicked() override { mHeard.push_back("plug-in clicked"); }

  std::vector<std::string> Take() { return std::exchange(mHeard, {}); }

private:
  std::vector<std::string> mHeard;
};

class PluginFrameStripViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    // The shipped switch pictures and textures, as the product draws the strip.
    const std::filesystem::path icons = mResources + "Skin/Icons";
    std::filesystem::create_directories(icons);
    for (const char* name : {"SwitchOn.bmp", "SwitchOff.bmp"}) {
      std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name, icons / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    CopyShippedDefaultSet();
    TSkin::Current()->LoadTextures();
  }
  void TearDown() override {
    ReleaseStrip();
    ValueWidgetTest::TearDown();
  }
  void ReleaseStrip() {
    mStripMouse.reset();
    if (mStripWindow) {
      mStripWindow->SetFrame(nullptr);
      mStripWindow->DestroyNativeWindow();
    }
    mStripWindow = nullptr;
    mStrip = nullptr;
  }
  // A strip of the pixel width at the DPI, in a window of the UI scale n / 8.
  TPluginFrameStripView& MakeStrip(int width, int dpi, int scaleNumerator = 8) {
    ReleaseStrip();
    mStrip = new TPluginFrameStripView(&mListener);
    mStrip->SetScale(dpi, {scaleNumerator, 8});
    const TPointT<int> size = mStrip->UISizeCovering({width, ScaleForDpi(20, dpi)});
    mStrip->SetSize(size.mX, size.mY);
    mStripWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mStrip.Get());
    mStripMouse = std::make_unique<TMouseDriver>(*mStrip);
    return *mStrip;
  }
  void Click(const TView& view) {
    const TPointT<int> at = CentreOf(view);
    mStripMouse->Press(at.mX, at.mY);
    mStripMouse->Release(at.mX, at.mY);
  }
  TPtr<TSurface> Paint(int width, int height) {
    TPtr<TSurface> surface = Canvas(width, height);
    mStrip->DrawTree(*surface);
    return surface;
  }

  TStripRecordingListener mListener;
  TPtr<TPluginFrameStripView> mStrip;
  TPtr<TViewTestWindow> mStripWindow;
  std::unique_ptr<TMouseDriver> mStripMouse;
};

TEST_F(PluginFrameStripViewTest, TheControlsSitAtTheirScaledPixelsWhateverTheUIScale) {
  const struct {
    int mDpi;
    int mScaleNumerator;
    TPointT<int> mSize;
    TRectT<int> mCheckBox;
    TRectT<int> mRandom;
  } cases[] = {
      // S(4), S(2), S(100) × S(16) at the least; width − S(54), S(50) × S(16).
      {96, 8, {300, 20}, {4, 2, 100, 16}, {246, 2, 50, 16}},
      {144, 8, {300, 30}, {6, 3, 150, 24}, {219, 3, 75, 24}},
      // 150 %: the same pixels are two thirds as many UI units (the height rounded up).
      {96, 12, {200, 14}, {2, 1, 66, 10}, {164, 1, 33, 10}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(testing::Message() << entry.mDpi << " DPI, UI scale " << entry.mScaleNumerator << "/8");
    TPluginFrameStripView& strip = MakeStrip(300, entry.mDpi, entry.mScaleNumerator);
    EXPECT_EQ(strip.Size(), entry.mSize);
    // The box is as wide as its whole label needs where S(100) is too narrow for it.
    const TRectT<int> box = strip.KeyboardCheckBox()->AbsoluteRect();
    EXPECT_EQ(TRectT<int>(box.mX, box.mY, entry.mCheckBox.mWidth, box.mHeight), entry.mCheckBox);
    EXPECT_GE(box.mWidth, entry.mCheckBox.mWidth);
    EXPECT_LT(box.mX + box.mWidth, entry.mRandom.mX) << "the box and the button overlap";
    EXPECT_EQ(strip.RandomButton()->AbsoluteRect(), entry.mRandom);
    EXPECT_EQ(strip.KeyboardSwitch()->Width(), entry.mCheckBox.mHeight) << "a square box";
  }
}

TEST_F(PluginFrameStripViewTest, TheBoxAndItsLabelToggleTheKeyboardAndRandomIsHeard) {
  TPluginFrameStripView& strip = MakeStrip(300, 96);
  Click(*strip.KeyboardSwitch());
  EXPECT_TRUE(strip.IsKeyboardAccessShown());
  EXPECT_TRUE(strip.KeyboardSwitch()->IsOn());
  EXPECT_EQ(mListener.Take(), std::vector<std::string>{"keyboard on"});
  Click(*strip.KeyboardCheckBox()->Label());
  EXPECT_FALSE(strip.IsKeyboardAccessShown());
  EXPECT_EQ(mListener.Take(), std::vector<std::string>{"keyboard off"}) << "the label acts as the box";
  Click(*strip.RandomButton());
  EXPECT_EQ(mListener.Take(), std::vector<std::string>{"random"});
  EXPECT_FALSE(strip.IsKeyboardAccessShown()) << "Random leaves the box alone";
  // Between the two: the bar itself does nothing.
  mStripMouse->Press(180, 10);
  mStripMouse->Release(180, 10);
  EXPECT_TRUE(mListener.Take().empty());
}

TEST_F(PluginFrameStripViewTest, FollowingThePreferenceTellsNobodyAndADetachedListenerHearsNothing) {
  TPluginFrameStripView& strip = MakeStrip(300, 96);
  strip.SetKeyboardAccessShown(true);
  EXPECT_TRUE(strip.KeyboardSwitch()->IsOn());
  strip.SetKeyboardAccessShown(false);
  EXPECT_FALSE(strip.KeyboardSwitch()->IsOn());
  EXPECT_TRUE(mListener.Take().empty());
  strip.DetachListener();
  Click(*strip.KeyboardSwitch());
  Click(*strip.RandomButton());
  EXPECT_TRUE(strip.IsKeyboardAccessShown()) << "the box still ticks";
  EXPECT_TRUE(mListener.Take().empty());
}

TEST_F(PluginFrameStripViewTest, TheStripLooksAsTheProductDrawsIt) {
  TPluginFrameStripView& strip = MakeStrip(300, 96);
  const TPtr<TSurface> cleared = Paint(300, 20);
  ExpectSurfaceMatchesGoldenImage(*cleared, "views/PluginFrameStrip", "96 DPI, keyboard access off (DejaVu)");
  strip.SetKeyboardAccessShown(true);
  const TPtr<TSurface> ticked = Paint(300, 20);
  EXPECT_NE(CaptureSurfaceImage(*ticked), CaptureSurfaceImage(*cleared)) << "the ticked box looks the same";
}

}  // namespace
