#include "views/sample_editor/SamplePreviewView.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/instrument/OverviewBufferChangedObservable.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBufferChangedObservable.h"

#include <algorithm>

namespace {

constexpr double kPreviewMinimumFramesPerPixel = 1e-11;

}  // namespace

TSamplePreviewView::TSamplePreviewView() = default;

TSamplePreviewView::~TSamplePreviewView() { Observe(mpSample.Get(), false); }

void TSamplePreviewView::SetSample(TSample* sample) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (sample == mpSample.Get()) {
    return;
  }
  Observe(mpSample.Get(), false);
  mpSample = sample;
  Observe(sample, true);
  RebuildPeaks(-1, -1);
}

void TSamplePreviewView::Observe(TSample* sample, bool attach) {
  if (!sample) {
    return;
  }
  if (attach) {
    sample->OverviewChangedObservable().AddNotifier(this, &TSamplePreviewView::OnOverviewChanged);
    sample->BufferChangedObservable().AddNotifier(this, &TSamplePreviewView::OnSampleDataChanged);
    sample->mLoopMode.AddNotifier(this, &TSamplePreviewView::OnLoopChanged);
    sample->mLoopStart.AddNotifier(this, &TSamplePreviewView::OnLoopChanged);
    sample->mLoopEnd.AddNotifier(this, &TSamplePreviewView::OnLoopChanged);
  } else {
    sample->OverviewChangedObservable().RemoveNotifier(this, &TSamplePreviewView::OnOverviewChanged);
    sample->BufferChangedObservable().RemoveNotifier(this, &TSamplePreviewView::OnSampleDataChanged);
    sample->mLoopMode.RemoveNotifier(this, &TSamplePreviewView::OnLoopChanged);
    sample->mLoopStart.RemoveNotifier(this, &TSamplePreviewView::OnLoopChanged);
    sample->mLoopEnd.RemoveNotifier(this, &TSamplePreviewView::OnLoopChanged);
  }
}

void TSamplePreviewView::OnOverviewChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TOverviewBufferChangedObservable*>(sender);
  if (code == TObservable::kDidChange && event && event->Sample() == mpSample.Get()) {
    RebuildPeaks(event->FirstFrame(), event->LastFrame() + 1);
  }
}

void TSamplePreviewView::OnSampleDataChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    RebuildPeaks(-1, -1);
  }
}

void TSamplePreviewView::OnLoopChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    Invalidate();
  }
}

void TSamplePreviewView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int columns = std::max(0, Width());
  for (int channel = 0; channel < 2; ++channel) {
    mPeakMin[channel].assign(size_t(columns), 0);
    mPeakMax[channel].assign(size_t(columns), 0);
    mPeakMin[channel].shrink_to_fit();
    mPeakMax[channel].shrink_to_fit();
  }
  RebuildPeaks(-1, -1);
}

int TSamplePreviewView::ShownChannels() const {
  const TSample* sample = mpSample.Get();
  return sample ? std::clamp(sample->ChannelCount(), 0, 2) : 0;
}

double TSamplePreviewView::FramesPerPixel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mpSample.Get();
  const size_t columns = mPeakMin[0].size();
  if (!sample || columns == 0) {
    return kPreviewMinimumFramesPerPixel;
  }
  return std::max(kPreviewMinimumFramesPerPixel, double(sample->FrameCount()) / double(columns));
}

void TSamplePreviewView::RebuildPeaks(int64_t from, int64_t to) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mpSample.Get();
  const int columns = int(std::min(mPeakMin[0].size(), mPeakMax[0].size()));
  const int64_t frames = sample ? sample->FrameCount() : 0;
  if (frames <= 0 || columns == 0 || Height() <= 0) {
    for (int channel = 0; channel < 2; ++channel) {
      std::fill(mPeakMin[channel].begin(), mPeakMin[channel].end(), int16_t(0));
      std::fill(mPeakMax[channel].begin(), mPeakMax[channel].end(), int16_t(0));
    }
    Invalidate();
    return;
  }
  const double spc = FramesPerPixel();
  for (int channel = 0; channel < ShownChannels(); ++channel) {
    for (int column = 0; column < columns; ++column) {
      const int64_t start = int64_t(column * spc);
      const int64_t end = int64_t((column + 1) * spc);
      // A column reaches the next one's first frame, so that neighbours join into one line.
      const int64_t length = end >= frames ? frames - start - 1 : end - start;
      if (from != -1 && !(start + length >= from && start - length <= to)) {
        continue;
      }
      short minimum = 0;
      short maximum = 0;
      sample->GetMinMax(minimum, maximum, channel, int(std::min<int64_t>(start, INT32_MAX)),
                        int(std::clamp<int64_t>(length, 0, INT32_MAX)));
      mPeakMin[channel][size_t(column)] = minimum;
      mPeakMax[channel][size_t(column)] = maximum;
    }
  }
  Invalidate();
}

TString TSamplePreviewView::EmptyStateText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mpSample.Get();
  if (!sample) {
    return ExpandProductPlaceholders(TString(u"No sample selected"));
  }
  return sample->HasSampleData() ? TString() : ExpandProductPlaceholders(TString(u"No sample loaded"));
}

bool TSamplePreviewView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mClickCallback) {
    const std::function<void()> callback = mClickCallback;
    callback();
    return true;
  }
  return false;
}

void TSamplePreviewView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  if (rect.mWidth <= 0 || rect.mHeight <= 0) {
    return;
  }
  const TString empty = EmptyStateText();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  if (!empty.IsEmpty()) {
    if (mWritesEmptyStateText) {
      DrawTextInRect(port, rect, empty, kTextAlignCentre, colours->mBody_Font.Value(), 0);
    }
    return;
  }
  TSurfaceClipRectRestorer restorer(port);
  port.IntersectClipRect(rect);
  const int rows = ShownChannels();
  if (rows <= 0) {
    return;
  }
  const TColor wave = colours->mMain_Font.Value();
  const int rowHeight = (rect.mHeight / rows) / 2 * 2;
  const double divisor = std::max(1.0, 65536.0 / std::max(1, rowHeight));
  const int columns = std::min(rect.mWidth, int(mPeakMin[0].size()));
  for (int row = 0; row < rows; ++row) {
    const int centre = rect.mY + rect.mHeight / (2 * rows) - 1 + row * (rect.mHeight / rows);
    for (int column = 0; column < columns; ++column) {
      const int lo = int(double(mPeakMin[row][size_t(column)]) / divisor);
      const int hi = int(double(mPeakMax[row][size_t(column)]) / divisor);
      port.DrawVerticalLine({rect.mX + column, centre - hi}, std::max(1, hi - lo + 1), wave, 1.0f);
    }
  }
  DrawLoopFlags(port, rect);
}

void TSamplePreviewView::DrawLoopFlags(TSurface& port, const TRectT<int>& rect) const {
  const TSample* sample = mpSample.Get();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!sample || !colours || sample->mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    return;
  }
  const TColor pair = colours->mAutomation_Marker_Pair.Value();
  const double spc = FramesPerPixel();
  const int top = rect.mY;
  const int height = rect.mHeight;
  // The start's flag points right at the top, the end's left at the bottom.
  const int xs = rect.mX + int(double(sample->mLoopStart.Value()) / spc);
  port.DrawVerticalLine({xs, top}, height, pair, 1.0f);
  port.FillRect({xs, top, 7, 8}, pair, 1.0f);
  port.DrawVerticalLine({xs + 7, top}, 1, pair, 0.5f);
  port.DrawVerticalLine({xs + 7, top + 7}, 1, pair, 0.5f);
  port.DrawVerticalLine({xs + 7, top + 1}, 6, pair, 1.0f);
  const int xe = rect.mX + std::min(int(double(sample->mLoopEnd.Value()) / spc), rect.mWidth - 1);
  port.DrawVerticalLine({xe, top}, height, pair, 1.0f);
  port.FillRect({xe - 6, top + height - 8, 7, 8}, pair, 1.0f);
  port.DrawVerticalLine({xe - 7, top + height - 8}, 1, pair, 0.5f);
  port.DrawVerticalLine({xe - 7, top + height - 1}, 1, pair, 0.5f);
  port.DrawVerticalLine({xe - 7, top + height - 7}, 6, pair, 1.0f);
}
