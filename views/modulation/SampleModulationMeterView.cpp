#include "views/modulation/SampleModulationMeterView.h"

#include "app/graphics/port/GraphPort.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Decibels.h"
#include "document/Serializable.h"
#include "gui/skin/Skin.h"

#include <algorithm>
#include <cmath>

namespace {

// The ramp is built entry by entry: a broken scale must not ask for billions of them. No
// screen is this many device pixels high.
constexpr int kMaxGradientEntries = 1 << 14;

// The view's height in device pixels at the current interface scale, rounded half away from
// zero; a scale without denominator asks for the largest ramp.
int PhysicalHeight(int height) {
  TGraphPort* port = TGraphPort::Instance();
  const TRatio scale = port ? port->GetUIScaleFactor() : TRatio{1, 1};
  if (scale.mDenominator == 0) {
    return kMaxGradientEntries;
  }
  const double rows = std::round(double(height) * double(scale.mNumerator) / double(scale.mDenominator));
  return int(std::clamp(rows, 0.0, double(kMaxGradientEntries)));
}

}  // namespace

TSampleModulationMeterView::TSampleModulationMeterView(TConstValue<float>* value, bool unipolar)
    : mUnipolar(unipolar), mValue(value) {
  if (value) {
    value->AddDidChangeNotifier<&TSampleModulationMeterView::Invalidate>(this);
  }
  SetSize(kDefaultWidth, kDefaultHeight);
}

std::optional<TRectT<int>> TSampleModulationMeterView::BarRect(float value, bool unipolar, int x, int y, int width,
                                                               int height) {
  if (!(std::isfinite(value)) || height <= 0) {
    return std::nullopt;
  }
  if (unipolar) {
    const double lit = std::min(std::trunc(double(height) * double(value)), double(height));
    if (lit < 1.0) {
      return std::nullopt;
    }
    const int n = int(lit);
    return TRectT<int>{x, y + height - n, width, n};
  }
  const int half = height / 2;
  const double extent = std::clamp(std::trunc(double(height) * double(value) * 0.5), double(-half), double(half));
  const int e = int(extent);
  if (e == 0) {
    return std::nullopt;
  }
  // Up from just above the middle row, or down from the middle row.
  return e > 0 ? TRectT<int>{x, y + half - 1 - e, width, e} : TRectT<int>{x, y + half - 1, width, -e};
}

void TSampleModulationMeterView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->FillVerticalStripes(port, rect);
  const TConstValue<float>* value = mValue.Get();
  if (!value) {
    return;
  }
  const std::optional<TRectT<int>> bar = BarRect(value->Value(), mUnipolar, rect.mX, rect.mY, rect.mWidth, rect.mHeight);
  if (!bar) {
    return;
  }
  // The bar above the middle reaches one row past the top edge at full swing.
  const int top = std::max(bar->mY, rect.mY);
  const int bottom = std::min(bar->mY + bar->mHeight, rect.mY + rect.mHeight);
  if (bottom > top) {
    skin->FillColorTableRows(port, {bar->mX, top, bar->mWidth, bottom - top}, mGradient);
  }
}

void TSampleModulationMeterView::RebuildGradient() {
  TSkin* skin = TSkin::Current();
  if (!skin || Width() <= 0 || Height() <= 0) {
    return;
  }
  mGradient = skin->MeterColorTable(kGradientKind, PhysicalHeight(Height()));
}

void TSampleModulationMeterView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RebuildGradient();
}
void TSampleModulationMeterView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RebuildGradient();
}
void TSampleModulationMeterView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RebuildGradient();
}
