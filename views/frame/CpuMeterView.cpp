/*
 * Draws a small load meter: a column for the average of the engine's recent loads and a line for
 * their peak. An update copies the history through the load source, reduces it to two percentages
 * and asks for a repaint when either changed; drawing and the tooltip use just those two values.
 * Updates, drawing and tooltip belong on the GUI thread.
 */
#include "views/frame/CpuMeterView.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/hooks/EditorEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool ReadEngineLoadRing(const TDoor<TEngineLoad>& load, TLumboMiniCpuView::TLoadRing& ring) {
  const TEngineLoad* engine = load.Open();
  const TDspLoadMeter* meter = engine ? engine->LoadMeter() : nullptr;
  if (!meter) {
    return false;
  }
  for (int index = 0; index < TDspLoadMeter::kHistorySize; ++index) {
    ring[size_t(index)] = meter->StoredLoad(index);
  }
  return true;
}

}  // namespace

// The lambda holds its own copy of the door and opens it at each update; while there is no engine
// or meter, the last values stay.
TLumboMiniCpuView::TLumboMiniCpuView(const TDoor<TEngineLoad>& load)
    : TLumboMiniCpuView([load](TLoadRing& ring) { return ReadEngineLoadRing(load, ring); }) {}

TLumboMiniCpuView::TLumboMiniCpuView(TLoadSource source) : mLoadSource(std::move(source)) {
  SetSize(kWidth, kInitialHeight);
}

float TLumboMiniCpuView::CutDownPercent(double load) {
  const double percent = load * 100.0;
  // Written as a negation so that NaN gives 0 as well.
  if (!(percent > 0.0)) {
    return 0.0f;
  }
  // Whole tenths, so that the shown number never rounds up past what was measured.
  const double tenths = std::floor(percent / 0.1 + 1e-9);
  // A load of 0.4567 becomes 45.6, and the cap of 999 tenths shows full load as 99.9. The 1e-9
  // keeps a value such as 0.3 / 0.1, which comes out just below 3, from losing a tenth.
  return float(std::min(tenths, 999.0) / 10.0);
}

int TLumboMiniCpuView::FilledRows(float averagePercent, int rows) {
  const float share = std::clamp(averagePercent, 0.0f, 100.0f) / 100.0f;
  // Rounds down to an even count: 50% of 15 rows is 7, which gives 6.
  return 2 * (int(share * float(rows)) / 2);
}

void TLumboMiniCpuView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mLoadSource || !mLoadSource(mRing)) {
    return;
  }
  double sum = 0.0;
  float largest = 0.0f;
  for (const float load : mRing) {
    sum += double(load);
    largest = std::max(largest, load);
  }
  const float average = CutDownPercent(sum / double(mRing.size()));
  const float peak = CutDownPercent(double(largest));
  if (average == mAverageLoad && peak == mPeakLoad) {
    return;
  }
  mAverageLoad = average;
  mPeakLoad = peak;
  Invalidate();
}

TString TLumboMiniCpuView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  char text[64];
  std::snprintf(text, sizeof text, "CPU: %03.1f (%03.1f) %%", double(mAverageLoad), double(mPeakLoad));
  return TString(text);
}

void TLumboMiniCpuView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!skin || !colours) {
    return;
  }
  const TRectT<int> view = AbsoluteRect();
  const TRectT<int> rect{view.mX, view.mY - 1, view.mWidth, view.mHeight};
  const TRatio ratio = port.ScaleRatio();
  const double scale = ratio.Quotient() > 0.0 ? ratio.Quotient() : 1.0;
  const int rows = std::max(0, int(double(view.mHeight) * scale));
  TColorTable column(size_t(std::max(rows, 1)), colours->mBody_Back.Value());
  const int filled = FilledRows(mAverageLoad, rows);
  std::fill(column.begin(), column.begin() + filled, colours->mStrong_Body_Font.Value());
  skin->FillColorTableRows(port, rect, column);

  // Counted in view units from the bottom, unlike the column's rows, which follow the surface's
  // scale.
  const int peakHeight = int(std::min(mPeakLoad, 100.0f) / 100.0f * float(view.mHeight));
  const int lineBottom = rect.mY + view.mHeight - peakHeight;
  constexpr int kPeakLineHeight = 2;
  port.FillRect({rect.mX, lineBottom - kPeakLineHeight, rect.mWidth, kPeakLineHeight}, colours->mVuMeter_Back_Normal.Value(),
                1.0f);
}
