/*
 * Paints the ticks and labels of a converter's grid along one edge of a strip. Draw fills the
 * background, fetches the grid steps, narrows the work to the visible pixels and then walks the
 * ticks that fall there. A running tick index, counted from time 0, decides whether a tick gets a
 * short line or a full line with a label. The converter is shared, so its mTimePerPixel must match
 * the ruler's zoom before drawing.
 */
#include "views/envelope_editor/RulerView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"

#include <cmath>

namespace {

// The label height of horizontal rulers and the label depth of vertical ones.
constexpr int kHorizontalLabelHeight = 10;
constexpr int kVerticalLabelDepth = 14;

// Takes the colour by value, so the caller's colour stays as it was.
TColor Blended(TColor colour, const TColor& towards, float amount) {
  colour.Blend(towards, amount);
  return colour;
}

}  // namespace

// A placement outside 0 to 3 falls back to kTopTicks. The converter may be null, in which case
// Draw paints just the background.
TRulerView::TRulerView(TPixelTimeConverter* converter, int placement)
    : mpConverter(converter), mPlacement(placement < kTopTicks || placement > kRightTicks ? kTopTicks : placement) {}

// A label step of 12 over a tick step of 2 gives 6, so every sixth tick carries a label.
int TRulerView::TicksPerLabel(double labelStep, double tickStep) {
  return labelStep == 0.0 || tickStep == 0.0 ? 0 : TPixelTimeConverter::RoundHalfAway(labelStep / tickStep);
}

void TRulerView::DrawLabel(TSurface& surface, const TRectT<int>& rect, const TString& text, const TColor& colour) {
  if (IsHorizontal()) {
    DrawTextInRect(surface, rect, text, kTextAlignCentre, colour, kFontRoleStandard);
  } else {
    DrawVerticalTextInRect(surface, rect, text, kTextAlignLeft, colour, kFontRoleStandard);
  }
}

void TRulerView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TColor back = colours->mMain_Back.Value();
  const TColor text = colours->mAutomation_Grid.Value();
  const TColor major = Blended(text, back, 0.55f);
  const TColor minor = Blended(text, back, 0.3f);
  surface.FillRect(rect, back, 1.0f);
  if (!mpConverter) {
    return;
  }
  TPixelTimeConverter& converter = *mpConverter;
  double labelStep = 0.0;
  double tickStep = 0.0;
  converter.GetGridSteps(labelStep, tickStep);
  // A grid without ticks would never advance.
  if (!(tickStep > 0.0) || !(converter.mTimePerPixel > 0.0)) {
    // The negated comparisons also catch NaN, which would pass a plain "<= 0" test.
    return;
  }
  const int ticksPerLabel = TicksPerLabel(labelStep, tickStep);
  const int labelBox = converter.LabelWidth() + TPixelTimeConverter::kLabelSpacing;
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(kFontRoleStandard) : TPtr<TFont>();
  const int lineHeight = font ? font->LineHeight(surface) : 0;

  // Only the span that is visible now is gridded.
  TRectT<int> visible = surface.ClipRect();
  visible.Intersect(ClipRect());
  visible.Intersect(rect);
  if (visible.IsEmpty()) {
    return;
  }
  const bool horizontal = IsHorizontal();
  const int axisStart = horizontal ? rect.mX : rect.mY;
  const int cross = horizontal ? rect.mHeight : rect.mWidth;
  const int crossStart = horizontal ? rect.mY : rect.mX;
  // Pixels are taken relative to the ruler's own edge, where time 0 lies.
  const int s = (horizontal ? visible.mX : visible.mY) - axisStart;
  const int e = s + (horizontal ? visible.mWidth : visible.mHeight);
  const double timePerPixel = converter.mTimePerPixel;
  double tStart = s * timePerPixel;
  // One extra step keeps the last visible tick inside the loop once the end is truncated and
  // excluded. With 0.5 units per pixel, a step of 12 and pixels 50 to 100, the start 25 becomes 24
  // and the end 62 becomes 60, so ticks 24, 36 and 48 are drawn.
  double tEnd = e * timePerPixel + tickStep;
  tStart = std::trunc(tStart / tickStep) * tickStep;
  tEnd = std::trunc(tEnd / tickStep) * tickStep;
  // Counting from time 0 and not from the clip keeps labels on the same ticks when just a part of
  // the ruler is repainted.
  int index = TPixelTimeConverter::RoundHalfAway(tStart / tickStep);
  const int half = cross / 2;
  const bool minorAtFarEdge = mPlacement == kBottomTicks || mPlacement == kRightTicks;

  for (double t = tStart; t < tEnd; t += tickStep, ++index) {
    const int tick = axisStart + TPixelTimeConverter::RoundHalfAway(t / timePerPixel);
    if (ticksPerLabel != 0 && index % ticksPerLabel != 0) {
      // At the far edge the line starts at cross - half, so it still reaches the edge when the
      // depth is odd: 19 gives a start of 10 and a length of 9.
      const int from = crossStart + (minorAtFarEdge ? cross - half : 0);
      if (horizontal) {
        surface.DrawVerticalLine({tick, from}, half, minor, 1.0f);
      } else {
        surface.DrawHorizontalLine({from, tick}, half, minor, 1.0f);
      }
      continue;
    }
    TRectT<int> labelRect;
    if (horizontal) {
      surface.DrawVerticalLine({tick, rect.mY}, cross, major, 1.0f);
      const int y = mPlacement == kBottomTicks ? rect.mY : rect.mY + rect.mHeight - lineHeight;
      labelRect = {tick, y, labelBox, kHorizontalLabelHeight};
    } else {
      surface.DrawHorizontalLine({rect.mX, tick}, cross, major, 1.0f);
      // Vertical labels are turned a quarter, so the line height measures across the ruler's width
      // here.
      const int x = mPlacement == kRightTicks ? rect.mX : rect.mX + rect.mWidth - lineHeight;
      labelRect = {x, tick, kVerticalLabelDepth, labelBox};
    }
    DrawLabel(surface, labelRect, converter.TimeToText(t), text);
  }
}
