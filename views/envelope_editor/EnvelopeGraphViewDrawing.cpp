// The envelope graph's painting: its background and bars, the curve, the handles and points,
// the caption, the play markers and the readout of the value under the mouse, and the focus
// changes and frame ticks that repaint it.

#include "views/envelope_editor/EnvelopeGraphView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeEvaluation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// The colour is taken by value, so the caller's own stays unmixed.
TColor Mix(TColor colour, const TColor& with, float share) {
  colour.Blend(with, share);
  return colour;
}

TColor Inverted(const TColor& colour) { return {255 - colour.mRed, 255 - colour.mGreen, 255 - colour.mBlue}; }

}  // namespace

// ---- drawing

TColor TEnvelopeGraphView::Dim(TColor colour) const {
  // Without skin colours the colour comes back unchanged.
  if (mDimmed || !mEnabled) {
    if (const TSkinColors* colours = TSkinColors::Instance()) {
      colour.Blend(colours->mMain_Back.Value(), 0.4f);
    }
  }
  return colour;
}

bool TEnvelopeGraphView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // DrawBackground fills exactly this area at full opacity. The margins get no fill, so a
  // rectangle reaching into them is not covered.
  const TRectT<int> area{TimeOrigin(), ValueOrigin(), TimeAxisLength(), ValueAxisLength()};
  return rect.mX >= area.mX && rect.mY >= area.mY && rect.mX + rect.mWidth <= area.mX + area.mWidth &&
         rect.mY + rect.mHeight <= area.mY + area.mHeight;
}

void TEnvelopeGraphView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The drawing helpers dereference the skin colours and divide by the time per pixel without
  // checking again, so they depend on this test. Written as !(x > 0), it also turns away NaN.
  if (TimeAxisLength() <= 0 || !TSkinColors::Instance() || !(TimePerPixel() > 0.0)) {
    return;
  }
  const TEnvelope* envelope = mEnvelope.Get();
  int x1 = -1;
  int x2 = -1;
  DrawBackground(surface, envelope, x1, x2);
  // Painted from back to front: the shape, then the caption over it, then handles and points, and
  // the readout last so that nothing hides it.
  if (envelope && envelope->HasPointsInLength()) {
    if (envelope->mPlayMode.EnumValue() == TEnvelope::kPoints) {
      DrawBars(surface, *envelope);
    } else {
      DrawCurve(surface, *envelope);
    }
    DrawCaption(surface);
    if (envelope->mPlayMode.EnumValue() == TEnvelope::kLines) {
      DrawHandles(surface, *envelope);
    }
    DrawPoints(surface, *envelope);
    DrawPlayMarkers(surface);
    DrawValueReadout(surface, *envelope);
  } else {
    DrawCaption(surface);
    DrawPlayMarkers(surface);
  }
}

void TEnvelopeGraphView::DrawBackground(TSurface& surface, const TEnvelope* envelope, int& x1, int& x2) {
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor back = colours.mMain_Back.Value();
  const TColor grid = colours.mAutomation_Grid.Value();
  // Kept undimmed because the grid colours of the selection are mixed from it; Dim is then applied
  // once to each finished colour.
  const TColor plainSel = Mix(colours.mSelection_Back.Value(), back, 0.5f);
  const TColor sel = Dim(plainSel);
  const TColor gridMajor = Dim(Mix(grid, back, 0.65f));
  const TColor gridMinor = Dim(Mix(grid, back, 0.3f));
  const TColor selGridMajor = Dim(Mix(grid, plainSel, 0.75f));
  const TColor selGridMinor = Dim(Mix(grid, plainSel, 0.3f));
  const TColor cursorColour = Dim(Mix(colours.mAutomation_Point.Value(), plainSel, 0.3f));

  const TRectT<int> rect = AbsoluteRect();
  const int origin = ValueOrigin();
  const int axis = ValueAxisLength();
  // Not dimmed, as this is the very colour that Dim blends towards.
  surface.FillRect({TimeOrigin(), origin, TimeAxisLength(), axis}, back, 1.0f);

  const TEnvelopeSelection* selection = envelope ? envelope->Selection() : nullptr;
  const bool valid = selection && selection->IsValid();
  if (valid) {
    // Both stay -1 without a valid selection, and the uses below check valid first. They are
    // swapped if needed, since the cursor may lie to the right of the range end.
    x1 = TimeToPixel(selection->mCursorPos.Value());
    x2 = TimeToPixel(selection->mRangePos.Value());
    if (x1 > x2) {
      std::swap(x1, x2);
    }
    if (selection->HasRange()) {
      // Both end columns belong to the span: 100 to 110 is 11 pixels wide.
      const TRectT<int> span{x1, origin, x2 - x1 + 1, axis};
      surface.FillRect(span, sel, 1.0f);
      surface.DrawRect(span, sel * 0.85f, 1.0f);
    }
  }

  double labelStep = 0.0;
  double tickStep = 0.0;
  mTimeConverter->GetGridSteps(labelStep, tickStep);
  if (tickStep > 0.0) {
    const double tpp = TimePerPixel();
    // A label step of 4 with a tick step of 1 makes every fourth line a major one. Rounding
    // absorbs the error of the division, and a result of 0 is caught before the modulo below.
    const int ticksPerLabel = Round(labelStep / tickStep);
    // Starting on a multiple of the tick step ties the index to time 0, so the same lines stay
    // major while the graph scrolls: first time 10 with step 4 starts at 8, index 2.
    const double first = std::trunc(FirstDrawnTime() / tickStep) * tickStep;
    const double last = std::trunc(LastDrawnTime() / tickStep) * tickStep;
    int index = Round(first / tickStep);
    for (double t = first; t <= last; t += tickStep, ++index) {
      const int px = TimeOrigin() + Round(t / tpp);
      const bool major = labelStep == 0.0 || (ticksPerLabel > 0 && index % ticksPerLabel == 0);
      const bool inside = valid && px >= x1 && px <= x2;
      const TColor& colour = inside ? (major ? selGridMajor : selGridMinor) : (major ? gridMajor : gridMinor);
      // Grid lines run over the full height of the view, margins included, unlike the selection.
      surface.DrawVerticalLine({px, rect.mY}, rect.mHeight, colour, 1.0f);
    }
  }

  const int right = rect.mX + rect.mWidth;
  // An axis of 200 with 4 divisions gives lines at 50, 100 and 150; the top and bottom edges get
  // none. Without divisions the step is 0 and the loop must not start, as d would never advance.
  const double valueStep = mValueGridDivisions > 0.0f ? axis / double(mValueGridDivisions) : 0.0;
  for (double d = valueStep; valueStep > 0.0 && d < axis; d += valueStep) {
    const int py = rect.mY + mTopMargin + int(std::trunc(d));
    if (!valid) {
      surface.DrawHorizontalLine({rect.mX, py}, rect.mWidth, gridMinor, 1.0f);
      continue;
    }
    // The line is cut into three so that the selected stretch gets its own colour. From view x 0
    // with a selection of 100 to 110, the parts are 0..100, 101..110 and 111 to the right edge.
    // For a mere cursor the middle part is empty.
    if (x1 - rect.mX + 1 > 0) {
      surface.DrawHorizontalLine({rect.mX, py}, x1 - rect.mX + 1, gridMinor, 1.0f);
    }
    if (x2 > x1) {
      surface.DrawHorizontalLine({x1 + 1, py}, x2 - x1, selGridMinor, 1.0f);
    }
    if (right - (x2 + 1) > 0) {
      surface.DrawHorizontalLine({x2 + 1, py}, right - (x2 + 1), gridMinor, 1.0f);
    }
  }
  if (envelope && envelope->mPolarity.EnumValue() == TEnvelope::kBipolar) {
    surface.DrawHorizontalLine({rect.mX, rect.mY + axis / 2 + mTopMargin}, rect.mWidth, gridMajor, 1.0f);
  }
  if (valid && !selection->HasRange()) {
    // A cursor without a range is a dashed line, two pixels on and two off; the last dash is cut
    // at the bottom of the graph area.
    for (int y = origin; y < origin + axis; y += 4) {
      surface.DrawVerticalLine({x1, y}, std::min(2, origin + axis - y), cursorColour, 1.0f);
    }
  }
}

void TEnvelopeGraphView::DrawBars(TSurface& surface, const TEnvelope& envelope) {
  const TColor fill = TSkinColors::Instance()->mAutomation_Line_Fill.Value();
  const TColor plain = Dim(fill);
  const TColor selected = Inverted(fill);
  const int width = IsCoarse() ? 1 : 3;
  const int axis = ValueAxisLength();
  const bool bipolar = envelope.mPolarity.EnumValue() == TEnvelope::kBipolar;
  const TEnvelopeSelection& selection = *envelope.Selection();
  const auto [low, high] = SelectedSpan(selection);
  const int first = FirstDrawnTime();
  const int end = std::min(LastDrawnTime(), envelope.mLength.Value());
  // The points are in time order, so the search skips those left of the drawn span and the loop
  // can stop at the first one past it.
  for (int i = envelope.LowerBound(first); i < envelope.PointCount(); ++i) {
    const TEnvelopePoint point = envelope.PointAt(i);
    if (point.mTime >= end) {
      break;
    }
    const TPointT<int> pixel = PointToPixel(point);
    // Bipolar bars grow from the centre and may point down. With origin 0 and axis 200, value 0.25
    // lies at y 150 and has extent -50; the rectangle below then starts at 100 with height 50, as
    // a fill needs a positive height.
    const int extent = bipolar ? axis / 2 + ValueOrigin() - pixel.mY : ValueOrigin() + axis - pixel.mY;
    // Both ends count, and a valid cursor is enough; DrawCurve asks for a range and leaves out the
    // low end.
    const bool inSelection = selection.IsValid() && low <= point.mTime && point.mTime <= high;
    surface.FillRect({pixel.mX - width / 2, pixel.mY - (extent < 0 ? -extent : 0), width, std::abs(extent)},
                     inSelection ? selected : plain, 1.0f);
  }
}

void TEnvelopeGraphView::DrawCurve(TSurface& surface, const TEnvelope& envelope) {
  const int length = envelope.mLength.Value();
  const int timeAxis = TimeAxisLength();
  const std::vector<TEnvelopePoint> points = envelope.Points();
  std::vector<float> table;
  // The table need not start at index 0. The start it reports is kept as firstIndex, and every
  // lookup goes through sampleValue, which holds the first and last entries for indices outside.
  const int tableStart =
      RenderEnvelopeTable(points, length, envelope.mPlayMode.EnumValue(), table, std::min(timeAxis, length));
  if (table.empty()) {
    return;
  }
  const int firstIndex = std::max(tableStart, 0);
  const int lastIndex = firstIndex + int(table.size()) - 1;
  const auto sampleValue = [&](int index) {
    return table[size_t(std::clamp(index, firstIndex, lastIndex) - firstIndex)];
  };

  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor fill = colours.mAutomation_Line_Fill.Value();
  const TColor edge = colours.mAutomation_Line_Edge.Value();
  const TColor selFill = Inverted(fill);
  const TColor fills[2] = {Dim(fill), Dim(selFill)};
  const TColor edges[2] = {Dim(edge), Dim(Mix(edge, selFill, 0.5f))};

  const double tpp = TimePerPixel();
  const double axis = ValueAxisLength();
  const double valueBottom = ValueOrigin() + axis;
  const bool bipolar = envelope.mPolarity.EnumValue() == TEnvelope::kBipolar;
  // The level to which the area under or over the curve is filled: the centre for bipolar
  // envelopes, otherwise the bottom.
  const float base = float(bipolar ? ValueOrigin() + axis * 0.5 : valueBottom);
  const TEnvelopeSelection& selection = *envelope.Selection();
  const bool range = selection.HasRange();
  const std::pair<int, int> span = SelectedSpan(selection);
  // A vertex's flag colours the line that arrives at it, so the low end is excluded: a span of 10
  // to 20 marks the vertices after 10 up to 20. The selected run still begins at the vertex
  // before, because the split below carries that one over.
  const auto isSelected = [&](double time) { return range && span.first < time && time <= span.second; };
  const auto yOf = [&](double value) { return float(valueBottom - axis * value); };

  struct TVertex {
    TPointT<float> mPoint;
    bool mSelected;
  };
  std::vector<TVertex> vertices;
  const auto add = [&](double x, double time, double value) {
    vertices.push_back({{float(x), yOf(value)}, isSelected(time)});
  };

  const int firstTime = FirstDrawnTime();
  const int endTime = std::min(length, LastDrawnTime());
  // With fewer pixels than time units there is one vertex per pixel column, otherwise one per time
  // unit. The index given to sampleValue is a column in the first case and a time in the second.
  const bool perColumn = timeAxis < length;
  const double origin = TimeOrigin();
  // Flat stretches outside the points need only their ends unless a range cuts them.
  const auto skip = [&](int index, bool last) {
    return !range && !last && (index < firstIndex || index > lastIndex);
  };
  if (perColumn) {
    const int firstColumn = Round(firstTime / tpp);
    const int endColumn = int(std::trunc(endTime / tpp));
    add(origin + firstColumn + 1, std::trunc(firstColumn * tpp), sampleValue(firstColumn));
    for (int c = firstColumn + 1; c <= endColumn; ++c) {
      if (skip(c, c == endColumn)) {
        continue;
      }
      add(origin + c, std::trunc(c * tpp), sampleValue(c));
    }
  } else {
    // When a time unit is at least 8 pixels wide, vertices are added about every 4 pixels so that
    // bent segments look smooth. At 0.0625 units per pixel a unit has 16 pixels, extras is 4, and
    // the fractions are 0.25, 0.5 and 0.75.
    const int unitPixels = int(std::trunc(1.0 / tpp));
    const int extras = unitPixels / 4;
    add(origin + firstTime / tpp + 1.0, firstTime, sampleValue(firstTime));
    for (int u = firstTime + 1; u <= endTime; ++u) {
      if (skip(u, u == endTime)) {
        continue;
      }
      if (extras > 1 && u - 1 >= firstIndex && u - 1 < lastIndex) {
        for (int i = 1; i < extras; ++i) {
          const double fraction = i / (unitPixels * 0.25);
          const double time = u - 1 + fraction;
          const float value = envelope.ValueAt(u - 1, float(fraction));
          // A negative result is not drawn; the table's value at the start of the unit takes its
          // place.
          add(origin + time / tpp, time, value < 0.0f ? sampleValue(u - 1) : value);
        }
      }
      add(origin + u / tpp, u, sampleValue(u));
    }
  }
  if (vertices.size() < 2) {
    return;
  }
  vertices.back().mPoint.mX += 1.0f;
  // The last vertex keeps its height and moves out to the end of the drawn span, so the curve goes
  // on level to the right.
  if (mContinuesIntoNext) {
    vertices.back().mPoint.mX = float(origin + LastDrawnTime() / tpp);
  }

  std::vector<TPointT<float>> run;
  const auto drawRun = [&](bool selected) {
    if (run.size() < 2) {
      return;
    }
    // The fill needs a closed shape, so a copy of the run is taken down to the base at both ends.
    // The outline uses the run itself and therefore has no stroke along the sides or the base.
    std::vector<TPointT<float>> polygon = run;
    polygon.push_back({run.back().mX, base});
    polygon.push_back({run.front().mX, base});
    surface.FillPolygon(polygon, fills[selected], 0.75f);
    surface.DrawPolyline(run, edges[selected], 1.0f, 1.35f);
  };
  bool state = vertices.front().mSelected;
  for (const TVertex& vertex : vertices) {
    if (vertex.mSelected != state) {
      drawRun(state);
      // The last vertex stays as the first of the next run, so the two colours meet without a gap.
      // The run is not empty here: state starts as the first vertex's own flag, so that vertex has
      // been pushed before any change.
      run.erase(run.begin(), run.end() - 1);
      state = vertex.mSelected;
    }
    run.push_back(vertex.mPoint);
  }
  drawRun(state);
}

void TEnvelopeGraphView::DrawHandles(TSurface& surface, const TEnvelope& envelope) {
  const TColor colour = Dim(TSkinColors::Instance()->mAutomation_Marker_Single.Value());
  const int length = envelope.mLength.Value();
  const int end = std::min(length, LastDrawnTime());
  const int count = envelope.PointCount();
  int i = envelope.LowerBound(FirstDrawnTime());
  // A segment that begins left of the drawn span can still have its handle inside it, so start one
  // point earlier.
  if (i > 0 && (i == count || envelope.PointAt(i).mTime > FirstDrawnTime())) {
    --i;
  }
  // A segment whose end point lies at or beyond the length gets no handle; FindHandleNear likewise
  // gives up when the point following the mouse lies there.
  for (; i + 1 < count && envelope.PointAt(i + 1).mTime < length && envelope.PointAt(i).mTime < end; ++i) {
    const float size = float((IsCoarse() ? 3 : 4) + (i == mHoveredHandle ? 2 : 0));
    // The hit test uses the same midpoint, so a handle is caught where it is seen.
    const TPointT<int> middle = SegmentMidpoint(i);
    const float left = float(middle.mX - int(size) / 2);
    const float top = float(middle.mY - int(size) / 2);
    surface.FillPolygon({{left, top}, {left + size - 1, top}, {left + size - 1, top + size - 1}, {left, top + size - 1}},
                        colour, 1.0f);
  }
}

void TEnvelopeGraphView::DrawPoints(TSurface& surface, const TEnvelope& envelope) {
  const TColor colour = Dim(TSkinColors::Instance()->mAutomation_Point.Value());
  const float radius = IsCoarse() ? 2.0f : 3.0f;
  const double tpp = TimePerPixel();
  const double axis = ValueAxisLength();
  const int end = std::min(LastDrawnTime(), envelope.mLength.Value());
  for (int i = envelope.LowerBound(FirstDrawnTime()); i < envelope.PointCount(); ++i) {
    const TEnvelopePoint point = envelope.PointAt(i);
    if (point.mTime >= end) {
      break;
    }
    // Left unrounded, with the same formula as the curve's vertices, so the points sit exactly on
    // the line.
    const TPointT<float> centre{float(TimeOrigin() + point.mTime / tpp),
                                float(ValueOrigin() + axis - axis * point.mValue)};
    const bool hovered = i == mHoveredPoint;
    // The current point is known by its time. With none, that time is -1, which matches nothing
    // here because drawn times start at 0. It shows as a ring with a dot, filled when hovered.
    if (point.mTime == mCurrentPoint.mTime) {
      if (hovered) {
        surface.FillCircle(centre, 4.0f, colour, 1.0f);
      } else {
        surface.DrawCircle(centre, 4.0f, colour, 1.0f, 1.0f);
        surface.FillCircle(centre, 2.5f, colour, 1.0f);
      }
    } else {
      surface.FillCircle(centre, hovered ? radius + 1.0f : radius, colour, 1.0f);
    }
  }
}

void TEnvelopeGraphView::DrawCaption(TSurface& surface) {
  TGraphPort* port = TGraphPort::Instance();
  // An empty caption leaves the font null and ends the method, just as a missing port does.
  const TPtr<TFont> font = port && !mCaption.IsEmpty() ? port->Font(kFontRoleBold) : TPtr<TFont>();
  if (!font) {
    return;
  }
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor back = colours.mMain_Back.Value();
  const TColor colour = Dim(Mix(colours.mSelection_Back.Value(), back, 0.7f));
  const TPointT<int> at{AbsoluteRect().mX + 4, AbsoluteRect().mY + 2};
  // Two passes at the same place: the background colour first with a width of 2, then the
  // caption's own colour on top, which sets the text off from the curve behind it.
  font->DrawOutlinedText(surface, at, mCaption, back, 2);
  font->DrawOutlinedText(surface, at, mCaption, colour, 0);
}

void TEnvelopeGraphView::DrawPlayMarkers(TSurface& surface) {
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor play = Dim(colours.mAutomation_Marker_Play.Value());
  const TColor other = Dim(colours.mAutomation_Marker_Single.Value());
  for (const TEnvelopePlayMarker& marker : mPlayMarkers) {
    // A marker past the right end is held at the edge of the time axis instead of running out of
    // the graph.
    const int px = std::min(TimeToPixel(marker.mTime), TimeOrigin() + TimeAxisLength());
    surface.DrawVerticalLine({px, ValueOrigin()}, ValueAxisLength(), marker.mKind == 0 ? play : other, 1.0f);
  }
}

void TEnvelopeGraphView::DrawValueReadout(TSurface& surface, const TEnvelope& envelope) {
  TEnvelopePoint point{-1, 0.0f, 0.0f};
  if (mDraggingPoint) {
    // While a point is dragged, its value is shown. Otherwise Control shows the hovered point's,
    // unless a handle is being dragged. The hovered index is checked against the count, as the
    // envelope may have lost points since it was set.
    point = mCurrentPoint;
  } else if (mControlHeld && !mDraggingHandle && mHoveredPoint >= 0 && mHoveredPoint < envelope.PointCount()) {
    point = envelope.PointAt(mHoveredPoint);
  }
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(kFontRoleStandard) : TPtr<TFont>();
  TSkin* skin = TSkin::Current();
  if (point.mTime < 0 || !mDisplayConverter || !font || !skin) {
    return;
  }
  const auto [low, high] = mDisplayRange;
  // The stored value is mapped onto the display range: 0.75 in a range of -1 to 1 reads as 0.5.
  const TString text = mDisplayConverter->ValueToString(low + point.mValue * (high - low), TRange<float>(low, high));
  const int width = font->TextWidth(surface, text) + 4;
  const int height = font->LineHeight(surface) + 4;
  const TRectT<int>& clip = ClipRect();
  // Also keeps the clamp below valid, whose upper bound must not fall under its lower one.
  if (width >= clip.mWidth) {
    return;
  }
  const int x = std::clamp(PointToPixel(point).mX - width / 2, clip.mX, clip.mX + clip.mWidth - width);
  int y = ValueToPixel(point.mValue) - 5 - height;
  if (y < ValueOrigin()) {
    // The box sits 5 pixels above the point. If that would pass the top of the graph, it goes 5
    // pixels below instead: a point at y 12 with a height of 16 gives -9, then 17.
    y += 10 + height;
  }
  skin->DrawTooltipBox(surface, {x, y, width, height}, text, 1);
}

void TEnvelopeGraphView::OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  if (envelope && envelope->Selection()->IsValid()) {
    Invalidate();
  }
}

// Asks the owner for its markers on each tick and repaints just the columns concerned, and those
// only if something changed, so a playing envelope does not redraw the whole graph.
void TEnvelopeGraphView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeViewCallbacks* callbacks = Callbacks();
  if (!IsVisibleInTree() || !callbacks || !callbacks->mGetPlayMarkers) {
    return;
  }
  std::vector<TEnvelopePlayMarker> markers;
  callbacks->mGetPlayMarkers(markers);
  // Removed before the comparison, so a marker that is not shown while dimmed causes no repaint
  // either.
  if (mDimmed) {
    std::erase_if(markers, [](const TEnvelopePlayMarker& marker) { return marker.mKind == 1; });
  }
  if (markers == mPlayMarkers) {
    return;
  }
  const auto invalidateColumn = [this](const TEnvelopePlayMarker& marker) {
    // The rectangle is relative to the view, hence the subtraction. It is 3 pixels wide around the
    // line: one at 50 repaints 49 to 51.
    const int x = std::min(TimeToPixel(marker.mTime) - AbsoluteRect().mX, Width() - 1) - 1;
    InvalidateRect({x, mTopMargin, 3, ValueAxisLength()});
  };
  // The old columns are repainted to erase the lines, the new ones to draw them. This has to come
  // before the list is replaced.
  std::for_each(mPlayMarkers.begin(), mPlayMarkers.end(), invalidateColumn);
  std::for_each(markers.begin(), markers.end(), invalidateColumn);
  mPlayMarkers = std::move(markers);
}
