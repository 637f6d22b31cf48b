/*
 * Binds the graph to one envelope, converts between absolute pixels and envelope time and value,
 * and finds the point or segment handle near the mouse. SetEnvelope moves four change
 * registrations from the old envelope to the new one; their callbacks refresh mCurrentPoint and
 * repaint. The hit tests and the painting share the same origins, axis lengths and time per pixel,
 * so a change to one conversion has to suit both. Marker views are child views whose positions are
 * recomputed when the view is resized, the envelope is set or a marker's value changes.
 */
#include "views/envelope_editor/EnvelopeGraphView.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// The search for a point under the mouse gives up after this many one-pixel rings.
constexpr int kHitRings = 8;
// In pixels, for points and handles alike, measured separately across and down, so the target is a
// square and not a circle.
constexpr int kHitRadius = 8;

TPtr<TValueConverter<float>> PercentConverter() {
  return new TValueConverter<float>(TRange<float>(0.0f, 100.0f), TString(u"%"), TString(), TString(u"%.3f"),
                                    TString(u"%g"));
}

}  // namespace

// The positions are stored as set, so the cursor may lie after the range end: cursor 96 and range
// 48 give (48, 96). The return type copies the two ints out of the references that minmax yields.
std::pair<int, int> TEnvelopeGraphView::SelectedSpan(const TEnvelopeSelection& selection) {
  return std::minmax(selection.mCursorPos.Value(), selection.mRangePos.Value());
}

// Without a converter the graph makes its own, so mTimeConverter can be used unchecked from here
// on. The raw host pointer is kept beside a weak reference to the host's object; EnvelopeView()
// hands out the pointer only while that reference lives.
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
  // The notifiers were registered with this as receiver, so they must be gone before the graph is.
  // mEnvelope is weak and may have become null, which Observe accepts.
  RemoveAllMarkerViews();
  Observe(mEnvelope.Get(), false);
}

// ---- marker views

void TEnvelopeGraphView::AddMarkerView(TEnvelopeViewMarker* marker) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A marker already in the list is ignored, which keeps it to one registration and one place
  // among the children; RemoveAllMarkerViews undoes exactly one of each.
  if (!marker || std::find(mMarkerViews.begin(), mMarkerViews.end(), marker) != mMarkerViews.end()) {
    return;
  }
  mMarkerViews.emplace_back(marker);
  if (TObservableBaseType<int>* value = marker->Value()) {
    value->AddDidChangeNotifier<&TEnvelopeGraphView::RepositionMarkerViews>(this,
                                                                            TObservable::kDeliverDirect);
  }
  InsertChild(marker, ChildCount());
  RepositionMarkerViews();
}

void TEnvelopeGraphView::RemoveAllMarkerViews() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The local list owns the markers until the loop is done, while the member list is already empty
  // for whatever runs during RemoveChild.
  const std::vector<TPtr<TEnvelopeViewMarker>> markers = std::move(mMarkerViews);
  mMarkerViews.clear();
  for (const TPtr<TEnvelopeViewMarker>& marker : markers) {
    if (TObservableBaseType<int>* value = marker->Value()) {
      value->RemoveDidChangeNotifier<&TEnvelopeGraphView::RepositionMarkerViews>(this);
    }
    RemoveChild(marker.Get());
  }
}

void TEnvelopeGraphView::RepositionMarkerViews() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnvelope) {
    return;
  }
  // A view lower than its margins has a zero or negative axis; the markers still get a height of
  // one pixel.
  const int axis = std::max(ValueAxisLength(), 1);
  const double tpp = TimePerPixel();
  for (const TPtr<TEnvelopeViewMarker>& marker : mMarkerViews) {
    marker->SetSize(8, axis);
    const int time = marker->Value() ? marker->Value()->Value() : 0;
    const int width = marker->Width();
    // The column inside the marker that stands on its time: the left edge for a start marker, the
    // right edge for an end marker, otherwise the middle. At a width of 8 these are 0, 7 and 4.
    const int anchor = marker->mKind == TEnvelopeViewMarker::kStartMarker ? 0
                       : marker->mKind == TEnvelopeViewMarker::kEndMarker ? width - 1
                                                                          : width / 2;
    const int px = tpp > 0.0 ? Round(time / tpp) : 0;
    // Children are placed relative to this view, hence the bare margins here instead of
    // TimeOrigin() and ValueOrigin().
    marker->SetPosition(mLeftMargin + px - anchor, mTopMargin);
  }
  Invalidate();
}

// Where markers overlap, the one added first wins.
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
  // Adding and removing must list the same four registrations; one missing below would leave a
  // callback to this graph on an envelope it no longer shows.
  if (!envelope) {
    return;
  }
  TEnvelopeSelection& selection = *envelope->Selection();
  if (observe) {
    envelope->ContentChangedObservable().AddDidChangeNotifier<&TEnvelopeGraphView::OnEnvelopeChanged>(
        this, TObservable::kDeliverDirect);
    envelope->mPolarity.AddDidChangeNotifier<&TEnvelopeGraphView::OnEnvelopeChanged>(
        this, TObservable::kDeliverDirect);
    selection.mCursorPos.AddDidChangeNotifier<&TEnvelopeGraphView::OnSelectionChanged>(
        this, TObservable::kDeliverDirect);
    selection.mRangePos.AddDidChangeNotifier<&TEnvelopeGraphView::OnSelectionChanged>(
        this, TObservable::kDeliverDirect);
  } else {
    envelope->ContentChangedObservable().RemoveDidChangeNotifier<&TEnvelopeGraphView::OnEnvelopeChanged>(
        this);
    envelope->mPolarity.RemoveDidChangeNotifier<&TEnvelopeGraphView::OnEnvelopeChanged>(this);
    selection.mCursorPos.RemoveDidChangeNotifier<&TEnvelopeGraphView::OnSelectionChanged>(this);
    selection.mRangePos.RemoveDidChangeNotifier<&TEnvelopeGraphView::OnSelectionChanged>(this);
  }
}

void TEnvelopeGraphView::SetEnvelope(TEnvelope* envelope) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (envelope != mEnvelope.Get()) {
    const TEnvelopeViewHost* view = EnvelopeView();
    // The capture is given up while mEnvelope is still the old envelope, at the last known mouse
    // position. A ramp in progress in the host keeps it.
    if (HasMouseCapture() && !(view && view->IsRampInProgress())) {
      ReleaseMouseCapture(mLastMousePosition.mX, mLastMousePosition.mY, 0);
    }
    Observe(mEnvelope.Get(), false);
    mEnvelope = envelope;
    Observe(envelope, true);
    // The moved points remembered by a gesture belong to the old envelope and must not reach the
    // new one.
    EndPointGesture();
  }
  // Runs for an unchanged envelope too, so setting the same one again acts as a refresh.
  RepositionMarkerViews();
  RefreshCurrentPoint();
  Invalidate();
}

void TEnvelopeGraphView::OnEnvelopeChanged() {
  if (!mSelfUpdate) {
    EndPointGesture();
  }
  RefreshCurrentPoint();
  Invalidate();
}

void TEnvelopeGraphView::OnSelectionChanged() {
  if (const TEnvelope* envelope = mEnvelope.Get()) {
    const TEnvelopeSelection& selection = *envelope->Selection();
    const int cursor = selection.mCursorPos.Value();
    // Putting the cursor on a point makes that point current. A cursor between points leaves the
    // current point as it was.
    if (selection.IsValid() && envelope->HasPointAt(cursor)) {
      mCurrentPoint.mTime = cursor;
      mCurrentPoint.mValue = envelope->GetPointAt(cursor).mValue;
    }
  }
  Invalidate();
}

// mSelectingRange is left alone, so a range selection goes on when the envelope's content changes
// under it.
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
  // The point is looked up by its time alone. If the value at that time changed, the new one is
  // taken; if no point is there any more, time -1 stands for "none".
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
  // With origin 100 and axis 200, y 150 gives (100 + 200 - 150) / 200 = 0.75. The result is not
  // limited: above the graph it exceeds 1, below it is negative.
  return axis == 0 ? 0.0 : double(ValueOrigin() + axis - y) / axis;
}

int TEnvelopeGraphView::ValueToPixel(double value) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int axis = ValueAxisLength();
  // The pixel height is truncated, not rounded: with origin 100 and axis 200, 0.999 becomes 199
  // pixels and y 101.
  return ValueOrigin() + axis - int(std::trunc(axis * value));
}

int TEnvelopeGraphView::TimeToPixel(double time) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TimeOrigin() + Round(time / TimePerPixel());
}

TPointT<int> TEnvelopeGraphView::PointToPixel(const TEnvelopePoint& point) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Worked out in double first, because at a tiny time per pixel the position can exceed an int.
  // Such a point gets INT_MIN in place of an overflowing conversion.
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
  // ValueAt takes a whole time and a fraction, so a segment from 10 to 15 is evaluated at 12 and
  // 0.5. Using the envelope's value there, not the mean of the two ends, keeps the handle on a
  // bent line.
  const double middle = (from - to) * 0.5 + to;
  const double whole = std::trunc(middle);
  const float value = envelope->ValueAt(int(whole), float(middle - whole));
  return {TimeOrigin() + Round(middle / TimePerPixel()), ValueToPixel(value)};
}

int TEnvelopeGraphView::FirstEditableTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rounds inwards, so the time lies inside the clip: 3 pixels at 0.5 per pixel give 1.5, hence 2.
  return std::max(int(std::ceil((ClipRect().mX - TimeOrigin()) * TimePerPixel())), 0);
}

int TEnvelopeGraphView::LastEditableTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int>& clip = ClipRect();
  const int last = int(std::floor((clip.mX + clip.mWidth - TimeOrigin()) * TimePerPixel()));
  const TEnvelope* envelope = mEnvelope.Get();
  // The length itself is already outside, so the last time is one less. A length of 0 gives a
  // negative result, below FirstEditableTime().
  return envelope ? std::min(last, envelope->mLength.Value() - 1) : last;
}

int TEnvelopeGraphView::FirstDrawnTime() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Drawing reaches one unit beyond the clip here and two at the right end, so that shapes cut by
  // the edge are still painted.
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
  // 24 units per beat at 16 units per pixel make 1.5 pixels per beat, which is coarse.
  return mTimeConverter->mUnitsPerBeat / TimePerPixel() < 2.0;
}

int TEnvelopeGraphView::TimeAt(int x) const { return Round((x - TimeOrigin()) * TimePerPixel()); }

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
      // Any h above -1.5 and below 0.5 becomes time 0, so a point at the very start can also be
      // hit from just left of the origin.
      const int time = int(std::trunc(h + 0.5));
      if (time < 0 || time >= length || !envelope->HasPointAt(time)) {
        return false;
      }
      found = envelope->GetPointAt(time);
      const double scanPixel = TimeOrigin() + h / tpp;
      const double pointPixel = TimeOrigin() + found.mTime / tpp;
      // Rounding h to a whole time can land on a point far away when zoomed in: at 0.01 units per
      // pixel, half a unit is 50 pixels. Hence the distance is checked again in pixels, below 9
      // both ways.
      return int(std::trunc(std::fabs(scanPixel - pointPixel))) <= kHitRadius &&
             int(std::trunc(std::fabs(target - found.mValue) * axis)) < kHitRadius + 1;
    };
    TEnvelopePoint found;
    // Nearer rings first; within a ring the left side first.
    for (int ring = 0; ring < kHitRings; ++ring) {
      // A ring is one pixel wide, which may cover several times: at 4 units per pixel, ring 1
      // tries 4, 5, 6 and 7 units to the left.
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
  // On a miss the mouse position comes back unlimited: the time may be negative or past the
  // length, the value outside 0..1.
  return {{Round(t0), float(target), 0.0f}, false};
}

std::pair<TEnvelopePoint, bool> TEnvelopeGraphView::FindHandleNear(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = mEnvelope.Get();
  const std::pair<TEnvelopePoint, bool> none{{-1, -1.0f, 0.0f}, false};
  if (!envelope || envelope->mPlayMode.EnumValue() != TEnvelope::kLines) {
    return none;
  }
  // Point i is the first at or after the mouse, so the mouse lies in segment i - 1. Segment i is
  // tried as well, since its handle may be within reach just to the right.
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
    // Half open: a handle at 100 takes 92 to 107.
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
