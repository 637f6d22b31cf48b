/*
 * Implements a bar that selects time ranges for an envelope graph and draws a ruler of ticks and
 * labels. A left press starts a range in the graph, drags extend it and the release of the capture
 * ends it, with mSelecting linking the three steps. The range work and the context menu are left
 * to the graph, while a double click sets the selection on the envelope directly. Drawing takes
 * its scale and grid steps from the time converter.
 */
#include "views/envelope_editor/EnvelopeGraphSelectionBar.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeViewHost.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarCursorEditText = 10;

// Takes the colour by value, so blending leaves the caller's colour unchanged.
TColor BarMix(TColor colour, const TColor& with, float share) {
  colour.Blend(with, share);
  return colour;
}

int BarRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

}  // namespace

// The host is kept both as a plain pointer and through mEnvelopeViewObject. Check the latter
// before using the former, as OnLeftButtonDown does.
TEnvelopeGraphSelectionBar::TEnvelopeGraphSelectionBar(TEnvelopeTimePixelConverter* timeConverter,
                                                       TEnvelopeViewHost* envelopeView,
                                                       TEnvelopeGraphView* graph)
    : mTimeConverter(timeConverter),
      mEnvelopeView(envelopeView),
      mEnvelopeViewObject(envelopeView ? envelopeView->EnvelopeHostObject() : nullptr),
      mGraph(graph) {
  SetSize(10, kHeight);
  SetCursor(kBarCursorEditText);
}

void TEnvelopeGraphSelectionBar::SetEnvelope(TEnvelope* envelope) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mEnvelope, envelope)) {
    Invalidate();
  }
}

// ---- mouse

bool TEnvelopeGraphSelectionBar::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return true;
}

void TEnvelopeGraphSelectionBar::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSelecting && mEnvelope) {
    if (TEnvelopeGraphView* graph = mGraph.Get()) {
      graph->mSelectingRange = false;
      graph->UpdateCursor(x, y);
      graph->UpdateHoveredPoint(x, y);
    }
  }
  // Cleared even if the envelope or graph has gone, so that a later drag cannot continue an old
  // selection.
  mSelecting = false;
}

bool TEnvelopeGraphSelectionBar::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeats of a held button do not choose the current envelope again.
  if (!(modifiers & kMouseAutoRepeat)) {
    if (TEnvelopeViewHost* view = mEnvelopeViewObject ? mEnvelopeView : nullptr) {
      view->MakeEnvelopeCurrentAt(x, y);
    }
  }
  TEnvelopeGraphView* graph = mGraph.Get();
  if (!mEnvelope || !graph) {
    return false;
  }
  graph->BeginRangeSelection(x, y);
  mSelecting = true;
  return true;
}

bool TEnvelopeGraphSelectionBar::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TEnvelopeGraphView* graph = mGraph.Get()) {
    graph->ShowContextMenu(x, y);
  }
  return true;
}

bool TEnvelopeGraphSelectionBar::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (!envelope) {
    return false;
  }
  // Selects everything: length 64 gives 0 to 63. The max keeps an empty envelope from producing an
  // end of -1.
  envelope->Selection()->SetRange(0, std::max(envelope->mLength.Value() - 1, 0));
  return true;
}

bool TEnvelopeGraphSelectionBar::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeGraphView* graph = mGraph.Get();
  // Requires mSelecting, so a drag without an accepted press on this bar selects nothing.
  if (!(modifiers & (kMouseLeftHeld | kMouseMiddleHeld)) || !mEnvelope || !mSelecting || !graph) {
    return false;
  }
  graph->ExtendRangeSelection(x, y);
  return true;
}

// ---- drawing

void TEnvelopeGraphSelectionBar::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* skin = TSkinColors::Instance();
  if (!skin) {
    return;
  }
  const TColor back = skin->mMain_Back.Value();
  const TColor grid = skin->mAutomation_Grid.Value();
  TColor major = BarMix(grid, back, 0.65f);
  TColor minor = BarMix(grid, back, 0.35f);
  TColor label = major;
  TColor beatLabel = BarMix(grid, back, 0.98f);
  if (mDimmed) {
    major = BarMix(major, back, 0.4f);
    minor = BarMix(minor, back, 0.4f);
    label = BarMix(label, back, 0.6f);
    beatLabel = BarMix(beatLabel, back, 0.6f);
  }
  const TRectT<int> rect = AbsoluteRect();
  const int x = rect.mX;
  const int y = rect.mY;
  const int w = rect.mWidth;
  const int h = rect.mHeight;
  surface.FillRect(rect, BarMix(back, skin->mBody_Back.Value(), 0.75f), 1.0f);

  const double tpp = mTimeConverter ? mTimeConverter->mTimePerPixel : 0.0;
  // Written as a negated comparison so that NaN is rejected along with zero and negative scales. A
  // missing converter ends here too.
  if (!(tpp > 0.0)) {
    return;
  }
  double labelStep = 0.0;
  double tickStep = 0.0;
  mTimeConverter->GetGridSteps(labelStep, tickStep);
  // A step of zero would divide by zero below and keep the loop from advancing.
  if (!(tickStep > 0.0)) {
    return;
  }
  const int unitsPerBeat = mTimeConverter->mUnitsPerBeat;
  const int ticksPerLabel = BarRound(labelStep / tickStep);
  const bool subBeatLabels = unitsPerBeat >= 2 && labelStep != 0.0 && labelStep < unitsPerBeat;
  const TRectT<int> clip = surface.ClipRect();
  // Limits the loop to ticks near the clip area. If the clip starts 100 pixels into the bar and is
  // 200 wide, with 0.5 time units per pixel and a tick step of 16, first is trunc(50 / 16) * 16 =
  // 48 and end is trunc(166 / 16) * 16 = 160, so the last tick drawn is 144.
  const double first = std::trunc((clip.mX - x) * tpp / tickStep) * tickStep;
  const double end = std::trunc(((clip.mWidth + clip.mX - x) * tpp + tickStep) / tickStep) * tickStep;
  // Counts ticks from time 0, not from the clip edge, so the same ticks stay major whichever part
  // is redrawn.
  int index = BarRound(first / tickStep);
  for (double t = first; t < end; t += tickStep, ++index) {
    const int px = BarRound(t / tpp);
    const int lineX = x + mLeftMargin + px;
    // With a label step of 4 and a tick step of 1, ticks 0, 4 and 8 are major. A count of 0 makes
    // every tick major, and testing it first avoids a modulo by zero.
    const bool isMajor = ticksPerLabel == 0 || index % ticksPerLabel == 0;
    if (!isMajor) {
      const int length = h / 8;
      surface.DrawVerticalLine({lineX, y + mTopOffset + h - length}, length, minor, 1.0f);
      continue;
    }
    const TString text = mTimeConverter->TimeToText(t);
    // A label that would not fit in the bar's width is left out, but its tick is still drawn. At
    // width 200, a 20 pixel text at 180 needs 208 and is dropped.
    if (px + 8 + surface.TextWidth(text, kFontRoleStandard) < w) {
      const TPointT<int> at{lineX + 2, y};
      if (!subBeatLabels) {
        surface.DrawText({at.mX, y - 2}, text, label, kFontRoleStandard);
      } else if (text.Find(TString(u":")) < 0) {
        surface.DrawText({at.mX, y - 2}, text, beatLabel, kFontRoleBold);
      } else {
        surface.DrawText(at, text, label, kFontRoleStandard);
      }
    }
    // Major ticks take half the bar's height and minor ones an eighth, both ending at the same
    // lower edge.
    const int length = h / 2;
    surface.DrawVerticalLine({lineX, y + mTopOffset + h - length}, length, major, 1.0f);
  }
}
