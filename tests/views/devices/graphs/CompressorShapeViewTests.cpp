// The compressor's transfer curve: the curve's values, its grid and first point, and the
// lazy rebuild that only threshold, ratio, knee and size start.

#include "views/devices/graphs/CompressorShapeView.h"

#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "tests/views/devices/EffectDeviceViewTestSupport.h"

#include <cmath>
#include <vector>

namespace {

using CompressorShapeViewTest = EffectDeviceViewTest;

// A level of 0 gives minus infinity, so the curve's first point is compared as a raw level and
// kept out of the decibel checks.
double Decibels(double level) { return 20.0 * std::log10(level); }

TEST_F(CompressorShapeViewTest, TheCurveBendsAtTheThresholdByTheRatio) {
  // Eleven points: point 1 is -20 dB, point 5 -6.02 dB and point 10 0 dB of input.
  struct TCase {
    float mThreshold;
    float mRatio;
    float mKnee;
    int mPoint;
    double mOutputDb;
  };
  const double half = Decibels(0.5);
  // The slope above the threshold is 1 - 0.95 x ratio position. Position 0.5 gives 0.525, so 0 dB
  // of input over a threshold of -40 comes out at -40 + 21 = -19 dB. A knee of 10 around -20 dB
  // reaches from -30 to -10 dB, so points 5 and 10 lie past it and match the rows without a knee.
  const TCase cases[] = {
      // Ratio position 1 leaves 0.05 dB per dB above the threshold.
      {-20.0f, 1.0f, 0.0f, 10, -19.0},
      {-20.0f, 1.0f, 0.0f, 5, -20.0 + (half + 20.0) * 0.05},
      {-20.0f, 1.0f, 0.0f, 1, -20.0},
      {-40.0f, 0.5f, 0.0f, 10, -40.0 + 40.0 * 0.525},
      {-40.0f, 0.5f, 0.0f, 1, -40.0 + 20.0 * 0.525},
      // The knee bends over 2K dB around the threshold: 0.25 K above it at the threshold.
      {-20.0f, 1.0f, 10.0f, 1, -20.0 - 2.5 * 0.95},
      {-20.0f, 1.0f, 10.0f, 5, -20.0 + (half + 20.0) * 0.05},
      {-20.0f, 1.0f, 10.0f, 10, -19.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mThreshold) + " " + std::to_string(c.mRatio) + " " + std::to_string(c.mKnee) +
                 " point " + std::to_string(c.mPoint));
    std::vector<float> eleven(11);
    TCompressorShapeView::ComputeCurve(eleven, c.mThreshold, c.mRatio, c.mKnee);
    EXPECT_NEAR(Decibels(eleven[size_t(c.mPoint)]), c.mOutputDb, 1e-3);
    // Zero input has to give exactly zero output, whatever the threshold, ratio and knee of the
    // case.
    EXPECT_EQ(eleven[0], 0.0f);
  }
  std::vector<float> curve(78);
  const double n1 = double(curve.size() - 1);
  // Below the threshold the curve is the diagonal; ratio 0 gives the unity line exactly.
  TCompressorShapeView::ComputeCurve(curve, -20.0f, 1.0f, 0.0f);
  for (size_t i = 0; i < curve.size(); ++i) {
    const double v = double(i) / n1;
    // Zero is ruled out before its logarithm is taken; the remaining points below -20 dB must come
    // through unchanged.
    if (v > 0.0 && Decibels(v) < -20.0) {
      EXPECT_NEAR(curve[i], float(v), 1e-7f) << i;
    }
  }
  EXPECT_NEAR(Decibels(curve.back()), -19.0, 1e-4);
  // Position 0 makes the slope 1 above the threshold too, so the knee of 6 has nothing to bend and
  // the values can be compared without a tolerance.
  TCompressorShapeView::ComputeCurve(curve, -20.0f, 0.0f, 6.0f);
  for (size_t i = 0; i < curve.size(); ++i) {
    EXPECT_EQ(curve[i], float(double(i) / n1)) << i;
  }
}

TEST_F(CompressorShapeViewTest, SixGridLinesEachWayAndTheCurveStartsBottomLeft) {
  const TPtr<TBusCompressorDevice> device(new TBusCompressorDevice());
  const TPtr<TCompressorShapeView> view(new TCompressorShapeView(device.Get()));
  // A 2 pixel border on each side leaves a 78 x 78 plot that starts at (32, 42) once the view is
  // put at (30, 40). A seventh of 78 is 11.14, and the six lines are expected at whole multiples
  // of 11.
  view->SetSize(82, 82);
  Put(view.Get(), 30, 40);
  EXPECT_EQ(view->GridRows(), (std::vector<int>{42 + 11, 42 + 22, 42 + 33, 42 + 44, 42 + 55, 42 + 66}));
  EXPECT_EQ(view->GridColumns(), (std::vector<int>{32 + 11, 32 + 22, 32 + 33, 32 + 44, 32 + 55, 32 + 66}));
  const TPtr<TSurface> canvas = Canvas(mFrame->Width(), mFrame->Height());
  // The curve is built while drawing, so its size and points can be read only after this.
  mFrame->DrawTree(*canvas);
  ASSERT_EQ(view->Curve().size(), 78u);
  const std::vector<TPointT<float>> points = view->CurvePoints();
  ASSERT_EQ(points.size(), 78u);
  EXPECT_EQ(points.front(), TPointT<float>(32.0f - 0.5f, 42.0f + 78.0f - 0.5f));
  // The last input is 0 dB, at the right edge.
  EXPECT_NEAR(points.back().mX, 32.0f + 78.0f + 0.05f - 0.5f, 1e-3f);
  // The pixel is on the first grid column and above the first grid row, well away from the low end
  // of the curve.
  EXPECT_EQ(canvas->GetPixel({32 + 11, 42 + 5}), GraphGridColor());
  TColor expected = TSkinColors::Instance()->mMain_Back.Value();
  expected.Blend(TSkinColors::Instance()->mAutomation_Grid.Value(), 0.75f);
  EXPECT_EQ(GraphGridColor(), expected);
}

TEST_F(CompressorShapeViewTest, OnlyThresholdRatioKneeAndSizeRebuildTheCurve) {
  TBusCompressorDevice& device = NewEffect<TBusCompressorDevice>();
  const TPtr<TCompressorShapeView> view(new TCompressorShapeView(&device));
  view->SetSize(82, 82);
  Put(view.Get(), 0, 0);
  auto draw = [&] {
    const TPtr<TSurface> canvas = Canvas(100, 100);
    mFrame->DrawTree(*canvas);
  };
  // The first draw does the one initial rebuild, which gives the later checks a clean view to
  // start from.
  draw();
  EXPECT_EQ(view->RebuildCount(), 1);
  EXPECT_FALSE(view->IsDirty());
  device.MakeUp().mValue = 6.0f;
  device.Attack().mValue = 0.9f;
  EXPECT_FALSE(view->IsDirty()) << "makeup and attack do not shape the curve";
  for (TFilterDeviceParameter* parameter : {&device.Threshold(), &device.Ratio(), &device.Knee()}) {
    SCOPED_TRACE(Text(parameter->DisplayName().Value()));
    const int before = view->RebuildCount();
    parameter->mValue = parameter->ValueRange().Max();
    EXPECT_TRUE(view->IsDirty());
    EXPECT_EQ(view->RebuildCount(), before) << "not in the notifier";
    // Two draws after one change must rebuild once: the first clears the mark and the second finds
    // the view clean.
    draw();
    draw();
    EXPECT_EQ(view->RebuildCount(), before + 1);
  }
  // 62 less the two 2 pixel borders leaves 58 columns, one curve value for each.
  view->SetSize(62, 82);
  draw();
  EXPECT_EQ(view->Curve().size(), 58u);
}

}  // namespace
