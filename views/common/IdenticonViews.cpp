/*
 * Draws a phrase as a small strip with one column per visible note column and one bin of lines per
 * pixel along the time axis, brighter where notes are. Update counts the notes into mBins on the
 * GUI thread; Draw turns those counts into colours without reading the phrase again. Phrase
 * notifications run Update directly, except line changes from other threads, which only raise
 * mStale for the next OnUpdate. Update subtracts the same margins as ContentRect, so that bin p
 * belongs to pixel p.
 */
#include "views/common/IdenticonViews.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternLineNoteColumn.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/PhraseScriptContentChangedObservable.h"

#include <algorithm>
#include <cmath>

namespace {

// Brighter for notes, darker for the empty area around them.
constexpr float kFullFactor = 1.35f;
constexpr float kEmptyDivisor = 1.75f;
// Frame colours closer than this (mean of the channels) to the background give way to the
// font colour, so that the frame stays visible.
constexpr int kFrameContrast = 50;
constexpr float kFrameCornerRadius = 2.0f;
constexpr int kMarkerThickness = 2;

int Mean(const TColor& colour) { return (colour.mRed + colour.mGreen + colour.mBlue) / 3; }

}  // namespace

// Margins larger than the view give a zero or negative size here, so callers test the extent
// before they fill or divide.
TRectT<int> TIdenticonView::ContentRect() const {
  const TRectT<int> view = AbsoluteRect();
  return {view.mX + mMarginLeft, view.mY + mMarginTop, view.mWidth - mMarginLeft - mMarginRight,
          view.mHeight - mMarginTop - mMarginBottom};
}

// ---- the arithmetic

float TTrackIdenticonView::ChooseLinesPerBin(int lines, int pixels) {
  const float c = static_cast<float>(pixels);
  const float d = static_cast<float>(lines) / c;
  // Coarse steps come first, so that bins hold a round number of lines where possible. With 64
  // lines on 100 pixels d is 0.64: steps 1, 0.5 and 0.25 leave 64, 14 and 14 lines over, then
  // 0.125 gives 0.625 with 1.5 left, which is accepted. The closing 0.0 stands for the exact
  // quotient.
  constexpr double kSteps[] = {1.0, 0.5, 0.25, 0.125, 0.0625, 0.0};
  double e = d;
  for (const double f : kSteps) {
    e = f > 0.0 ? std::trunc(static_cast<double>(d) / f) * f : static_cast<double>(d);
    // The bins then cover all but at most two lines.
    if (static_cast<double>(c) * d - e * c <= 2.0) {
      break;
    }
  }
  // A single line on 100 pixels truncates to 0 at the first step and is accepted; the lower bound
  // keeps Update's division by the result defined.
  return static_cast<float>(std::max(e, 0.0001));
}

// The share of the empty colour in a bin: exactly 1 without notes, otherwise between 0 and 0.5, so
// DrawColumns can compare with 1.0 to recognise empty bins. Notes on half of the lines already
// give full brightness: at 8 lines per bin, 1 note yields 0.5, 3 yield 0.25 and 4 yield 0.
float TTrackIdenticonView::BinWeight(uint32_t count, float linesPerBin) {
  if (count == 0) {
    return 1.0f;
  }
  const float m = linesPerBin;
  return 1.0f - std::max(std::min(2.0f * static_cast<float>(count), m) / m, 0.5f);
}

// Fixed point with 8 fractional bits, clamped at the top: factor 1.35 becomes 344, which takes a
// channel of 100 to 134 and one of 200 to 255.
TColor TTrackIdenticonView::ScaledColor(const TColor& colour, float factor) {
  const int fixed = static_cast<int>(factor * 255.0f);
  const auto scale = [fixed](int32_t channel) { return std::clamp((fixed * channel) >> 8, 0, 255); };
  return TColor(scale(colour.mRed), scale(colour.mGreen), scale(colour.mBlue));
}

// The weight belongs to the empty colour: 0 returns the full colour unchanged, and 0.5 mixes
// channels 56 and 134 to 95.
TColor TTrackIdenticonView::Blend(const TColor& empty, const TColor& full, float weight) {
  const int a = static_cast<int>(weight * 256.0f);
  const auto mix = [a](int32_t from, int32_t to) {
    return std::clamp((a * from + (256 - a) * to) >> 8, 0, 255);
  };
  return TColor(mix(empty.mRed, full.mRed), mix(empty.mGreen, full.mGreen), mix(empty.mBlue, full.mBlue));
}

// ---- following the phrase

TTrackIdenticonView::TTrackIdenticonView(TInstrumentPhrase* phrase) : mPhrase(phrase) {
  if (mPhrase) {
    mPhrase->AddLineChangeCallback(this, &TTrackIdenticonView::OnLineChanged);
    mPhrase->mPlaybackMode.AddDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->mNumberOfLines.AddDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->mVisibleNoteColumns.AddDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->ScriptDevice().ContentChangedObservable().AddDidChangeNotifier<&TTrackIdenticonView::Update>(
        this);
  }
  Update();
}

// Each registration of the constructor needs its counterpart here, since the notifiers hold this
// view's address.
TTrackIdenticonView::~TTrackIdenticonView() {
  if (mPhrase) {
    mPhrase->RemoveLineChangeCallback(this, &TTrackIdenticonView::OnLineChanged);
    mPhrase->mPlaybackMode.RemoveDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->mNumberOfLines.RemoveDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->mVisibleNoteColumns.RemoveDidChangeNotifier<&TTrackIdenticonView::Update>(this);
    mPhrase->ScriptDevice().ContentChangedObservable().RemoveDidChangeNotifier<&TTrackIdenticonView::Update>(
        this);
  }
}

void TTrackIdenticonView::OnLineChanged(void* receiver, TPatternLineContainer*, int, const TPatternLine&,
                                        const TPatternLine&) {
  auto* view = static_cast<TTrackIdenticonView*>(receiver);
  // Update rewrites mBins, which Draw reads, so other threads may only set the flag. Several
  // changes before the next OnUpdate then cost one recount.
  if (CurrentThreadRole() == kThreadRoleGui) {
    view->Update();
  } else {
    view->mStale.store(true, std::memory_order_release);
  }
}

void TTrackIdenticonView::OnUpdate() {
  // The exchange clears the flag before the recount, so a change that arrives during Update sets
  // it again and is picked up next time.
  if (mStale.exchange(false, std::memory_order_acq_rel)) {
    Update();
  }
}

// Without bins DrawColumns draws nothing; the strip's empty colour then appears only with
// mFillAlways.
void TTrackIdenticonView::ShowNothing() {
  mHasContent = false;
  mBins.clear();
  mLinesPerBin = 1.0f;
  Invalidate();
}

void TTrackIdenticonView::Update() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mPhrase || mPhrase->mPlaybackMode.Value() == TInstrumentPhrase::kPlaybackModeScript ||
      !mPhrase->HasContent()) {
    ShowNothing();
    return;
  }
  mHasContent = true;
  const int pixels = mOrientation == kTimeRunsDown ? Height() - mMarginTop - mMarginBottom
                                                   : Width() - mMarginLeft - mMarginRight;
  if (pixels <= 0) {
    ShowNothing();
    return;
  }
  const int lines = std::clamp(mPhrase->mNumberOfLines.Value(), 0, TPatternLineContainer::kNumberOfRows);
  const int columns = std::max(mPhrase->mVisibleNoteColumns.Value(), 0);
  mLinesPerBin = ChooseLinesPerBin(lines, pixels);
  mBins.assign(static_cast<size_t>(columns), std::vector<uint32_t>(static_cast<size_t>(pixels), 0));
  bool anyLine = false;
  for (int j = 0; j < lines; ++j) {
    if (mPhrase->IsLineEmpty(j)) {
      continue;
    }
    // Set before the notes are looked at: a line that is not empty but has no visible note still
    // keeps the empty strip on screen.
    anyLine = true;
    const int bin = static_cast<int>(static_cast<float>(j) / mLinesPerBin);
    if (bin >= pixels) {
      continue;
    }
    const TPatternLine& line = mPhrase->GetLine(j);
    for (int k = 0; k < columns; ++k) {
      // A missing column reads as the shared empty one.
      const uint8_t note = line.NoteColumn(k).mNote;
      if (note != TPatternLineNoteColumn::kNoteOff && note != TPatternLineNoteColumn::kEmptyNote) {
        ++mBins[static_cast<size_t>(k)][static_cast<size_t>(bin)];
      }
    }
  }
  if (!anyLine) {
    ShowNothing();
    return;
  }
  Invalidate();
}

// ---- drawing

void TTrackIdenticonView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  // DrawFrameAndMarkers uses the skin colours without a test of its own and relies on the early
  // return above.
  const TColor background = colours->mMain_Back.Value();
  const TColor full = ScaledColor(mBaseColor, kFullFactor);
  const TColor empty = ScaledColor(mBaseColor, 1.0f / kEmptyDivisor);
  port.FillRect(AbsoluteRect(), background, 1.0f);
  const TRectT<int> content = ContentRect();
  if ((mHasContent || mFillAlways) && content.mWidth > 0 && content.mHeight > 0) {
    port.FillRect(content, empty, 1.0f);
  }
  DrawColumns(port, content, empty, full);
  DrawFrameAndMarkers(port, background);
}

void TTrackIdenticonView::DrawColumns(TSurface& port, const TRectT<int>& content, const TColor& empty,
                                      const TColor& full) const {
  const bool down = mOrientation == kTimeRunsDown;
  const int across = down ? content.mWidth : content.mHeight;
  // Columns beyond the available pixels are left out, which keeps the pitch at 1 or more.
  const int drawn = std::min(across, static_cast<int>(mBins.size()));
  if (drawn <= 0) {
    return;
  }
  // The fractional pitch spreads the columns evenly: 4 columns on 10 pixels start at 0, 2, 5 and
  // 7, each 2 thick, and pixels 4 and 9 keep the empty colour.
  const float pitch = static_cast<float>(across) / static_cast<float>(drawn);
  const int thickness = std::max(static_cast<int>(pitch), 1);
  // One pixel of the strip: `along` on the time axis, the column's line across it.
  const auto plot = [&](int columnStart, int along, const TColor& colour) {
    const TRectT<int> rect = down ? TRectT<int>{columnStart, content.mY + along, thickness, 1}
                                  : TRectT<int>{content.mX + along, columnStart, 1, thickness};
    port.FillRect(rect, colour, 1.0f);
  };
  float offset = 0.0f;
  for (int i = 0; i < drawn; ++i) {
    const int columnStart = (down ? content.mX : content.mY) + static_cast<int>(offset);
    offset += pitch;
    const std::vector<uint32_t>& bins = mBins[static_cast<size_t>(i)];
    const int length = static_cast<int>(bins.size());
    const auto weight = [&](int p) { return BinWeight(bins[static_cast<size_t>(p)], mLinesPerBin); };
    for (int p = 0; p < length; ++p) {
      const float d = weight(p);
      if (d != 1.0f) {
        plot(columnStart, p, Blend(empty, full, d));
        continue;
      }
      // Widening: a run's last colour spills into the empty pixel after it, unless a second
      // run follows right behind that pixel.
      if (p > 0 && weight(p - 1) != 1.0f && (p == length - 1 || weight(p + 1) == 1.0f)) {
        // The tests read the counts, not the drawn pixels, so a run grows by one pixel only.
        plot(columnStart, p, Blend(empty, full, weight(p - 1)));
      }
    }
    // A single pixel at the very end is repeated past the strip.
    if (length > 0 && weight(length - 1) != 1.0f && (length == 1 || weight(length - 2) == 1.0f)) {
      plot(columnStart, length, Blend(empty, full, weight(length - 1)));
    }
  }
}

void TTrackIdenticonView::DrawFrameAndMarkers(TSurface& port, const TColor& background) const {
  const TSkinColors* colours = TSkinColors::Instance();
  const TRectT<int> bounds = AbsoluteRect();
  if (mFrameWidth > 0) {
    TColor frame = colours->mBody_Back.Value();
    if (std::abs(Mean(frame) - Mean(background)) < kFrameContrast) {
      frame = colours->mBody_Font.Value();
    }
    // The square outline goes first, so that corner pixels outside the rounded frame show the
    // background instead of the strip.
    port.DrawRect(bounds, background, 1.0f);
    TSkin* skin = TSkin::Current();
    const float radius = skin ? skin->ScaledLength(kFrameCornerRadius, port) : kFrameCornerRadius;
    port.DrawRoundRect(bounds, frame, 1.0f, static_cast<float>(mFrameWidth), radius, radius, radius, radius);
  }
  const int inset = std::max(mFrameWidth, 0);
  const TRectT<int> inner{bounds.mX + mMarginLeft + inset, bounds.mY + mMarginTop + inset,
                          bounds.mWidth - mMarginLeft - mMarginRight - 2 * inset,
                          bounds.mHeight - mMarginTop - mMarginBottom - 2 * inset};
  if (inner.mWidth <= 0 || inner.mHeight <= 0 || mPlayMarkers.empty()) {
    return;
  }
  const TColor marker = colours->mAutomation_Marker_Play.Value();
  // Markers near the end are thicker than the room left and get cut by the clip; the saved one is
  // restored for whatever draws to the port next.
  const TRectT<int> clip = port.ClipRect();
  port.IntersectClipRect(inner);
  for (const float q : mPlayMarkers) {
    if (mOrientation == kTimeRunsDown) {
      // Each marker is a fraction of the inner length: 0.5 in 40 pixels lies 20 below the top.
      port.FillRect({inner.mX + 1, inner.mY + static_cast<int>(static_cast<float>(inner.mHeight) * q),
                     inner.mWidth - 2, kMarkerThickness},
                    marker, 1.0f);
    } else {
      port.FillRect({inner.mX + static_cast<int>(static_cast<float>(inner.mWidth) * q), inner.mY + 1,
                     kMarkerThickness, inner.mHeight - 2},
                    marker, 1.0f);
    }
  }
  port.SetClipRect(clip);
}
