/*
 * Draws a compressor's transfer curve from a cached array of linear output levels. A parameter
 * change or a resize only sets a dirty flag; the next Draw recomputes the levels, and CurvePoints
 * then turns them into window coordinates on a dB scale. Keeping levels and coordinates apart
 * means that moving the view needs no recomputation. The free functions at the top, for the grid
 * colour and the rebuild decision, do not depend on the compressor.
 */
#include "views/devices/graphs/CompressorShapeView.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/BusCompressorDevice.h"
#include "model/devices/filters/FilterResponseRate.h"
#include "views/devices/graphs/DeviceThemeColor.h"

#include <algorithm>
#include <cmath>

namespace {

// One seventh of the side between grid lines, so six lines stand inside each way.
constexpr float kCompressorGridStep = 0.14285715f;
// Pixels per dB of a side spanning 70 dB.
constexpr float kCompressorPixelsPerDb = 0.014285714f;

// Positions origin + p for p = step, 2 step, ... below the length, truncated.
std::vector<int> CompressorGridLines(int length, int origin) {
  std::vector<int> lines;
  const float step = float(length) * kCompressorGridStep;
  // A view no larger than its insets has no room for lines.
  if (step <= 0.0f) {
    return lines;
  }
  // A length of 70 with origin 12 gives a step of 10 and lines at 22, 32, 42, 52, 62 and 72; the
  // far edge at 82 is left out because p must stay below the length.
  for (float p = step; p < float(length); p += step) {
    lines.push_back(origin + int(p));
  }
  return lines;
}

}  // namespace

TColor GraphGridColor() {
  TColor colour = DeviceThemeColor(&TSkinColors::mMain_Back);
  colour.Blend(DeviceThemeColor(&TSkinColors::mAutomation_Grid), 0.75f);
  return colour;
}

int GraphEngineSampleRate() { return int(FilterResponseSampleRate()); }

bool TakeGraphRebuild(int& builtSampleRate, bool& dirty) {
  const int rate = GraphEngineSampleRate();
  // Compared even when the graph is already dirty, so that the new rate is stored now and does not
  // cause a second rebuild at the next draw.
  if (AssignIfChanged(builtSampleRate, rate)) {
    dirty = true;
  }
  const bool rebuild = dirty;
  // Cleared before the caller has rebuilt anything, so a caller that gets true must do the
  // rebuild.
  dirty = false;
  return rebuild;
}

TCompressorShapeView::TCompressorShapeView(TBusCompressorDevice* device) : mDevice(device) {
  device->Threshold().mValue.AddDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
  device->Ratio().mValue.AddDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
  device->Knee().mValue.AddDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
}

// Each notifier added in the constructor is removed here, because the registrations refer to this
// view. A further watched parameter needs a line in both places.
TCompressorShapeView::~TCompressorShapeView() {
  mDevice->Knee().mValue.RemoveDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
  mDevice->Ratio().mValue.RemoveDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
  mDevice->Threshold().mValue.RemoveDidChangeNotifier<&TCompressorShapeView::OnShapeChanged>(this);
}

void TCompressorShapeView::OnShapeChanged() {
  mDirty = true;
  Invalidate();
}

void TCompressorShapeView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The curve has one entry per inner pixel column, so a new width needs an array of a new length.
  mDirty = true;
}

// Works in dB: the level above the threshold, softened by the knee, is multiplied by -0.95 * ratio
// to give the gain change. With threshold -20, knee 0 and ratio 1, an input of -10 dB is 10 over,
// changes by -9.5 dB and comes out at -19.5 dB. Even the full ratio therefore lets 5 % of the
// overshoot through.
void TCompressorShapeView::ComputeCurve(std::span<float> curve, float threshold, float ratio, float knee) {
  const size_t n = curve.size();
  const float reduction = 0.95f * ratio;
  const float slope = 1.0f - reduction;
  for (size_t i = 0; i < n; ++i) {
    // A curve of a single point shows full level, which also avoids dividing by zero.
    const double v = n > 1 ? double(i) / double(n - 1) : 1.0;
    // The tiny offset keeps zero out of the logarithm and is lost in rounding at 1.0, so the exact
    // comparison below still recognises full level.
    const double level = v + 1e-25;
    double input = -200.0;
    if (level == 1.0) {
      input = 0.0;
    } else if (level > 1e-12) {
      input = std::log(level) * 8.685889638065035;
    }
    const double k = knee;
    // The maximum keeps x from going below -k. With a knee of 0 the middle branch, which divides
    // by k, is then never reached.
    const double x = std::max(input - (double(threshold) - k), 0.0) - k;
    double y = 0.0;
    if (x < -k) {
      y = 0.0;
    } else if (x < k) {
      // A parabola that meets its neighbours without a step: it is 0 at x = -k and k at x = k.
      // With a knee of 6, an input right at the threshold has x = 0 and already counts as 1.5 dB
      // over.
      y = x * x * (0.25 / k) + 0.5 * x + 0.25 * k;
    } else {
      y = x;
    }
    const double r = y * (double(slope) - 1.0);
    double gain = 0.0;
    if (r == 0.0) {
      gain = 1.0;
    } else if (r > -200.0) {
      // Turns dB back into a factor: -20 gives exp(-2.3026), about 0.1. Changes of -200 dB or
      // below stay at a gain of 0.
      gain = std::exp(r * 0.1151292546497023);
    }
    curve[i] = float(gain * v);
  }
}

void TCompressorShapeView::RebuildIfDirty() {
  if (!TakeGraphRebuild(mSampleRate, mDirty)) {
    return;
  }
  ++mRebuildCount;
  mCurve.assign(size_t(std::max(Width() - 2 * kInset, 0)), 1.0f);
  ComputeCurve(mCurve, mDevice->Threshold().AudioValue().Value(), mDevice->Ratio().AudioValue().Value(),
               mDevice->Knee().AudioValue().Value());
}

std::vector<TPointT<float>> TCompressorShapeView::CurvePoints() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TPointT<float>> points;
  const size_t n = mCurve.size();
  // Two points are needed for a line, and n - 1 divides below.
  if (n < 2) {
    return points;
  }
  const TPointT<int>& origin = AbsolutePosition();
  const float x0 = float(origin.mX + kInset);
  const float y0 = float(origin.mY + kInset);
  const float height = float(Height() - 2 * kInset);
  const float scale = height * kCompressorPixelsPerDb;
  points.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const float u = float(i) / float(n - 1);
    // Zero has no logarithm, so it is put on the edge directly. In a height of 140 each dB takes 2
    // pixels, so a level of 0.1, which is -20 dB, lies 50 dB or about 100 pixels from the -70 dB
    // edge.
    const float xo = u == 0.0f ? 0.0f : (20.0f * std::log10(u) + 70.0f) * scale + 0.05f;
    const float o = mCurve[i];
    const float yo = o == 0.0f ? height : height - ((20.0f * std::log10(o) + 70.0f) * scale + 0.05f);
    points.push_back({x0 + xo - 0.5f, y0 + yo - 0.5f});
  }
  return points;
}

std::vector<int> TCompressorShapeView::GridRows() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CompressorGridLines(Height() - 2 * kInset, AbsolutePosition().mY + kInset);
}

std::vector<int> TCompressorShapeView::GridColumns() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CompressorGridLines(Width() - 2 * kInset, AbsolutePosition().mX + kInset);
}

void TCompressorShapeView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  const TRectT<int> inner{rect.mX + kInset, rect.mY + kInset, rect.mWidth - 2 * kInset, rect.mHeight - 2 * kInset};
  TSkin* skin = TSkin::Current();
  // Without a skin the background and the frame are left out, but grid and curve are still drawn.
  if (skin) {
    skin->DrawFlatBox(port, inner, TString(), 0, 0);
  }
  const TColor grid = GraphGridColor();
  for (int row : GridRows()) {
    port.DrawHorizontalLine({inner.mX, row}, inner.mWidth, grid, 1.0f);
  }
  for (int column : GridColumns()) {
    port.DrawVerticalLine({column, inner.mY}, inner.mHeight, grid, 1.0f);
  }
  port.DrawPolyline({{float(inner.mX), float(inner.mY + inner.mHeight - 1)},
                     {float(inner.mX + inner.mWidth - 1), float(inner.mY)}},
                    grid, 1.0f, 1.0f);
  // Has to run before CurvePoints, which only reads the stored levels. The curve is painted after
  // the grid so that it lies on top.
  RebuildIfDirty();
  const std::vector<TPointT<float>> points = CurvePoints();
  if (points.size() >= 2) {
    port.DrawPolyline(points, DeviceThemeColor(&TSkinColors::mMain_Font), 1.0f, 1.0f);
  }
  if (skin) {
    port.DrawRect(rect, skin->FrameColor(DeviceThemeColor(&TSkinColors::mMain_Back)), 1.0f);
  }
}
