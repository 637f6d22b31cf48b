/*
 * Lays out several envelopes side by side as racks in one row, each as wide as its share of the
 * total length, and scrolls and zooms that row. Two modes run through the code: unlocked,
 * positions and widths are pixels and the base scroller does the work; locked, the scroller counts
 * in kUnitsPerRack per rack and the content keeps a fractional rack position. In locked mode the
 * scroll bar calls the scroller, which snaps the position and passes it to the content, and the
 * content's relayout writes the resulting position back. Zoom changes come in through SetZoom,
 * which updates the scroller's lengths before the row is laid out again.
 */
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeGraphSelectionBar.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// A double copy, so dividing a position in bar units by it keeps the fraction of a rack.
constexpr double kRackUnits = TMultipleEnvelopeScrollerView::kUnitsPerRack;

int RackRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

// Truncates toward zero: 2.75 gives 0.75, and -0.25 stays -0.25, which is why PixelOfPosition
// raises its argument to 0 first.
double RackFraction(double value) { return value - std::trunc(value); }

// The value rounded to a multiple of the step (halves away from zero).
double RoundToRackStep(double value, double step) { return step > 0.0 ? RackRound(value / step) * step : value; }

bool RackUsesSingleClickCreation() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs && prefs->mCreateEnvelopePointsWithSingleClicks.Value();
}

}  // namespace

// ---- TSingleEnvelopeRackView

TSingleEnvelopeRackView::TSingleEnvelopeRackView(TEnvelopeViewCallbacks* callbacks,
                                                 TEnvelopeViewHost* envelopeView,
                                                 TMultipleEnvelopeScrollableContentView* contentView)
    : TRackView(1, 1, 0, 0),
      mTimeConverter(new TEnvelopeTimePixelConverter()),
      mEnvelope(new TEnvelope()),
      mCallbacks(callbacks),
      mEnvelopeView(envelopeView),
      mEnvelopeViewObject(envelopeView ? envelopeView->EnvelopeHostObject() : nullptr),
      mContentView(contentView) {
  SetMargins(0, 0, 0, 0);
  SetSpacing(0, 0);
  // The graph is built before the selection bar because the bar takes it as an argument, yet the
  // bar is inserted first and so comes ahead of it among the children.
  mGraph = new TEnvelopeGraphView(mTimeConverter.Get(), envelopeView);
  mGraph->mCallbacks = callbacks;
  mGraph->SetSize(10, 10);
  mSelectionBar = new TEnvelopeGraphSelectionBar(mTimeConverter.Get(), envelopeView, mGraph.Get());
  mSelectionBar->SetSize(10, kSelectionBarHeight);
  InsertChild(mSelectionBar.Get(), ChildCount());
  InsertChild(mGraph.Get(), ChildCount());
}

// Detaches the graph from the envelope before the members are destroyed.
TSingleEnvelopeRackView::~TSingleEnvelopeRackView() { mGraph->SetEnvelope(nullptr); }

// Null is accepted: RemoveRacks passes it to let go of the envelope, and EnvelopeLayoutLength then
// counts a length of 1.
void TSingleEnvelopeRackView::SetEnvelope(TEnvelope* envelope) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mEnvelope = envelope;
  mSelectionBar->SetEnvelope(envelope);
  mGraph->SetEnvelope(envelope);
}

// A rack followed by another spans its full length, up to where the next one begins. The last rack
// ends on its final time position, one less: two envelopes of length 16 count 16 and 15. The
// minimum of 1 keeps the divisions in the layout valid.
int TSingleEnvelopeRackView::EnvelopeLayoutLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int length = mEnvelope ? mEnvelope->mLength.Value() : 1;
  return std::max(mGraph->mContinuesIntoNext ? length : length - 1, 1);
}

void TSingleEnvelopeRackView::SetDimmed(bool dimmed) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mSelectionBar->mDimmed, dimmed)) {
    mSelectionBar->Invalidate();
  }
  if (AssignIfChanged(mGraph->mDimmed, dimmed)) {
    // The rack became current while its graph already held the mouse, so with single-click
    // creation the line tool is armed within that same gesture.
    if (!dimmed && mGraph->HasMouseCapture() && RackUsesSingleClickCreation()) {
      mGraph->mLineToolArmed = true;
    }
    mGraph->Invalidate();
  }
}

// The bar gets the same left and right margins as the graph, which keeps their time axes aligned.
// UpdateTimeScale reads these margins too but is not called here, so a layout has to follow a
// change. Equal values cause no repaint.
void TSingleEnvelopeRackView::SetGraphMargins(int left, int right, int top, int bottom) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeGraphSelectionBar& bar = *mSelectionBar;
  if (bar.mLeftMargin != left || bar.mRightMargin != right || bar.mTopOffset != 0) {
    bar.mLeftMargin = left;
    bar.mRightMargin = right;
    bar.mTopOffset = 0;
    bar.Invalidate();
  }
  TEnvelopeGraphView& graph = *mGraph;
  if (graph.mLeftMargin != left || graph.mRightMargin != right || graph.mTopMargin != top ||
      graph.mBottomMargin != bottom) {
    graph.mLeftMargin = left;
    graph.mRightMargin = right;
    graph.mTopMargin = top;
    graph.mBottomMargin = bottom;
    graph.RepositionMarkerViews();
    graph.Invalidate();
  }
}

void TSingleEnvelopeRackView::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mSelectionBar->Invalidate();
  mGraph->RepositionMarkerViews();
  mGraph->Invalidate();
}

// Spreads the layout length over the width between the margins: length 16, width 170 and margins
// of 5 on both sides give 16 / 160 = 0.1 time units per pixel. Both operands are at least 1, so a
// view narrower than its margins still gets a finite scale.
void TSingleEnvelopeRackView::UpdateTimeScale() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int length = EnvelopeLayoutLength();
  const int axis = Width() - mGraph->mLeftMargin - mGraph->mRightMargin;
  mTimeConverter->mTimePerPixel = double(std::max(length, 1)) / double(std::max(axis, 1));
  Refresh();
}

void TSingleEnvelopeRackView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateTimeScale();
}

// ---- TMultipleEnvelopeScrollableContentView

TMultipleEnvelopeScrollableContentView::TMultipleEnvelopeScrollableContentView(
    TEnvelopeViewCallbacks* callbacks, TEnvelopeViewHost* envelopeView)
    : mCallbacksForRacks(callbacks),
      mEnvelopeView(envelopeView),
      mEnvelopeViewObject(envelopeView ? envelopeView->EnvelopeHostObject() : nullptr) {
  SetSize(40, 40);
  mSpeed = 8.0f;
  AddRacks(1);
}

// The envelopes can outlive this view, so the notifiers must be taken off them here.
TMultipleEnvelopeScrollableContentView::~TMultipleEnvelopeScrollableContentView() {
  for (const TPtr<TEnvelope>& envelope : mObservedEnvelopes) {
    envelope->mLength
        .RemoveDidChangeNotifier<&TMultipleEnvelopeScrollableContentView::OnEnvelopeLengthChanged>(this);
  }
}

// An index out of range gives null. AddRacks relies on this when it asks for rack -1 of an empty
// row.
TSingleEnvelopeRackView* TMultipleEnvelopeScrollableContentView::RackAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return index >= 0 && index < RackCount() ? mRacks[size_t(index)].Get() : nullptr;
}

bool TMultipleEnvelopeScrollableContentView::IsLocked() const {
  const TEnvelopeViewHost* view = EnvelopeView();
  return view && view->IsZoomLocked();
}

TMultipleEnvelopeScrollerView* TMultipleEnvelopeScrollableContentView::EnvelopeScroller() const {
  return dynamic_cast<TMultipleEnvelopeScrollerView*>(Scroller());
}

void TMultipleEnvelopeScrollableContentView::SetEnvelopes(const std::vector<std::pair<TEnvelope*, TString>>& envelopes) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int count = int(envelopes.size());
  // The same envelopes with the same captions in the same order leave everything as it is, without
  // relayout or repaint.
  if (count == RackCount()) {
    bool same = true;
    for (int i = 0; i < count && same; ++i) {
      const TSingleEnvelopeRackView& rack = *mRacks[size_t(i)];
      same = rack.Graph()->Envelope() == envelopes[size_t(i)].first && rack.Graph()->mCaption == envelopes[size_t(i)].second;
    }
    if (same) {
      return;
    }
  }
  // Noted before racks are added or removed, after which the counts are equal.
  const bool countChanges = count != RackCount();
  if (count > RackCount()) {
    AddRacks(count - RackCount());
  } else if (count < RackCount()) {
    RemoveRacks(RackCount() - count);
  }
  const TEnvelopeViewHost* view = EnvelopeView();
  for (int i = 0; i < count; ++i) {
    TSingleEnvelopeRackView& rack = *mRacks[size_t(i)];
    rack.SetEnvelope(envelopes[size_t(i)].first);
    TEnvelopeGraphView& graph = *rack.Graph();
    graph.mCaption = envelopes[size_t(i)].second;
    // The current rack alone is undimmed; without a host they are all dimmed.
    rack.SetDimmed(!view || i != view->CurrentRack());
    // Each rack but the last continues into the next. The flag changes EnvelopeLayoutLength, so it
    // has to be set before the relayout below.
    const bool continues = i + 1 < count;
    if (AssignIfChanged(graph.mContinuesIntoNext, continues)) {
      graph.Invalidate();
    }
    graph.Invalidate();
  }
  ObserveLengths();
  if (countChanges) {
    mAnimateLayout = false;
  }
  Relayout();
  mAnimateLayout = true;
}

// Compares the envelopes now shown with those observed so far and changes just the difference:
// going from B, C to A, B unregisters C, registers A and leaves B alone. An envelope shown in
// several racks is listed once and so gets one notifier. The strong pointers in mObservedEnvelopes
// keep an envelope alive until its notifier is off.
void TMultipleEnvelopeScrollableContentView::ObserveLengths() {
  std::vector<TPtr<TEnvelope>> shown;
  for (const TPtr<TSingleEnvelopeRackView>& rack : mRacks) {
    TEnvelope* envelope = rack->Graph()->Envelope();
    if (envelope && std::find(shown.begin(), shown.end(), envelope) == shown.end()) {
      shown.emplace_back(envelope);
    }
  }
  for (const TPtr<TEnvelope>& envelope : mObservedEnvelopes) {
    if (std::find(shown.begin(), shown.end(), envelope) == shown.end()) {
      envelope->mLength
          .RemoveDidChangeNotifier<&TMultipleEnvelopeScrollableContentView::OnEnvelopeLengthChanged>(this);
    }
  }
  for (const TPtr<TEnvelope>& envelope : shown) {
    if (std::find(mObservedEnvelopes.begin(), mObservedEnvelopes.end(), envelope) == mObservedEnvelopes.end()) {
      envelope->mLength
          .AddDidChangeNotifier<&TMultipleEnvelopeScrollableContentView::OnEnvelopeLengthChanged>(
              this, TObservable::kDeliverDirect);
    }
  }
  mObservedEnvelopes = std::move(shown);
}

// Appends racks to the right of the last one, with the time scale of the first rack, or 0.1 if the
// row is empty. The positions are provisional; a layout later gives the racks their shares.
void TMultipleEnvelopeScrollableContentView::AddRacks(int count) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSingleEnvelopeRackView* first = RackAt(0);
  const double timePerPixel = first ? first->TimeConverter()->mTimePerPixel : 0.1;
  int x = 0;
  if (const TSingleEnvelopeRackView* last = RackAt(RackCount() - 1)) {
    x = last->Position().mX + last->Width();
  }
  TEnvelopeViewHost* view = EnvelopeView();
  for (int i = 0; i < count; ++i) {
    TPtr<TSingleEnvelopeRackView> rack = new TSingleEnvelopeRackView(mCallbacksForRacks, view, this);
    TEnvelopeTimePixelConverter& converter = *rack->TimeConverter();
    converter.mTimePerPixel = timePerPixel;
    if (AssignIfChanged(converter.mUnitsPerBeat, mUnitsPerBeat)) {
      converter.mGridDirty = true;
      rack->Refresh();
    }
    rack->SetPosition(x, 0);
    mRacks.push_back(rack);
    InsertChild(rack.Get(), ChildCount());
    x += rack->Width();
  }
  // While locked the row grows by the new racks. Unlocked it keeps its width, and the next layout
  // divides that among more racks.
  if (IsLocked()) {
    SetSize(std::max(x, 1), Height());
  }
  ApplyRackMargins();
}

// Takes racks off the right end. SetEnvelopes calls this before it hands out the new envelopes, so
// the racks that stay still show their old ones here.
void TMultipleEnvelopeScrollableContentView::RemoveRacks(int count) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeViewHost* view = EnvelopeView();
  int removedWidth = 0;
  for (int i = 0; i < count && !mRacks.empty(); ++i) {
    // The current rack moves to its left neighbour before it is removed, so the host's index stays
    // within the row. The last remaining rack is left as current.
    if (view && view->CurrentRack() == RackCount() - 1 && RackCount() > 1) {
      view->SetCurrentRack(RackCount() - 2);
    }
    // Holds the rack beyond pop_back, since its width, envelope and place among the children are
    // still needed.
    const TPtr<TSingleEnvelopeRackView> rack = mRacks.back();
    mRacks.pop_back();
    removedWidth += rack->Width();
    rack->SetEnvelope(nullptr);
    RemoveChild(rack.Get());
  }
  if (IsLocked()) {
    SetSize(std::max(Width() - removedWidth, 1), Height());
  }
  ObserveLengths();
  ApplyRackMargins();
}

// The outer edges of the row get a side margin and inner edges get none, so neighbouring graphs
// join without a gap. Top and bottom margins are the same for every rack.
void TMultipleEnvelopeScrollableContentView::ApplyRackMargins() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int m = mRackMargin;
  const int count = RackCount();
  for (int i = 0; i < count; ++i) {
    TSingleEnvelopeRackView& rack = *mRacks[size_t(i)];
    if (count == 1) {
      rack.SetGraphMargins(m, m, m, m);
    } else if (i == 0) {
      rack.SetGraphMargins(m, 0, m, m);
    } else if (i == count - 1) {
      rack.SetGraphMargins(0, m, m, m);
    } else {
      rack.SetGraphMargins(0, 0, m, m);
    }
  }
}

int TMultipleEnvelopeScrollableContentView::TotalLayoutLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int total = 0;
  for (const TPtr<TSingleEnvelopeRackView>& rack : mRacks) {
    total += rack->EnvelopeLayoutLength();
  }
  return total;
}

// Keeps a running fractional edge and truncates it for each rack, so rounding errors do not add up
// and each rack starts where the one before ends. For width 10 and lengths 1, 1, 2 the edges are
// 2.5, 5 and 10, giving left positions 0, 2, 5 and widths 2, 3, 5.
void TMultipleEnvelopeScrollableContentView::LayoutRacks(int width, bool animate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Rack moves are laid out at once; only the content itself slides.
  const double total = std::max(TotalLayoutLength(), 1);
  const int height = Height();
  double e = 0.0;
  for (const TPtr<TSingleEnvelopeRackView>& rack : mRacks) {
    const double g = rack->EnvelopeLayoutLength() / total * width + e;
    const int h = int(std::trunc(e));
    // A rack gets at least one pixel however small its share; the upper bound is raised to 1 as
    // well because clamp needs ordered limits.
    const int rackWidth = std::clamp(int(std::trunc(g)) - h, 1, std::max(width, 1));
    const bool sameWidth = rackWidth == rack->Graph()->Width();
    rack->SelectionBar()->SetSize(rackWidth, TSingleEnvelopeRackView::kSelectionBarHeight);
    rack->Graph()->SetSize(rackWidth, std::max(height - TSingleEnvelopeRackView::kSelectionBarHeight, 1));
    rack->SetPosition(h, 0);
    // An unchanged width brings no width change through which the rack would refresh its scale,
    // yet the envelope's length may be a new one, so the scale is recomputed directly.
    if (sameWidth) {
      rack->UpdateTimeScale();
    }
    e = g;
  }
}

// Two racks with layout lengths 16 and 15 at the fallback of 8 pixels per unit ask for 248 pixels.
TPointT<int> TMultipleEnvelopeScrollableContentView::PreferredSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeViewHost* view = EnvelopeView();
  const int pixelsPerUnit = view ? view->PixelsPerUnit() : 8;
  int width = 0;
  for (const TPtr<TSingleEnvelopeRackView>& rack : mRacks) {
    width += pixelsPerUnit * rack->EnvelopeLayoutLength();
  }
  return {width, Height()};
}

void TMultipleEnvelopeScrollableContentView::Relayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsLocked()) {
    LockedRelayout();
    return;
  }
  // While the width is sliding the racks are laid out for the width it will end at; OnResized
  // therefore skips its own layout until the slide is over.
  LayoutRacks(IsSizeSliding() ? TargetSize().mX : Width(), false);
}

// Chooses the content width so that the part of the row from the current position over mZoom racks
// fills the viewport. Since racks differ in length, that width depends on the position as well as
// on the zoom, and scrolling while locked needs this relayout too.
void TMultipleEnvelopeScrollableContentView::LockedRelayout() {
  const int viewportWidth = GetViewportRect().mWidth;
  if (Width() <= 0 || Height() <= 0 || viewportWidth <= 0 || mRacks.empty()) {
    return;
  }
  const double zoom = mZoom;
  // Positions move in whole racks, or in steps of the zoom when less than one rack is visible.
  const double s = std::min(zoom, 1.0);
  const int count = RackCount();
  double position = RoundToRackStep(mPosition, s);
  double visible = zoom;
  // Near the end of the row the position backs up until enough racks lie to its right. With 4
  // racks, zoom 2 and position 3 it goes back to 2. On reaching 0 the whole row is taken as
  // visible.
  while (count - position < zoom && position > 0.0) {
    position -= s;
    if (position <= 0.0) {
      visible = count;
    }
  }
  position = std::max(RoundToRackStep(position, s), 0.0);
  double end = position + visible;
  // An end at or past the last rack is pulled just inside it, so its index stays valid and its
  // fraction counts as nearly the full rack instead of 0.
  if (int(std::trunc(end)) >= count) {
    end = count - 1 + 0.999999;
  }
  const int firstRack = std::clamp(int(std::trunc(position)), 0, count - 1);
  const int lastRack = std::clamp(int(std::trunc(end)), 0, count - 1);
  // Sums the racks touched, then takes off the hidden head of the first and the hidden tail of the
  // last. Take lengths 16, 16, 16, 15, zoom 0.5 and position 0.5, so end is 1.0: 32 for racks 0
  // and 1, minus 8 for the head, minus 16 for rack 1, leaves 8 units. A viewport of 320 pixels
  // then needs 63 / 8 * 320 = 2520 pixels of content.
  int units = 0;
  for (int i = firstRack; i <= lastRack; ++i) {
    units += mRacks[size_t(i)]->EnvelopeLayoutLength();
  }
  const int firstLength = mRacks[size_t(firstRack)]->EnvelopeLayoutLength();
  units -= std::clamp(RackRound(RackFraction(position) * firstLength), 0, std::max(firstLength - 1, 0));
  const int lastLength = mRacks[size_t(lastRack)]->EnvelopeLayoutLength();
  units += RackRound(RackFraction(end) * lastLength) - lastLength;
  const int width =
      std::max(RackRound(double(TotalLayoutLength()) / std::max(units, 1) * viewportWidth), 1);
  if (width != Width()) {
    // A running slide is stopped first, or it would go on changing the width set here.
    if (IsSizeSliding()) {
      StopSizeSlide();
    }
    SetSize(width, Height());
  }
  // Needed even when the width stays the same, as the lengths may have shifted the shares.
  // SetPosition comes last because it turns the position into pixels using the racks' new places.
  LayoutRacks(width, false);
  SetPosition(position);
}

// The whole part of the position picks the rack and the fraction a place within it: with rack 1 at
// x 320 and 200 wide, 1.25 gives 370.
int TMultipleEnvelopeScrollableContentView::PixelOfPosition(double position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRacks.empty()) {
    return 0;
  }
  const int index = std::clamp(int(std::trunc(position)), 0, RackCount() - 1);
  const TSingleEnvelopeRackView& rack = *mRacks[size_t(index)];
  return rack.Position().mX + RackRound(rack.Width() * RackFraction(std::max(position, 0.0)));
}

// The reverse of PixelOfPosition. The fraction stops at 0.9999, so a result does not spill into
// the next rack, and an x past the end of the row gives the end of the last rack.
double TMultipleEnvelopeScrollableContentView::PositionAtPixel(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRacks.empty()) {
    return 0.0;
  }
  int index = RackCount() - 1;
  for (int i = 0; i < RackCount(); ++i) {
    const TSingleEnvelopeRackView& rack = *mRacks[size_t(i)];
    if (x >= rack.Position().mX && x < rack.Position().mX + rack.Width()) {
      index = i;
      break;
    }
  }
  const TSingleEnvelopeRackView& rack = *mRacks[size_t(index)];
  return index + std::clamp(double(x - rack.Position().mX) / std::max(rack.Width(), 1), 0.0, 0.9999);
}

bool TMultipleEnvelopeScrollableContentView::IsRackMostlyVisible(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSingleEnvelopeRackView* rack = RackAt(index);
  const int viewportWidth = GetViewportRect().mWidth;
  if (!rack || viewportWidth <= 0) {
    return false;
  }
  // Measured against the position a slide is heading for, not where the content is at the moment.
  // More than a quarter of the viewport or of the rack must show: in a viewport of 400, a rack
  // 1000 wide passes with 150 pixels, one 200 wide with 60. A rack out of view gives a negative
  // overlap and fails.
  const int offset = -TargetPosition().mX;
  const int left = std::max(rack->Position().mX, offset);
  const int right = std::min(rack->Position().mX + rack->Width(), offset + viewportWidth);
  const int shown = right - left;
  return shown > viewportWidth / 4.0 || shown > rack->Width() / 4.0;
}

// mZoom and the scroller's lengths are written before Relayout, which reads the zoom and moves the
// position; the bar position is taken afterwards from the result. That last write is left out
// while SetVisibleWidth is driving the zoom. The quantum is the visible length, but at most one
// rack.
void TMultipleEnvelopeScrollableContentView::SetZoom(float racks) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mZoom = racks;
  const int visible = RackRound(double(racks) * kRackUnits);
  TMultipleEnvelopeScrollerView* scroller = EnvelopeScroller();
  if (scroller) {
    scroller->mVisibleRacks = visible;
    scroller->mBarVisibleLength = visible;
  }
  Relayout();
  if (scroller) {
    if (!scroller->mZooming) {
      scroller->mLockedPosition = RackRound(mPosition * kRackUnits);
    }
    scroller->SetScrollQuantum(std::min(visible, TMultipleEnvelopeScrollerView::kUnitsPerRack), 1);
  }
}

// Takes a position in racks, not pixels, and hides the TView method of that name, which is called
// with its qualifier below. Unlocked, the pixel offset is limited to the content and handed to the
// base scroller. Locked, the bar gets the position in units and the view is moved directly; the
// offset is not limited here because LockedRelayout has already fitted it.
void TMultipleEnvelopeScrollableContentView::SetPosition(double position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int x = PixelOfPosition(position);
  const bool locked = IsLocked();
  if (!locked) {
    x = std::clamp(x, 0, std::max(0, Width() - GetViewportRect().mWidth));
  }
  mPosition = position;
  mLastOffset = INT_MAX;
  if (TScrollerView* scroller = Scroller(); scroller && !locked) {
    scroller->TScrollerView::SetHorizontalPosition(x, false);
    return;
  }
  // The bar shows where a relayout put the row.
  if (TMultipleEnvelopeScrollerView* scroller = EnvelopeScroller()) {
    scroller->mLockedPosition = RackRound(position * kRackUnits);
  }
  if (IsSliding()) {
    StopSlide();
  }
  // Scrolling right by x moves the content left, hence the minus sign.
  if (TargetPosition().mX != -x) {
    TView::SetPosition(-x, TView::Position().mY);
  }
}

// Zooms by one level and then scrolls in steps until the rack position that was under the pointer
// is back under it, as closely as the steps allow. A positive direction zooms out.
void TMultipleEnvelopeScrollableContentView::ScrollByZoomStep(int direction, int x) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeViewHost* view = EnvelopeView();
  TMultipleEnvelopeScrollerView* scroller = EnvelopeScroller();
  if (!view || !scroller) {
    return;
  }
  const auto positionUnderPointer = [this, x] { return PositionAtPixel(x - AbsoluteRect().mX); };
  const double anchor = positionUnderPointer();
  if (direction > 0) {
    view->ZoomOut();
  } else {
    view->ZoomIn();
  }
  // Bring the position that was under the pointer back under it, in steps of the zoom.
  const int step = RackRound(std::min<double>(mZoom, 1.0) * kRackUnits);
  const double tolerance = 1.0 / 512.0;
  double offBy = positionUnderPointer() - anchor;
  // With whole-rack steps on equally wide racks, an anchor of 3.3 now showing 1.7 is off by -1.6,
  // then -0.6, then +0.4. The sign has flipped and 0.4 is closer than 0.6, so the last step stays.
  // The loop also ends when the scroller no longer moves, as at the ends of the row, and the guard
  // bounds it in any case.
  for (int guard = 0; guard < 1024 && std::fabs(offBy) > tolerance; ++guard) {
    const int before = scroller->HorizontalPosition();
    scroller->SetHorizontalPosition(before + (offBy < 0.0 ? step : -step), false);
    if (std::fabs(double(scroller->HorizontalPosition() - before)) / kRackUnits <= tolerance) {
      break;
    }
    const double now = positionUnderPointer() - anchor;
    if ((now < 0.0) != (offBy < 0.0)) {
      // Overshot: the move is kept only when it came closer.
      if (std::fabs(now) > std::fabs(offBy)) {
        scroller->SetHorizontalPosition(before, false);
      }
      break;
    }
    offBy = now;
  }
}

// ---- wheel and layout notifications

bool TMultipleEnvelopeScrollableContentView::HorizontalWheel(int x, int y, bool left) {
  TScrollerView* scroller = Scroller();
  if (!scroller || !scroller->HorizontalBar()) {
    return false;
  }
  // At least 1, so a bar with a step of 0 still scrolls.
  const int step = std::max(scroller->HorizontalBar()->mStep, 1);
  scroller->SetHorizontalPosition(scroller->HorizontalPosition() + (left ? -step : step), false);
  return true;
}

// Alt turns the wheel into horizontal scrolling. Without a zoomable bar the event is refused, and
// the scroller's own handler falls back to the base class. Locked, the zoom moves by levels;
// unlocked, 0.75 shrinks the visible share of the content and so zooms in around the pointer.
bool TMultipleEnvelopeScrollableContentView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kMouseAlt) {
    return HorizontalWheel(x, y, true);
  }
  const TMultipleEnvelopeScrollerView* scroller = EnvelopeScroller();
  if (!scroller || !scroller->HasZoomableBar()) {
    return false;
  }
  if (IsLocked()) {
    ScrollByZoomStep(-1, x);
  } else {
    ZoomHorizontallyAt(0.75f, ContentXAt(x));
  }
  return true;
}

bool TMultipleEnvelopeScrollableContentView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kMouseAlt) {
    return HorizontalWheel(x, y, false);
  }
  const TMultipleEnvelopeScrollerView* scroller = EnvelopeScroller();
  if (!scroller || !scroller->HasZoomableBar()) {
    return false;
  }
  if (IsLocked()) {
    ScrollByZoomStep(1, x);
  } else {
    ZoomHorizontallyAt(1.25f, ContentXAt(x));
  }
  return true;
}

bool TMultipleEnvelopeScrollableContentView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HorizontalWheel(x, y, true);
}

bool TMultipleEnvelopeScrollableContentView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HorizontalWheel(x, y, false);
}

// A row wider than the viewport goes through the full relayout, which in locked mode also
// recomputes the width. A row that fits keeps its width, and just the racks' shares change.
void TMultipleEnvelopeScrollableContentView::OnEnvelopeLengthChanged() {
  if (ExceedsViewport()) {
    mAnimateLayout = false;
    Relayout();
    mAnimateLayout = true;
  } else {
    LayoutRacks(IsSizeSliding() ? TargetSize().mX : Width(), false);
  }
}

void TMultipleEnvelopeScrollableContentView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsSizeSliding()) {
    LayoutRacks(Width(), false);
  }
}

void TMultipleEnvelopeScrollableContentView::OnViewportChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LayoutRacks(Width(), false);
}

// ---- TMultipleEnvelopeScrollerView

TMultipleEnvelopeScrollerView::TMultipleEnvelopeScrollerView(int horizontalKind, int horizontalMode,
                                                             int verticalMode,
                                                             TEnvelopeViewHost* envelopeView)
    : TScrollerView(horizontalKind, horizontalMode, kPlainBar, verticalMode),
      mEnvelopeView(envelopeView),
      mEnvelopeViewObject(envelopeView ? envelopeView->EnvelopeHostObject() : nullptr) {
  if (horizontalKind == kZoomableBar) {
    // The zoomable bar's handles change the visible length, which counts racks while locked.
    SetHorizontalZoomMode(1);
  }
  SetScrollQuantum(std::min(mVisibleRacks, kUnitsPerRack), 1);
}

// Levels count doublings of the smallest length, rounded to the nearest: 4 times the smallest is
// level 2, and 3 times also gives 2, since log2(3) is about 1.58. The clamp keeps the logarithm
// from going negative.
int TMultipleEnvelopeScrollerView::ZoomLevelOfVisibleLength(int visibleLength) {
  const double b = std::clamp(visibleLength, kSmallestVisibleRacks, kLargestVisibleRacks);
  return int(std::trunc(std::log(b / kSmallestVisibleRacks) / std::log(2.0) + 0.5));
}

bool TMultipleEnvelopeScrollerView::HasZoomableBar() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return dynamic_cast<const TZoomableScrollBar*>(HorizontalBar()) != nullptr ||
         dynamic_cast<const TZoomableScrollBar*>(VerticalBar()) != nullptr;
}

bool TMultipleEnvelopeScrollerView::IsLocked() const {
  const TEnvelopeViewHost* view = EnvelopeView();
  return view && view->IsZoomLocked();
}

TMultipleEnvelopeScrollableContentView* TMultipleEnvelopeScrollerView::RackContent() const {
  return dynamic_cast<TMultipleEnvelopeScrollableContentView*>(ContentView());
}

// The content gets the wheel first and the base scroller takes what it refuses; the other three
// wheel handlers work the same way.
bool TMultipleEnvelopeScrollerView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  return (content && content->OnWheelUp(x, y, modifiers)) || TScrollerView::OnWheelUp(x, y, modifiers);
}

bool TMultipleEnvelopeScrollerView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  return (content && content->OnWheelDown(x, y, modifiers)) || TScrollerView::OnWheelDown(x, y, modifiers);
}

bool TMultipleEnvelopeScrollerView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  return (content && content->OnWheelLeft(x, y, modifiers)) || TScrollerView::OnWheelLeft(x, y, modifiers);
}

bool TMultipleEnvelopeScrollerView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  return (content && content->OnWheelRight(x, y, modifiers)) || TScrollerView::OnWheelRight(x, y, modifiers);
}

int TMultipleEnvelopeScrollerView::HorizontalPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsLocked() ? mLockedPosition : TScrollerView::HorizontalPosition();
}

// While locked the position is in bar units and animate is ignored. The bar's own position is
// stored before snapping, so it can move even when the row stays put; the content moves once the
// snapped target is a different step, and SetPosition then writes that target back to the bar.
void TMultipleEnvelopeScrollerView::SetHorizontalPosition(int position, bool animate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLocked()) {
    TScrollerView::SetHorizontalPosition(position, animate);
    return;
  }
  position = std::clamp(position, 0, std::max(ContentWidth() - VisibleWidth(), 0));
  if (!AssignIfChanged(mLockedPosition, position)) {
    return;
  }
  const int snapped = SnapPosition(position, HorizontalQuantum(), ContentWidth(), VisibleWidth());
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  if (!content) {
    return;
  }
  const double step = std::min<double>(content->mZoom, 1.0);
  const double target = snapped / kRackUnits;
  if (RoundToRackStep(content->mPosition, step) != target) {
    content->SetPosition(target);
    // The content width depends on which racks are visible, so a new position needs a new layout
    // as well.
    content->Relayout();
  }
}

int TMultipleEnvelopeScrollerView::VisibleWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsLocked() ? mBarVisibleLength : TScrollerView::VisibleWidth();
}

// In locked mode a length dragged on the bar selects the nearest zoom level. mZooming tells
// SetZoom meanwhile that the bar is the source of the change.
void TMultipleEnvelopeScrollerView::SetVisibleWidth(int width) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeViewHost* view = EnvelopeView();
  if (!IsLocked() || !view) {
    TScrollerView::SetVisibleWidth(width);
    return;
  }
  const int visible = std::clamp(width, kSmallestVisibleRacks, kLargestVisibleRacks);
  const int level = ZoomLevelOfVisibleLength(visible);
  mZooming = true;
  if (level != view->ZoomLevel()) {
    view->SetZoomLevel(level);
  }
  // Rounding to a level can show less than the bar asks for: 5 times the smallest length gives
  // level 2, which is 4 times. If the bar was stretched over the whole row, one more step out is
  // taken.
  if (visible == ContentWidth() && mVisibleRacks < visible) {
    view->ZoomOut();
  }
  mZooming = false;
  // Set last, since SetZoom writes the level's own length here and the bar should keep the length
  // it was dragged to.
  mBarVisibleLength = visible;
}

int TMultipleEnvelopeScrollerView::ContentWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLocked()) {
    return TScrollerView::ContentWidth();
  }
  const TMultipleEnvelopeScrollableContentView* content = RackContent();
  // An empty or missing content counts as one rack, so the bar has a range greater than zero.
  return content && content->RackCount() > 0 ? content->RackCount() * kUnitsPerRack : kUnitsPerRack;
}

void TMultipleEnvelopeScrollerView::ResetHorizontalZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeViewHost* view = EnvelopeView();
  TMultipleEnvelopeScrollableContentView* content = RackContent();
  if (!view || !content) {
    TScrollerView::ResetHorizontalZoom();
    return;
  }
  if (!IsLocked()) {
    FitCurrentRack(*view, *content);
    return;
  }
  // Works as a toggle: from the current rack at zoom 1 to the full row, and from anything else
  // back to that rack. The zoom is set before the position, because the position is clamped
  // against the visible length.
  if (content->IsRackMostlyVisible(view->CurrentRack()) && view->ZoomLevel() == TEnvelopeViewEnums::kZoom1) {
    view->SetZoomLevel(TEnvelopeViewEnums::kZoomFull);
  } else {
    view->SetZoomLevel(TEnvelopeViewEnums::kZoom1);
    SetHorizontalPosition(view->CurrentRack() * kUnitsPerRack, false);
  }
}

void TMultipleEnvelopeScrollerView::FitCurrentRack(TEnvelopeViewHost& view,
                                                   TMultipleEnvelopeScrollableContentView& content) {
  const int index = view.CurrentRack();
  const TSingleEnvelopeRackView* rack = content.RackAt(index);
  const int viewport = GetViewportRect().mWidth;
  if (!rack || viewport <= 0) {
    TScrollerView::ResetHorizontalZoom();
    return;
  }
  const int offset = -content.TargetPosition().mX;
  const int left = rack->Position().mX - offset;
  const int right = rack->Position().mX + rack->Width() - offset;
  // The rack already fills the viewport to within 5 pixels on both sides, so a repeated call goes
  // back to the base class's reset.
  if (content.IsRackMostlyVisible(index) && left <= 5 && right >= viewport - 5) {
    TScrollerView::ResetHorizontalZoom();
    return;
  }
  // The rack's share of the row over the viewport's share of the content: zoomed by it, the
  // rack fills the viewport.
  const double share = double(rack->EnvelopeLayoutLength()) / std::max(content.TotalLayoutLength(), 1);
  const double shown = content.Width() >= 1 ? double(viewport) / content.Width() : 1.0;
  // A rack of 20 units out of 80 has a share of 0.25. With 400 pixels of viewport over 800 of
  // content the shown part is 0.5, so the factor is 0.5: the content becomes 1600 wide and the
  // rack 400, just the viewport.
  const float factor = float(share / shown);
  if (factor > 0.0f) {
    content.ZoomHorizontally(factor);
  }
  // Scrolled after the zoom, because PixelOfPosition reads where the racks lie now.
  TScrollerView::SetHorizontalPosition(content.PixelOfPosition(index), false);
}
