#include "views/envelope_editor/EnvelopeGraphView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeEvaluation.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

constexpr int kControlFlag = 0x01;
constexpr int kShiftFlag = 0x04;
constexpr int kRepeatFlag = 0x10;
constexpr int kRightHeldFlag = 0x40;
constexpr int kShiftState = 0x01;
constexpr int kControlState = 0x02;

// Cursor shapes of the skin's list.
constexpr int kCursorDefault = 0;
constexpr int kCursorDrag = 1;
constexpr int kCursorCanDrag = 2;
constexpr int kCursorHidden = 9;
constexpr int kCursorEditText = 10;
constexpr int kCursorPencil = 12;
constexpr int kCursorCrosshair = 14;
constexpr int kCursorResizeHorizontal = 20;

// The search for a point under the mouse gives up after this many one-pixel rings.
constexpr int kHitRings = 8;
constexpr int kHitRadius = 8;

int Round(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

TColor Mix(TColor colour, const TColor& with, float share) {
  colour.Blend(with, share);
  return colour;
}

TColor Inverted(const TColor& colour) { return {255 - colour.mRed, 255 - colour.mGreen, 255 - colour.mBlue}; }

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Multiples of the step: up from the time, or down.
int CeilToStep(int time, int step) {
  return step <= 1 ? time : int(std::ceil(double(time) / step)) * step;
}
int FloorToStep(int time, int step) {
  return step <= 1 ? time : int(std::floor(double(time) / step)) * step;
}

bool UsesSingleClickCreation() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs && prefs->mCreateEnvelopePointsWithSingleClicks.Value();
}

TPtr<TValueConverter<float>> PercentConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}

TString KeyName(const char16_t* name) {
  TString text(name);
  text.ToUpper();
  return text;
}

// The selected span [low, high] of the two positions.
std::pair<int, int> SelectedSpan(const TEnvelopeSelection& selection) {
  return std::minmax(selection.mCursorPos.Value(), selection.mRangePos.Value());
}

}  // namespace

TEnvelopeGraphView::TEnvelopeGraphView(TEnvelopeTimePixelConverter* timeConverter,
                                       TEnvelopeViewHost* envelopeView)
    : mScratchEnvelope(new TEnvelope()),
      mDisplayConverter(PercentConverter()),
      mValueConverter(PercentConverter()),
      mTimeConverter(timeConverter ? timeConverter : new TEnvelopeTimePixelConverter()),
      mEnvelopeView(envelopeView),
      mEnvelopeViewObject(envelopeView ? envelopeView->EnvelopeHostObject() : nullptr),
      mCallbacks(envelopeView ? envelopeView->Callbacks() : nullptr) {
  StartFrameTimer(2);
}

TEnvelopeGraphView::~TEnvelopeGraphView() {
  RemoveAllMarkerViews();
  Observe(mEnvelope.Get(), false);
}

// ---- marker views

void TEnvelopeGraphView::AddMarkerView(TEnvelopeViewMarker* marker) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!marker || std::find(mMarkerViews.begin(), mMarkerViews.end(), marker) != mMarkerViews.end()) {
    return;
  }
  mMarkerViews.emplace_back(marker);
  if (TObservableBaseType<int>* value = marker->Value()) {
    value->AddNotifier(this, &TEnvelopeGraphView::OnMarkerValueChanged, TObservable::kDeliverDirect);
  }
  InsertChild(marker, ChildCount());
  RepositionMarkerViews();
}

void TEnvelopeGraphView::RemoveAllMarkerViews() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TPtr<TEnvelopeViewMarker>> markers = std::move(mMarkerViews);
  mMarkerViews.clear();
  for (const TPtr<TEnvelopeViewMarker>& marker : markers) {
    if (TObservableBaseType<int>* value = marker->Value()) {
      value->RemoveNotifier(this, &TEnvelopeGraphView::OnMarkerValueChanged);
    }
    RemoveChild(marker.Get());
  }
}

void TEnvelopeGraphView::OnMarkerValueChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    RepositionMarkerViews();
  }
}

void TEnvelopeGraphView::RepositionMarkerViews() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnvelope) {
    return;
  }
  const int axis = std::max(ValueAxisLength(), 1);
  const double tpp = TimePerPixel();
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkerViews) {
    marker->SetSize(8, axis);
    const int time = marker->Value() ? marker->Value()->Value() : 0;
    const int width = marker->Width();
    const int anchor = marker->mKind == TEnvelopeViewMarker::kStartMarker ? 0
                       : marker->mKind == TEnvelopeViewMarker::kEndMarker ? width - 1
                                                                          : width / 2;
    const int px = tpp > 0.0 ? Round(time / tpp) : 0;
    marker->SetPosition(mLeftMargin + px - anchor, mTopMargin);
  }
  Invalidate();
}

TEnvelopeViewMarker* TEnvelopeGraphView::MarkerViewAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkerViews) {
    if (marker->IsVisible() && marker->ContainsPoint(x, y)) {
      return marker.Get();
    }
  }
  return nullptr;
}

void TEnvelopeGraphView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RepositionMarkerViews();
}

// ---- envelope

void TEnvelopeGraphView::Observe(TEnvelope* envelope, bool observe) {
  if (!envelope) {
    return;
  }
  TEnvelopeSelection& selection = *envelope->Selection();
  if (observe) {
    envelope->ContentChangedObservable().AddNotifier(this, &TEnvelopeGraphView::OnEnvelopeChanged,
                                                     TObservable::kDeliverDirect);
    envelope->mPolarity.AddNotifier(this, &TEnvelopeGraphView::OnEnvelopeChanged, TObservable::kDeliverDirect);
    selection.mCursorPos.AddNotifier(this, &TEnvelopeGraphView::OnSelectionChanged, TObservable::kDeliverDirect);
    selection.mRangePos.AddNotifier(this, &TEnvelopeGraphView::OnSelectionChanged, TObservable::kDeliverDirect);
  } else {
    envelope->ContentChangedObservable().RemoveNotifier(this, &TEnvelopeGraphView::OnEnvelopeChanged);
    envelope->mPolarity.RemoveNotifier(this, &TEnvelopeGraphView::OnEnvelopeChanged);
    selection.mCursorPos.RemoveNotifier(this, &TEnvelopeGraphView::OnSelectionChanged);
    selection.mRangePos.RemoveNotifier(this, &TEnvelopeGraphView::OnSelectionChanged);
  }
}

void TEnvelopeGraphView::SetEnvelope(TEnvelope* envelope) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (envelope != mEnvelope.Get()) {
    const TEnvelopeViewHost* view = EnvelopeView();
    if (HasMouseCapture() && !(view && view->IsRampInProgress())) {
      ReleaseMouseCapture(mLastMousePosition.mX, mLastMousePosition.mY, 0);
    }
    Observe(mEnvelope.Get(), false);
    mEnvelope = envelope;
    Observe(envelope, true);
    EndPointGesture();
  }
  RepositionMarkerViews();
  RefreshCurrentPoint();
  Invalidate();
}

void TEnvelopeGraphView::OnEnvelopeChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (!mSelfUpdate) {
    EndPointGesture();
  }
  RefreshCurrentPoint();
  Invalidate();
}

void TEnvelopeGraphView::OnSelectionChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  if (const TEnvelope* envelope = mEnvelope.Get()) {
    const TEnvelopeSelection& selection = *envelope->Selection();
    const int cursor = selection.mCursorPos.Value();
    if (selection.IsValid() && envelope->HasPointAt(cursor)) {
      mCurrentPoint.mTime = cursor;
      mCurrentPoint.mValue = envelope->GetPointAt(cursor).mValue;
    }
  }
  Invalidate();
}

void TEnvelopeGraphView::EndPointGesture() {
  mDraggingPoint = false;
  mMovingSelection = false;
  mDraggingHandle = false;
  mMovedPoints.clear();
  mMovedPointsNow.clear();
}

bool TEnvelopeGraphView::HasCurrentPoint() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  return envelope && envelope->HasPointAt(mCurrentPoint.mTime);
}

void TEnvelopeGraphView::RefreshCurrentPoint() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  if (envelope && envelope->HasPointAt(mCurrentPoint.mTime)) {
    mCurrentPoint = envelope->GetPointAt(mCurrentPoint.mTime);
  } else {
    mCurrentPoint = {-1, 0.0f, 0.0f};
  }
}

// ---- coordinates

int TEnvelopeGraphView::TimeOrigin() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbsoluteRect().mX + mLeftMargin;
}
int TEnvelopeGraphView::TimeAxisLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Width() - mLeftMargin - mRightMargin;
}
int TEnvelopeGraphView::ValueOrigin() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbsoluteRect().mY + mTopMargin;
}
int TEnvelopeGraphView::ValueAxisLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Height() - mTopMargin - mBottomMargin;
}

double TEnvelopeGraphView::PixelToValue(int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int axis = ValueAxisLength();
  return axis == 0 ? 0.0 : double(ValueOrigin() + axis - y) / axis;
}

int TEnvelopeGraphView::ValueToPixel(double value) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int axis = ValueAxisLength();
  return ValueOrigin() + axis - int(std::trunc(axis * value));
}

int TEnvelopeGraphView::TimeToPixel(double time) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TimeOrigin() + Round(time / TimePerPixel());
}

TPointT<int> TEnvelopeGraphView::PointToPixel(const TEnvelopePoint& point) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const double x = TimeOrigin() + std::round(point.mTime / TimePerPixel());
  const int px = x >= double(INT_MIN) && x <= double(INT_MAX) ? TimeToPixel(point.mTime) : INT_MIN;
  return {px, ValueToPixel(point.mValue)};
}

TPointT<int> TEnvelopeGraphView::SegmentMidpoint(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  if (!envelope || index < 0 || index + 1 >= envelope->PointCount()) {
    return {-1, -1};
  }
  const double from = envelope->PointAt(index).mTime;
  const double to = envelope->PointAt(index + 1).mTime;
  const double middle = (from - to) * 0.5 + to;
  const double whole = std::trunc(middle);
  const float value = envelope->ValueAt(int(whole), float(middle - whole));
  return {TimeOrigin() + Round(middle / TimePerPixel()), ValueToPixel(value)};
}

int TEnvelopeGraphView::FirstEditableTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::max(int(std::ceil((ClipRect().mX - TimeOrigin()) * TimePerPixel())), 0);
}

int TEnvelopeGraphView::LastEditableTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int>& clip = ClipRect();
  const int last = int(std::floor((clip.mX + clip.mWidth - TimeOrigin()) * TimePerPixel()));
  const TEnvelope* envelope = mEnvelope.Get();
  return envelope ? std::min(last, envelope->mLength.Value() - 1) : last;
}

int TEnvelopeGraphView::FirstDrawnTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::max(Round((ClipRect().mX - TimeOrigin()) * TimePerPixel()) - 1, 0);
}

int TEnvelopeGraphView::LastDrawnTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int>& clip = ClipRect();
  const int last = Round((clip.mX + clip.mWidth - TimeOrigin()) * TimePerPixel());
  return last <= 0 ? 2 : last + 2;
}

bool TEnvelopeGraphView::IsCoarse() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTimeConverter->mUnitsPerBeat / TimePerPixel() < 2.0;
}

int TEnvelopeGraphView::TimeAt(int x) const { return Round((x - TimeOrigin()) * TimePerPixel()); }

// ---- drawing

TColor TEnvelopeGraphView::Dim(TColor colour) const {
  if (mDimmed || !mEnabled) {
    if (const TSkinColors* colours = TSkinColors::Instance()) {
      colour.Blend(colours->mMain_Back.Value(), 0.4f);
    }
  }
  return colour;
}

bool TEnvelopeGraphView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> area{TimeOrigin(), ValueOrigin(), TimeAxisLength(), ValueAxisLength()};
  return rect.mX >= area.mX && rect.mY >= area.mY && rect.mX + rect.mWidth <= area.mX + area.mWidth &&
         rect.mY + rect.mHeight <= area.mY + area.mHeight;
}

void TEnvelopeGraphView::Draw(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TimeAxisLength() <= 0 || !TSkinColors::Instance() || !(TimePerPixel() > 0.0)) {
    return;
  }
  const TEnvelope* envelope = mEnvelope.Get();
  int x1 = -1;
  int x2 = -1;
  DrawBackground(surface, envelope, x1, x2);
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
  surface.FillRect({TimeOrigin(), origin, TimeAxisLength(), axis}, back, 1.0f);

  const TEnvelopeSelection* selection = envelope ? envelope->Selection() : nullptr;
  const bool valid = selection && selection->IsValid();
  if (valid) {
    x1 = TimeToPixel(selection->mCursorPos.Value());
    x2 = TimeToPixel(selection->mRangePos.Value());
    if (x1 > x2) {
      std::swap(x1, x2);
    }
    if (selection->HasRange()) {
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
    const int ticksPerLabel = Round(labelStep / tickStep);
    const double first = std::trunc(FirstDrawnTime() / tickStep) * tickStep;
    const double last = std::trunc(LastDrawnTime() / tickStep) * tickStep;
    int index = Round(first / tickStep);
    for (double t = first; t <= last; t += tickStep, ++index) {
      const int px = TimeOrigin() + Round(t / tpp);
      const bool major = labelStep == 0.0 || (ticksPerLabel > 0 && index % ticksPerLabel == 0);
      const bool inside = valid && px >= x1 && px <= x2;
      const TColor& colour = inside ? (major ? selGridMajor : selGridMinor) : (major ? gridMajor : gridMinor);
      surface.DrawVerticalLine({px, rect.mY}, rect.mHeight, colour, 1.0f);
    }
  }

  const int right = rect.mX + rect.mWidth;
  const double valueStep = mValueGridDivisions > 0.0f ? axis / double(mValueGridDivisions) : 0.0;
  for (double d = valueStep; valueStep > 0.0 && d < axis; d += valueStep) {
    const int py = rect.mY + mTopMargin + int(std::trunc(d));
    if (!valid) {
      surface.DrawHorizontalLine({rect.mX, py}, rect.mWidth, gridMinor, 1.0f);
      continue;
    }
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
  for (int i = envelope.LowerBound(first); i < envelope.PointCount(); ++i) {
    const TEnvelopePoint point = envelope.PointAt(i);
    if (point.mTime >= end) {
      break;
    }
    const TPointT<int> pixel = PointToPixel(point);
    const int extent = bipolar ? axis / 2 + ValueOrigin() - pixel.mY : ValueOrigin() + axis - pixel.mY;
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
  const float base = float(bipolar ? ValueOrigin() + axis * 0.5 : valueBottom);
  const TEnvelopeSelection& selection = *envelope.Selection();
  const bool range = selection.HasRange();
  const std::pair<int, int> span = SelectedSpan(selection);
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
  if (mContinuesIntoNext) {
    vertices.back().mPoint.mX = float(origin + LastDrawnTime() / tpp);
  }

  std::vector<TPointT<float>> run;
  const auto drawRun = [&](bool selected) {
    if (run.size() < 2) {
      return;
    }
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
  if (i > 0 && (i == count || envelope.PointAt(i).mTime > FirstDrawnTime())) {
    --i;
  }
  for (; i + 1 < count && envelope.PointAt(i + 1).mTime < length && envelope.PointAt(i).mTime < end; ++i) {
    const float size = float((IsCoarse() ? 3 : 4) + (i == mHoveredHandle ? 2 : 0));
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
    const TPointT<float> centre{float(TimeOrigin() + point.mTime / tpp),
                                float(ValueOrigin() + axis - axis * point.mValue)};
    const bool hovered = i == mHoveredPoint;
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
  const TPtr<TFont> font = port && !mCaption.IsEmpty() ? port->Font(kFontRoleBold) : TPtr<TFont>();
  if (!font) {
    return;
  }
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor back = colours.mMain_Back.Value();
  const TColor colour = Dim(Mix(colours.mSelection_Back.Value(), back, 0.7f));
  const TPointT<int> at{AbsoluteRect().mX + 4, AbsoluteRect().mY + 2};
  font->DrawOutlinedText(surface, at, mCaption, back, 2);
  font->DrawOutlinedText(surface, at, mCaption, colour, 0);
}

void TEnvelopeGraphView::DrawPlayMarkers(TSurface& surface) {
  const TSkinColors& colours = *TSkinColors::Instance();
  const TColor play = Dim(colours.mAutomation_Marker_Play.Value());
  const TColor other = Dim(colours.mAutomation_Marker_Single.Value());
  for (const TEnvelopePlayMarker& marker : mPlayMarkers) {
    const int px = std::min(TimeToPixel(marker.mTime), TimeOrigin() + TimeAxisLength());
    surface.DrawVerticalLine({px, ValueOrigin()}, ValueAxisLength(), marker.mKind == 0 ? play : other, 1.0f);
  }
}

void TEnvelopeGraphView::DrawValueReadout(TSurface& surface, const TEnvelope& envelope) {
  TEnvelopePoint point{-1, 0.0f, 0.0f};
  if (mDraggingPoint) {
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
  const TString text = mDisplayConverter->ValueToString(low + point.mValue * (high - low), TRange<float>(low, high));
  const int width = font->TextWidth(surface, text) + 4;
  const int height = font->LineHeight(surface) + 4;
  const TRectT<int>& clip = ClipRect();
  if (width >= clip.mWidth) {
    return;
  }
  const int x = std::clamp(PointToPixel(point).mX - width / 2, clip.mX, clip.mX + clip.mWidth - width);
  int y = ValueToPixel(point.mValue) - 5 - height;
  if (y < ValueOrigin()) {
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

void TEnvelopeGraphView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeViewCallbacks* callbacks = Callbacks();
  if (!IsVisibleInTree() || !callbacks || !callbacks->mGetPlayMarkers) {
    return;
  }
  std::vector<TEnvelopePlayMarker> markers;
  callbacks->mGetPlayMarkers(markers);
  if (mDimmed) {
    std::erase_if(markers, [](const TEnvelopePlayMarker& marker) { return marker.mKind == 1; });
  }
  if (markers == mPlayMarkers) {
    return;
  }
  const auto invalidateColumn = [this](const TEnvelopePlayMarker& marker) {
    const int x = std::min(TimeToPixel(marker.mTime) - AbsoluteRect().mX, Width() - 1) - 1;
    InvalidateRect({x, mTopMargin, 3, ValueAxisLength()});
  };
  std::for_each(mPlayMarkers.begin(), mPlayMarkers.end(), invalidateColumn);
  std::for_each(markers.begin(), markers.end(), invalidateColumn);
  mPlayMarkers = std::move(markers);
}

// ---- hit tests

std::pair<TEnvelopePoint, bool> TEnvelopeGraphView::FindPointNear(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const double tpp = TimePerPixel();
  const double t0 = (x - TimeOrigin()) * tpp;
  const double target = PixelToValue(y);
  const TEnvelope* envelope = mEnvelope.Get();
  if (envelope && tpp > 0.0) {
    const int length = envelope->mLength.Value();
    const int axis = ValueAxisLength();
    const auto hits = [&](double h, TEnvelopePoint& found) {
      const int time = int(std::trunc(h + 0.5));
      if (time < 0 || time >= length || !envelope->HasPointAt(time)) {
        return false;
      }
      found = envelope->GetPointAt(time);
      const double scanPixel = TimeOrigin() + h / tpp;
      const double pointPixel = TimeOrigin() + found.mTime / tpp;
      return int(std::trunc(std::fabs(scanPixel - pointPixel))) <= kHitRadius &&
             int(std::trunc(std::fabs(target - found.mValue) * axis)) < kHitRadius + 1;
    };
    TEnvelopePoint found;
    // Nearer rings first; within a ring the left side first.
    for (int ring = 0; ring < kHitRings; ++ring) {
      for (double h = t0 - ring * tpp; h > t0 - (ring + 1) * tpp; h -= 1.0) {
        if (hits(h, found)) {
          return {found, true};
        }
      }
      for (double h = t0 + ring * tpp; h < t0 + (ring + 1) * tpp; h += 1.0) {
        if (hits(h, found)) {
          return {found, true};
        }
      }
    }
  }
  return {{Round(t0), float(target), 0.0f}, false};
}

std::pair<TEnvelopePoint, bool> TEnvelopeGraphView::FindHandleNear(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  const std::pair<TEnvelopePoint, bool> none{{-1, -1.0f, 0.0f}, false};
  if (!envelope || envelope->mPlayMode.EnumValue() != TEnvelope::kLines) {
    return none;
  }
  const int i = envelope->LowerBound(int(std::ceil((x - TimeOrigin()) * TimePerPixel())));
  if (i >= envelope->PointCount() || envelope->PointAt(i).mTime >= envelope->mLength.Value()) {
    return none;
  }
  for (const int segment : {i, i - 1}) {
    if (segment < 0) {
      continue;
    }
    const TPointT<int> middle = SegmentMidpoint(segment);
    if (middle.mX < 0) {
      continue;
    }
    if (middle.mX - kHitRadius <= x && x < middle.mX + kHitRadius && middle.mY - kHitRadius <= y &&
        y < middle.mY + kHitRadius) {
      return {envelope->PointAt(segment), true};
    }
  }
  return none;
}

bool TEnvelopeGraphView::IsPointAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mEnvelope && FindPointNear(x, y).second;
}

// ---- point editing

void TEnvelopeGraphView::AdjustPoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const {
  if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mAdjustPoint) {
    callbacks->mAdjustPoint(envelope, point, step);
  }
}

void TEnvelopeGraphView::CreatePointAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnvelope) {
    const bool hadCapture = HasMouseCapture();
    if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mProvideEnvelope) {
      callbacks->mProvideEnvelope(nullptr, {-1, 0.0f, 0.0f});
    }
    if (!mEnvelope) {
      return;
    }
    if (hadCapture && !HasMouseCapture()) {
      StartMouseCapture(this, x, y, 0);
    }
  }
  TEnvelope& envelope = *mEnvelope;
  auto [p, hit] = FindPointNear(x, y);
  p.mValue = Clamp01(p.mValue);
  p.mTime = std::clamp(p.mTime, 0, std::max(envelope.mLength.Value() - 1, 0));
  if (!mControlHeld) {
    int step = envelope.TimeQuantum();
    AdjustPoint(envelope, p, step);
  }
  mSelfUpdate = true;
  if (!hit) {
    envelope.AddPoint(p.mTime, p.mValue, p.mCurve);
  }
  envelope.Selection()->Clear();
  mSelfUpdate = false;
  mDraggingPoint = true;
  mDragStartPoint = mCurrentPoint = p;
}

void TEnvelopeGraphView::DeletePointAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (!envelope) {
    return;
  }
  const int time = std::clamp(FindPointNear(x, y).first.mTime, 0, std::max(envelope->mLength.Value() - 1, 0));
  if (!envelope->HasPointAt(time)) {
    return;
  }
  envelope->DeletePoint(time);
  if (!envelope->HasPointsInLength()) {
    if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mEnvelopeEmptied) {
      callbacks->mEnvelopeEmptied(*envelope);
    }
  }
}

void TEnvelopeGraphView::DoubleClickAt(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (envelope && (modifiers & kShiftFlag)) {
    if (TEnvelopeViewHost* view = EnvelopeView()) {
      view->SelectAllOfCurrentEnvelope();
    }
    return;
  }
  if (!envelope) {
    return;
  }
  if (const auto [handle, onHandle] = FindHandleNear(x, y); onHandle) {
    envelope->AddPoint(handle.mTime, handle.mValue, 0.0f);
    return;
  }
  if (!UsesSingleClickCreation() && !IsPointAt(x, y)) {
    CreatePointAt(x, y);
  } else {
    DeletePointAt(x, y);
  }
}

TEnvelopePoint TEnvelopeGraphView::StartGestureAt(int x, int y, bool drawMode, bool& moved, bool& hit) {
  TEnvelopePoint p;
  std::tie(p, hit) = FindPointNear(x, y);
  const int length = mScratchEnvelope->mLength.Value();
  const int clamped = std::clamp(p.mTime, FirstEditableTime(), LastEditableTime());
  moved = clamped != p.mTime;
  p.mTime = std::clamp(clamped, 0, std::max(length - 1, 0));
  p.mValue = Clamp01(p.mValue);
  mDragStartPoint = mCurrentPoint = p;
  mDraggingPoint = hit;
  mMovingSelection = false;
  const TEnvelopeSelection& selection = *mScratchEnvelope->Selection();
  const auto [low, high] = SelectedSpan(selection);
  if (!drawMode && hit && selection.HasRange() && low <= p.mTime && p.mTime <= high) {
    mMovingSelection = true;
    mMovedRange = {low, high};
    mMovedPoints.clear();
    mScratchEnvelope->CopySelectedPoints(mMovedPoints, true);
    mMovedPointsNow.clear();
  } else if (!hit) {
    const auto [handle, onHandle] = FindHandleNear(x, y);
    if (onHandle) {
      p = handle;
      mDragStartPoint = mCurrentPoint = p;
    }
    mDraggingHandle = onHandle;
  }
  return p;
}

void TEnvelopeGraphView::EditAtMouse(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (!envelope) {
    return;
  }
  const bool control = (modifiers & kControlFlag) != 0;
  const bool shift = (modifiers & kShiftFlag) != 0;
  const bool drawMode = mDrawTool && !control && !shift;
  mScratchEnvelope->Assign(*envelope);
  bool moved = false;
  const bool erase = drawMode || (shift && mDraggingPoint);
  const bool press = !mDraggingPoint && !mMovingSelection && !mDraggingHandle;
  const int length = envelope->mLength.Value();

  TEnvelopePoint p;
  bool hit = false;
  if (press) {
    p = StartGestureAt(x, y, drawMode, moved, hit);
  } else if (mDraggingHandle) {
    p = mCurrentPoint;
    const int next = envelope->LowerBound(p.mTime + 1);
    const bool rising = next < envelope->PointCount() && envelope->PointAt(next).mValue >= p.mValue;
    const int dy = mLastMousePosition.mY - y;
    p.mCurve = std::clamp(p.mCurve + float(dy * (rising ? -1 : 1)) / (control ? 4096.0f : 512.0f), -1.0f, 1.0f);
    moved = control || std::abs(dy) >= 5;
  } else {
    p = {TimeAt(x), float(PixelToValue(y)), mCurrentPoint.mCurve};
    const int clamped = std::clamp(p.mTime, FirstEditableTime(), LastEditableTime());
    moved = clamped != p.mTime;
    p.mTime = std::clamp(clamped, 0, std::max(length - 1, 0));
    p.mValue = Clamp01(p.mValue);
  }

  if (mDraggingHandle) {
    mScratchEnvelope->AddPoint(p.mTime, p.mValue, p.mCurve);
  } else if (mMovingSelection) {
    MoveSelection(p, y, erase, control, moved);
  } else if (!EditPoint(p, y, press, hit, drawMode, erase, control, moved)) {
    return;
  }
  if (mDraggingPoint || mDraggingHandle) {
    Commit(p, x, y, press, drawMode, moved);
  }
}

bool TEnvelopeGraphView::EditPoint(TEnvelopePoint& p, int y, bool press, bool hit, bool drawMode, bool erase,
                                   bool control, bool& moved) {
  TEnvelope& scratch = *mScratchEnvelope;
  int step = scratch.TimeQuantum();
  AdjustPoint(*mEnvelope, p, step);
  step = std::max(step, 1);
  if (press && !hit && !drawMode && !UsesSingleClickCreation()) {
    return false;
  }
  mDraggingPoint = true;
  const int old = mCurrentPoint.mTime;
  if (!drawMode && control) {
    moved = moved || p.mTime != old;
    p.mTime = old;
  }
  if (!erase && old >= 0) {
    // A point may not pass its neighbours: the one nearest to where it was stops it.
    if (p.mTime < old) {
      const int i = scratch.LowerBound(old) - 1;
      if (i >= 0 && scratch.PointAt(i).mTime >= p.mTime) {
        p.mTime = CeilToStep(scratch.PointAt(i).mTime + 1, step);
        moved = true;
      }
    } else if (p.mTime > old) {
      const int i = scratch.LowerBound(old + 1);
      if (i < scratch.PointCount() && scratch.PointAt(i).mTime <= p.mTime) {
        p.mTime = FloorToStep(scratch.PointAt(i).mTime - 1, step);
        moved = true;
      }
    }
  }
  if (old >= 0) {
    if (p.mTime <= old) {
      scratch.DeletePoints(p.mTime, old + 1);
    } else {
      scratch.DeletePoints(old, p.mTime);
    }
  }
  if (drawMode && old >= 0) {
    WriteDrawRun(mCurrentPoint, p);
  }

  const double axis = ValueAxisLength();
  const bool bipolar = scratch.mPolarity.EnumValue() == TEnvelope::kBipolar;
  const float quantum = scratch.ValueQuantum();
  if (quantum == 0.0f) {
    double radius = (mLineTool ? 4.0 : 1.0) / axis;
    if (control) {
      p.mValue = float((mLastMousePosition.mY - y) / 1024.0 + mCurrentPoint.mValue);
      radius = 1.0 / 512.0;
      moved = true;
    }
    p.mValue = Clamp01(SnapValue(p.mValue, radius, bipolar));
  } else if (quantum * 0.5 < 1.0 / axis) {
    // Quanta finer than two pixels move relatively, or most of them could not be reached.
    const int d = mLastMousePosition.mY - y;
    p.mValue = float(d * quantum * 0.5 + mCurrentPoint.mValue);
    if (bipolar && std::fabs(p.mValue - 0.5) <= 2.0 * quantum) {
      p.mValue = 0.5f;
    }
    p.mValue = Clamp01(p.mValue);
    moved = std::abs(d) > 4;
  }
  if (step > 1) {
    p.mTime = std::clamp(p.mTime, 0, std::max(0, scratch.mLength.Value() - step));
  }
  scratch.AddPoint(p.mTime, p.mValue, p.mCurve);
  return true;
}

float TEnvelopeGraphView::SnapValue(float value, double radius, bool bipolar) const {
  if (bipolar) {
    return std::fabs(value - 0.5) <= radius ? 0.5f : value;
  }
  float unity = 0.0f;
  const auto* volume = dynamic_cast<const TVolumeValueConverter*>(mValueConverter.Get());
  if (volume && volume->StringToValue(unity, TString(u"0"), TRange<float>(0.0f, 1.0f)) &&
      std::fabs(value - unity) <= radius) {
    return unity;
  }
  return value;
}

void TEnvelopeGraphView::WriteDrawRun(const TEnvelopePoint& from, const TEnvelopePoint& to) {
  const TEnvelopePoint& early = from.mTime <= to.mTime ? from : to;
  const TEnvelopePoint& late = from.mTime <= to.mTime ? to : from;
  const TEnvelopeViewHost* view = EnvelopeView();
  std::deque<TEnvelopePoint> taken;
  const int span = late.mTime - early.mTime;
  for (int time = early.mTime; time <= late.mTime; ++time) {
    const double share = span == 0 ? 0.0 : double(time - early.mTime) / span;
    TEnvelopePoint point{time, Clamp01(float(early.mValue + (late.mValue - early.mValue) * share)), 0.0f};
    int step = mScratchEnvelope->TimeQuantum();
    AdjustPoint(*mEnvelope, point, step);
    point.mTime = Round(view ? view->SnapTime(point.mTime) : point.mTime);
    if (taken.empty() || point.mTime > taken.back().mTime) {
      taken.push_back(point);
    } else if (point.mTime == taken.back().mTime) {
      taken.back().mValue = point.mValue;
    }
  }
  if (!taken.empty()) {
    mScratchEnvelope->AddPoints(taken);
  }
}

void TEnvelopeGraphView::MoveSelection(TEnvelopePoint& p, int y, bool erase, bool control, bool& moved) {
  TEnvelope& scratch = *mScratchEnvelope;
  int step = scratch.TimeQuantum();
  AdjustPoint(*mEnvelope, p, step);
  step = std::max(step, 1);
  if (control) {
    p.mValue = float((mLastMousePosition.mY - y) / 1024.0 + mCurrentPoint.mValue);
    p.mTime = mDragStartPoint.mTime;
    p.mCurve = mDragStartPoint.mCurve;
    moved = true;
  }
  if (mMovedPoints.empty()) {
    return;
  }
  const float dv = p.mValue - mDragStartPoint.mValue;
  int dt = p.mTime - mDragStartPoint.mTime;
  if (mMovedPointsNow.empty()) {
    mMovedPointsNow = mMovedPoints;
  }
  const int length = scratch.mLength.Value();
  const int nowFirst = mMovedPointsNow.front().mTime;
  const int nowLast = mMovedPointsNow.back().mTime;
  if (!erase && dt != 0) {
    // The block stops next to a neighbour it would pass; at the envelope's ends it goes on and
    // its points collect at the first or last time.
    if (dt < 0) {
      int free = nowFirst;
      while (free - 1 >= 0 && !scratch.HasPointAt(free - 1)) {
        --free;
      }
      if (free > 0 && dt < free - mMovedPoints.front().mTime) {
        dt = free - mMovedPoints.front().mTime;
        dt = CeilToStep(mDragStartPoint.mTime + dt, step) - mDragStartPoint.mTime;
      }
    } else {
      int free = nowLast;
      while (free < length - 1 && !scratch.HasPointAt(free + 1)) {
        ++free;
      }
      if (free < length - 1 && dt > free - mMovedPoints.back().mTime) {
        dt = free - mMovedPoints.back().mTime;
        dt = FloorToStep(mDragStartPoint.mTime + dt, step) - mDragStartPoint.mTime;
      }
    }
  }
  scratch.Clear(nowFirst, nowLast);
  mMovedPointsNow = mMovedPoints;
  for (TEnvelopePoint& point : mMovedPointsNow) {
    point.mTime = std::clamp(point.mTime + dt, 0, std::max(length - 1, 0));
    point.mValue = Clamp01(point.mValue + dv);
    scratch.AddPoint(point.mTime, point.mValue, point.mCurve);
  }
  scratch.Selection()->SetRange(std::max(0, mMovedRange.first + dt), std::min(length - 1, mMovedRange.second + dt));
  p.mTime = mDragStartPoint.mTime + dt;
}

void TEnvelopeGraphView::Commit(const TEnvelopePoint& p, int x, int y, bool press, bool drawMode, bool moved) {
  TEnvelope& envelope = *mEnvelope;
  mSelfUpdate = true;
  envelope.Assign(*mScratchEnvelope);
  if (!mMovingSelection && !mDraggingHandle) {
    envelope.Selection()->Clear();
  }
  mSelfUpdate = false;
  mHoveredPoint = mScratchEnvelope->IndexOfPoint(p.mTime);
  if (press) {
    Invalidate();
  }
  mCurrentPoint = p;
  mLastMousePosition = {x, y};
  UpdateCursor(x, y);
  if (!drawMode) {
    KeepPointerOnPoint(p, x, y, moved);
  }
  ShowHint();
}

void TEnvelopeGraphView::KeepPointerOnPoint(const TEnvelopePoint& p, int x, int y, bool moved) {
  if (!Window()) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  const int slack = (port ? int(std::trunc(port->GetUIScaleFactor().Quotient())) : 1) + 1;
  const TRectT<int> rect = AbsoluteRect();
  const bool left = x < rect.mX - slack || x >= rect.mX + rect.mWidth + slack || y < rect.mY - slack ||
                    y >= rect.mY + rect.mHeight + slack;
  if (!moved && !left) {
    return;
  }
  const TPointT<int> target = mDraggingHandle && mEnvelope ? SegmentMidpoint(mEnvelope->IndexOfPoint(p.mTime))
                                                           : PointToPixel(p);
  if (target.mX < 0) {
    return;
  }
  SetMouseWindowPosition(target);
  mLastMousePosition = target;
}

void TEnvelopeGraphView::ShowHint() const {
  if (mDraggingHandle) {
    ShowStatusMessage(TString(u"Hold down: ") + KeyName(u"Control") +
                          TString(u" key to finetune scaling changes, double-click to reset"),
                      0);
  } else if (mDraggingPoint) {
    ShowStatusMessage(TString(u"Hold down: ") + KeyName(u"Shift") + TString(u" key to erase other points, ") +
                          KeyName(u"Control") + TString(u" key to finetune, double-click to remove"),
                      0);
  }
}

int TEnvelopeGraphView::SelectionTimeAt(int x) const {
  const TEnvelope& envelope = *mEnvelope;
  int time = std::clamp(TimeAt(x), FirstDrawnTime(), std::max(LastDrawnTime(), FirstDrawnTime()));
  time = std::clamp(time, 0, std::max(envelope.mLength.Value() - 1, 0));
  if (!mControlHeld) {
    // The owner snaps the position; the step it reports is not needed here.
    TEnvelopePoint point{time, 0.0f, 0.0f};
    int step = envelope.TimeQuantum();
    AdjustPoint(*mEnvelope, point, step);
    time = std::clamp(point.mTime, 0, std::max(envelope.mLength.Value() - 1, 0));
  }
  return time;
}

void TEnvelopeGraphView::BeginRangeSelection(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (!envelope) {
    return;
  }
  const int time = SelectionTimeAt(x);
  envelope->Selection()->SetCursor(time);
  envelope->Selection()->mAnchorPos = time;
  mSelectingRange = true;
  UpdateCursor(x, y);
  UpdateHoveredPoint(x, y);
}

void TEnvelopeGraphView::ExtendRangeSelection(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelope* envelope = mEnvelope.Get();
  if (!envelope || envelope->Selection()->mAnchorPos < 0) {
    return;
  }
  TEnvelopeSelection& selection = *envelope->Selection();
  selection.SetRange(selection.mAnchorPos, SelectionTimeAt(x));
}

// ---- cursor, hover and modifiers

void TEnvelopeGraphView::UpdateCursor(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool toolAllowsDrag = (!mDrawTool || mControlHeld) && !mLineTool;
  const bool pointUnderMouse = IsPointAt(x, y);
  int shape = kCursorDefault;
  if (toolAllowsDrag && mDraggingPoint) {
    shape = !mControlHeld && (mMovingSelection || pointUnderMouse) ? kCursorDrag : kCursorHidden;
  } else if (toolAllowsDrag && mDraggingHandle) {
    shape = kCursorHidden;
  } else if (mDrawTool && !mControlHeld && !(mShiftHeld && !mDraggingPoint)) {
    shape = kCursorPencil;
  } else if (mLineTool) {
    shape = kCursorCrosshair;
  } else if (mShiftHeld || mSelectingRange) {
    shape = kCursorEditText;
  } else if (const TEnvelope* envelope = mEnvelope.Get()) {
    const TEnvelopeSelection& selection = *envelope->Selection();
    const auto [low, high] = SelectedSpan(selection);
    const auto [point, hit] = FindPointNear(x, y);
    if (hit && selection.HasRange() && low <= point.mTime && point.mTime <= high) {
      shape = kCursorCanDrag;
    } else if (FindHandleNear(x, y).second) {
      shape = hit ? kCursorDefault : kCursorResizeHorizontal;
    }
  }
  SetCursor(shape);
}

void TEnvelopeGraphView::UpdateHoveredPoint(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  if (!envelope || mDimmed) {
    return;
  }
  UpdateCursor(x, y);
  if (MarkerViewAt(x, y)) {
    if (mHoveredPoint != -1) {
      mHoveredPoint = -1;
      Invalidate();
    }
    return;
  }
  const auto [point, hit] = FindPointNear(x, y);
  const int index = hit ? envelope->IndexOfPoint(point.mTime) : -1;
  if (index != mHoveredPoint) {
    mHoveredPoint = index;
    mHoveredHandle = -1;
    Invalidate();
  } else if (!hit) {
    const auto [handle, onHandle] = FindHandleNear(x, y);
    const int handleIndex = onHandle ? envelope->IndexOfPoint(handle.mTime) : -1;
    if (handleIndex != mHoveredHandle) {
      mHoveredHandle = handleIndex;
      Invalidate();
    }
  }
}

void TEnvelopeGraphView::SetControlHeld(bool held) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  held = held && mEnvelope;
  if (held == mControlHeld) {
    return;
  }
  mControlHeld = held;
  if (!held && mDraggingPoint && mCurrentPoint.mTime >= 0) {
    // Fine moves leave the pointer behind the point; it rejoins the point.
    SetMouseWindowPosition(PointToPixel(mCurrentPoint));
  }
  UpdateCursor(mLastMousePosition.mX, mLastMousePosition.mY);
  Invalidate();
}

void TEnvelopeGraphView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetControlHeld((modifiers & kControlFlag) != 0);
  const bool shift = (modifiers & kShiftFlag) != 0 && mEnvelope;
  if (shift != mShiftHeld) {
    mShiftHeld = shift;
    UpdateCursor(x, y);
    Invalidate();
  }
}

void TEnvelopeGraphView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoveredPoint(x, y);
  SetControlHeld(false);
  if (mShiftHeld) {
    mShiftHeld = false;
    UpdateCursor(x, y);
    Invalidate();
  }
  if (TEnvelopeViewHost* view = EnvelopeView()) {
    view->ClearLineToolPreview();
  }
}

void TEnvelopeGraphView::OnStateChanged(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsMouseInside()) {
    return;
  }
  OnMouseEnter(mLastMousePosition.mX, mLastMousePosition.mY,
               ((state & kControlState) ? kControlFlag : 0) | ((state & kShiftState) ? kShiftFlag : 0));
}

// ---- mouse slots

bool TEnvelopeGraphView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mEnabled && TimeAxisLength() > 0 && !MarkerViewAt(x, y);
}

void TEnvelopeGraphView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoveredPoint(x, y);
  mLastMousePosition = {x, y};
  UpdateCursor(x, y);
}

void TEnvelopeGraphView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDraggingPoint || mMovingSelection || mDraggingHandle) {
    EndPointGesture();
    Invalidate();
  }
  mSelectingRange = false;
  UpdateCursor(x, y);
  UpdateHoveredPoint(x, y);
}

bool TEnvelopeGraphView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  if (TEnvelopeViewHost* view = EnvelopeView(); view && view->HandleLineToolPress(*this, x, y, modifiers)) {
    return true;
  }
  if (!HasMouseCapture() || (modifiers & kRepeatFlag)) {
    return false;
  }
  mLineToolArmed = false;
  OnMouseEnter(x, y, modifiers);
  if (modifiers & kShiftFlag) {
    BeginRangeSelection(x, y);
    return true;
  }
  const bool drawMode = mDrawTool && !(modifiers & kControlFlag);
  if (IsPointAt(x, y) || (mEnvelope && FindHandleNear(x, y).second)) {
    EditAtMouse(x, y, modifiers);
  } else if (drawMode || UsesSingleClickCreation()) {
    CreatePointAt(x, y);
    EditAtMouse(x, y, modifiers);
  } else {
    BeginRangeSelection(x, y);
  }
  return true;
}

// The right button acts on release.
bool TEnvelopeGraphView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mEnabled;
}

bool TEnvelopeGraphView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  TEnvelopeViewHost* view = EnvelopeView();
  const bool consumed = view && view->HandleLineToolRelease(*this, x, y, modifiers);
  if (consumed && HasMouseCapture() && mLineTool) {
    mLineToolArmed = true;
  }
  return consumed;
}

bool TEnvelopeGraphView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled || (modifiers & kRepeatFlag)) {
    return false;
  }
  ShowContextMenu(x, y);
  return true;
}

bool TEnvelopeGraphView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  if (mLineToolArmed) {
    return OnLeftButtonDown(x, y, modifiers);
  }
  if (!HasMouseCapture() || (modifiers & kRepeatFlag)) {
    return false;
  }
  DoubleClickAt(x, y, modifiers);
  return true;
}

bool TEnvelopeGraphView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  if (TEnvelopeViewHost* view = EnvelopeView(); view && view->TrackLineToolPreview(*this, x, y, modifiers)) {
    return true;
  }
  if ((modifiers & kRightHeldFlag) || !mEnvelope) {
    return false;
  }
  OnMouseEnter(x, y, modifiers);
  const bool control = (modifiers & kControlFlag) != 0;
  const bool shift = (modifiers & kShiftFlag) != 0;
  if (mDrawTool && !control) {
    if (!(shift && !mDraggingPoint)) {
      EditAtMouse(x, y, modifiers);
    }
  } else if (mDraggingPoint || mDraggingHandle) {
    EditAtMouse(x, y, modifiers);
  } else if (mSelectingRange) {
    ExtendRangeSelection(x, y);
  } else if (shift) {
    BeginRangeSelection(x, y);
  }
  return true;
}

bool TEnvelopeGraphView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  if (TEnvelopeViewHost* view = EnvelopeView(); view && view->TrackLineToolPreview(*this, x, y, modifiers)) {
    return true;
  }
  if (!mEnvelope) {
    return false;
  }
  UpdateHoveredPoint(x, y);
  return true;
}
