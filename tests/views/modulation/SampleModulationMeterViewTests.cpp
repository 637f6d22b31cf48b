// The modulation meter: which rows a value lights unipolar and bipolar, the empty meter of a
// device whose audio side published nothing yet, and the ramp rebuilt for a new skin before the
// next draw.

#include "views/modulation/SampleModulationMeterView.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/modulation/ParameterModulationDeviceViews.h"

#include <optional>

namespace {

struct TBarCase {
  float mValue;
  bool mUnipolar;
  // First and last lit row relative to the view's top, or none.
  std::optional<std::pair<int, int>> mRows;
};

TEST(SampleModulationMeterBarTest, ValuesLightTheRowsOfTheirPolarity) {
  constexpr int kHeight = 82;
  const TBarCase cases[] = {
      {0.004f, true, std::nullopt},     {1.5f, true, std::pair{0, 81}},     {0.5f, true, std::pair{41, 81}},
      {-0.5f, true, std::nullopt},      {0.0f, true, std::nullopt},         {-1.0f, false, std::pair{40, 80}},
      {1.0f, false, std::pair{-1, 39}}, {0.01f, false, std::nullopt},       {-0.01f, false, std::nullopt},
      {3.0f, false, std::pair{-1, 39}}, {-3.0f, false, std::pair{40, 80}},
  };
  for (const TBarCase& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.mValue) + (testCase.mUnipolar ? " unipolar" : " bipolar"));
    const std::optional<TRectT<int>> bar =
        TSampleModulationMeterView::BarRect(testCase.mValue, testCase.mUnipolar, 5, 100, 8, kHeight);
    ASSERT_EQ(bar.has_value(), testCase.mRows.has_value());
    if (bar) {
      EXPECT_EQ(bar->mX, 5);
      EXPECT_EQ(bar->mWidth, 8);
      EXPECT_EQ(bar->mY - 100, testCase.mRows->first);
      EXPECT_EQ(bar->mY + bar->mHeight - 1 - 100, testCase.mRows->second);
    }
  }
}

class SampleModulationMeterViewTest : public ModulationDeviceViewTest {
protected:
  float mPublished = 0.0f;
  static float Published(void* context) { return *static_cast<float*>(context); }

  // The meter drawn alone: whether each row's centre pixel differs from an unlit meter's.
  std::vector<bool> LitRows(TSampleModulationMeterView& meter, TView& owner) {
    owner.RefreshLinkedValues();
    const TRectT<int> at = meter.AbsoluteRect();
    const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
    mFrame->DrawTree(*canvas);
    std::vector<bool> lit;
    const TPtr<TSurface> blank = Canvas(mFrame->Width(), mFrame->Height());
    const float saved = mPublished;
    mPublished = 0.0f;
    owner.RefreshLinkedValues();
    mFrame->DrawTree(*blank);
    mPublished = saved;
    owner.RefreshLinkedValues();
    for (int row = 0; row < at.mHeight; ++row) {
      lit.push_back(PixelAt(*canvas, at.mX + at.mWidth / 2, at.mY + row) !=
                    PixelAt(*blank, at.mX + at.mWidth / 2, at.mY + row));
    }
    return lit;
  }
  static int CountLit(const std::vector<bool>& rows) { return int(std::count(rows.begin(), rows.end(), true)); }
};

TEST_F(SampleModulationMeterViewTest, TheMeterShowsWhatTheAudioSidePublishes) {
  TSampleKeyTrackingModulationDevice& device = NewModulation<TSampleKeyTrackingModulationDevice>();
  device.mBipolar = false;
  mSong->ClearUndoHistory();
  auto& view = ShowView<TSampleKeyTrackingModulationDeviceView>(device);
  TSampleModulationMeterView& meter = *view.Meter();
  EXPECT_EQ(meter.Size(), TPointT<int>(8, 82));
  EXPECT_FALSE(meter.Gradient().empty());

  // Nothing installed: the tap answers 0 and the meter stays empty.
  mPublished = 0.75f;
  EXPECT_EQ(CountLit(LitRows(meter, view)), 0);

  device.MonitorTap().Install(&Published, &mPublished);
  const std::vector<bool> half = LitRows(meter, view);
  EXPECT_EQ(CountLit(half), 61);
  EXPECT_TRUE(half.back());
  EXPECT_FALSE(half.front());

  // Bipolar from the model: the same value now grows up from the middle line.
  device.mBipolar = true;
  EXPECT_FALSE(meter.IsUnipolar());
  const std::vector<bool> upper = LitRows(meter, view);
  EXPECT_EQ(CountLit(upper), 30);
  EXPECT_TRUE(upper[39]);
  EXPECT_FALSE(upper[40]);
  mPublished = -1.0f;
  const std::vector<bool> lower = LitRows(meter, view);
  EXPECT_EQ(CountLit(lower), 41);
  EXPECT_TRUE(lower[40]);
  EXPECT_TRUE(lower[80]);
  EXPECT_FALSE(lower[81]);
  device.MonitorTap().Reset();
}

TEST_F(SampleModulationMeterViewTest, ASkinChangeRebuildsTheRampBeforeTheNextDraw) {
  struct TSource {
    float Value() { return 1.0f; }
  } source;
  auto* owner = new TView();
  owner->SetSize(20, 100);
  Put(owner, 0, 0);
  auto* shown = new TConstLinkedViewValue<float>(owner, TDelegate<float()>(&source, &TSource::Value));
  const TPtr<TSampleModulationMeterView> meter = new TSampleModulationMeterView(shown, true);
  owner->InsertChild(meter.Get(), 0);
  const std::vector<TColor> before = meter->Gradient();
  ASSERT_EQ(before.size(), 82u);
  TSkinColors& colours = *TSkinColors::Instance();
  const TColor old = colours.mVuMeter_Meter.Value();
  colours.mVuMeter_Meter = TColor(10, 200, 30);
  meter->OnSkinChanged();
  EXPECT_NE(meter->Gradient(), before);
  EXPECT_EQ(meter->Gradient().front(), TColor(10, 200, 30));
  // Resizing asks for as many entries as the new height.
  meter->SetSize(8, 40);
  EXPECT_EQ(meter->Gradient().size(), 40u);
  colours.mVuMeter_Meter = old;
}

}  // namespace
