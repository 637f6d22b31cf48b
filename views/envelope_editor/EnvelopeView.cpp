/*
 * Shows one or more envelopes as racks in a horizontal scroller and holds the state the racks
 * share: the current rack, the zoom, the draw and line tools, and an unfinished ramp. Edits and
 * selected-point queries go to the current rack's graph, while tool queries read rack 0 because
 * the tool setters write to all racks. A ramp takes two press and release pairs, with its racks
 * and points kept here in between so that it can span racks. Display settings are pushed into the
 * racks present at the time, between the will-change and did-change notifications. All of it
 * belongs to the GUI thread.
 */
#include "views/envelope_editor/EnvelopeView.h"

#include "app/application/TimerDispatcher.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/MainFrameView.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollBarButtons.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits how long a ramp preview can linger after the mouse has left the view: OnPreviewTimer
// looks about once a second.
constexpr int kLinePreviewCheckMilliseconds = 1000;

int ViewRound(double value) { return TPixelTimeConverter::RoundHalfAway(value); }

// Runs the change between the bang's 2 and 3.
template <class TChange>
void NotifyEnvelopeViewAround(TObservableBang& bang, const TChange& change) {
  bang.Notify(TObservable::kWillChange);
  change();
  bang.Notify(TObservable::kDidChange);
}

}  // namespace

TEnvelopeView::TEnvelopeView(bool zoomableBar) : mpCallbacks(new TCallbacks()) {
  // A zoomable bar is always shown, while a plain bar hides itself when it is not needed.
  const int barKind = zoomableBar ? TScrollerView::kZoomableBar : TScrollerView::kPlainBar;
  const int barMode = zoomableBar ? TScrollerView::kAlwaysShownBar : TScrollerView::kAutoHideBar;
  mpScroller = new TMultipleEnvelopeScrollerView(barKind, barMode, TScrollerView::kNoBar, this);
  // The content is handed this callbacks object once, so handlers must be changed inside it, as
  // the setters and CopySettingsFrom do, and not by swapping the object.
  mpContent = new TMultipleEnvelopeScrollableContentView(mpCallbacks.Get(), this);
  mpScroller->SetContentView(mpContent.Get());
  InsertChild(mpScroller.Get(), ChildCount());
  // Zoom changes reach the content through this notifier, so code that writes mZoomLevel needs no
  // call of its own to apply the factor.
  mZoomLevel.AddDidChangeNotifier<&TEnvelopeView::OnZoomLevelChanged>(this, TObservable::kDeliverDirect);
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->AddTimer(TTimerHandler(this, &TEnvelopeView::OnPreviewTimer), kLinePreviewCheckMilliseconds);
  }
}

TEnvelopeView::~TEnvelopeView() {
  // Both registrations are undone with the same object and method pairs the constructor used; one
  // left behind would call into a destroyed view.
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance()) {
    timers->RemoveTimer(TTimerHandler(this, &TEnvelopeView::OnPreviewTimer));
  }
  mZoomLevel.RemoveDidChangeNotifier<&TEnvelopeView::OnZoomLevelChanged>(this);
  // Empties the racks while the view's members still exist, because the content was given a
  // pointer to this view.
  mpContent->SetEnvelopes({});
}

// ---- envelope and racks

void TEnvelopeView::SetEnvelope(TEnvelope* envelope, const TString& caption) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetEnvelopes({{envelope, caption}});
  mKeyboardCursor = -1;
  // HandleLineToolPress sets mRampInProgress while it runs its callback and creates the point. If
  // the envelope is exchanged during that time, the ramp must survive; at other times a new
  // envelope abandons it.
  if (!mRampInProgress) {
    ResetLineTool();
  }
}

// Unlike SetEnvelope, this leaves the keyboard cursor and an unfinished ramp as they are.
void TEnvelopeView::SetEnvelopes(const std::vector<std::pair<TEnvelope*, TString>>& envelopes) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpContent->SetEnvelopes(envelopes);
}

int TEnvelopeView::RackCount() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpContent->RackCount();
}

TSingleEnvelopeRackView* TEnvelopeView::RackAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpContent->RackAt(index);
}

TEnvelopeGraphView* TEnvelopeView::GraphAt(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // DrawOverlay passes mRampStartRack, which is -1 when there is no ramp, and counts on getting
  // null back for it.
  const TSingleEnvelopeRackView* rack = RackAt(index);
  return rack ? rack->Graph() : nullptr;
}

TEnvelope* TEnvelopeView::CurrentEnvelope() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = CurrentGraph();
  return graph ? graph->Envelope() : nullptr;
}

std::optional<int> TEnvelopeView::CurrentGraphTimeAt(int x) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = CurrentGraph();
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (!graph || !(graph->TimePerPixel() > 0.0)) {
    return std::nullopt;
  }
  // With an origin of 10 and 0.5 time units per pixel, x = 31 gives 10.5, which rounds to 11. An x
  // left of the origin gives a negative time, so callers must expect one.
  return TPixelTimeConverter::RoundHalfAway((x - graph->TimeOrigin()) * graph->TimePerPixel());
}

bool TEnvelopeView::CurrentRackHasPoints() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = CurrentEnvelope();
  return envelope && envelope->PointCount() > 0;
}

bool TEnvelopeView::IsEnvelopeEditable() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelope* envelope = CurrentEnvelope();
  return envelope && !envelope->mLocked;
}

// Sends no mCurrentRackChanged itself; MakeEnvelopeCurrentAt wraps the call in that notification.
// The index is not range-checked, and one that matches no rack dims them all.
void TEnvelopeView::SetCurrentRack(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCurrentRack, index)) {
    return;
  }
  UpdateDimming();
}

void TEnvelopeView::UpdateDimming() {
  for (int i = 0; i < RackCount(); ++i) {
    RackAt(i)->SetDimmed(i != mCurrentRack);
  }
}

bool TEnvelopeView::IsInsideVisibleContent(int x, int y) const {
  // Both rectangles are needed: the content can extend beyond the viewport, and it can also be
  // narrower, leaving empty space beside the racks.
  const TRectT<int> viewport = mpScroller->GetViewportRect();
  const TRectT<int> content = mpContent->AbsoluteRect();
  return viewport.mWidth > 0 && viewport.ContainsPoint({x, y}) && content.ContainsPoint({x, y});
}

// Returns true only when the current rack really changed; a click in the current rack or outside
// the content returns false and notifies nobody.
bool TEnvelopeView::MakeEnvelopeCurrentAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsInsideVisibleContent(x, y) || RackCount() == 0) {
    return false;
  }
  const double position = mpContent->PositionAtPixel(x - mpContent->AbsoluteRect().mX);
  // The whole part of the position is the rack: 2.7 lies in rack 2. The clamp keeps the right edge
  // valid, so 3.0 with three racks also gives rack 2.
  const int index = std::clamp(int(std::trunc(position)), 0, RackCount() - 1);
  if (index == mCurrentRack) {
    return false;
  }
  NotifyEnvelopeViewAround(mCurrentRackChanged, [this, index] { SetCurrentRack(index); });
  return true;
}

void TEnvelopeView::ScrollToRack(double index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int x = mpContent->PixelOfPosition(index);
  // The content moves left as the view scrolls right, so a position of -300 means an offset of
  // 300. With a viewport 200 wide, a rack counts as visible here when its left edge lies strictly
  // between 300 and 500.
  const int offset = -mpContent->TargetPosition().mX;
  const int visible = mpScroller->GetViewportRect().mWidth;
  if (x > offset && x < offset + visible) {
    return;
  }
  const TScrollBarBase* bar = mpScroller->HorizontalBar();
  // While the user is dragging the thumb, the drag wins and no scrolling is done.
  if (bar && bar->ThumbControl() && bar->ThumbControl()->HasMouseCapture()) {
    return;
  }
  // With the zoom locked, scroll positions count in rack units, kUnitsPerRack for each rack;
  // unlocked, they are plain content pixels.
  if (mZoomLocked) {
    mpScroller->SetHorizontalPosition(ViewRound(index * TMultipleEnvelopeScrollerView::kUnitsPerRack), false);
    mpContent->mAnimateLayout = true;
  } else {
    mpScroller->SetHorizontalPosition(x, false);
  }
}

void TEnvelopeView::EnsureRackVisible(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Tests how much of the rack shows, whereas ScrollToRack tests only its left edge, so a rack
  // slightly cut off on the left does not make the view jump.
  if (!mpContent->IsRackMostlyVisible(index)) {
    ScrollToRack(index);
  }
}

// ---- zoom

float TEnvelopeView::ZoomFactor(int level) {
  // The factor is compared with the rack count to see whether a level shows more racks than exist.
  // It doubles with each level: kZoom1 gives 1, the next level 2, then 4, and the level below
  // kZoom1 gives 0.5. Full zoom uses a fixed 1000, and levels out of range fall back to 1.
  if (level == kZoomFull) {
    return 1000.0f;
  }
  if (level < 0 || level > kZoomFull) {
    return 1.0f;
  }
  return std::ldexp(1.0f, level - kZoom1);
}

void TEnvelopeView::SetZoomLevel(int level) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With three racks, a level of factor 4 becomes kZoomFull, while factor 2 is kept. With no
  // racks, every level becomes kZoomFull.
  if (ZoomFactor(level) > RackCount()) {
    level = kZoomFull;
  }
  mZoomLevel.SetValue(level);
}

void TEnvelopeView::ZoomIn() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Levels that would show more racks than there are lead nowhere.
  int level = ZoomLevel() - 1;
  // From full zoom with three racks, this passes over the level of factor 4 and stops at factor 2.
  // The test for level > 0 ends the search when even the smallest factor is too large, as with no
  // racks.
  while (ZoomFactor(level) > RackCount() && level > 0) {
    --level;
  }
  // Written directly, not through SetZoomLevel, which would turn a level that is still too large
  // back into kZoomFull and undo the step.
  mZoomLevel.SetValue(std::clamp(level, 0, int(kMaxZoomLevel)));
}

void TEnvelopeView::ZoomOut() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetZoomLevel(std::clamp(ZoomLevel() + 1, 0, int(kMaxZoomLevel)));
}

void TEnvelopeView::OnZoomLevelChanged() {
  mpContent->SetZoom(ZoomFactor(ZoomLevel()));
}

void TEnvelopeView::LockZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Must be measured before the lock changes the layout; afterwards it could no longer tell
  // whether the current rack had been in view.
  const bool wasVisible = mpContent->IsRackMostlyVisible(mCurrentRack);
  mZoomLocked = true;
  // Turns the pixel scroll offset into a rack position before SetZoom runs again, so the same
  // place can be kept under the locked layout. The zoom itself is passed back unchanged.
  mpContent->mPosition = mpContent->PositionAtPixel(-mpContent->TargetPosition().mX);
  mpContent->SetZoom(mpContent->mZoom);
  if (wasVisible && !mpContent->IsRackMostlyVisible(mCurrentRack)) {
    ScrollToRack(mCurrentRack);
  }
}

void TEnvelopeView::UnlockZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mZoomLocked = false;
  mpScroller->SetHorizontalZoomMode(0);
  // Scrolling returns to single-pixel steps, matching the pixel positions ScrollToRack uses when
  // unlocked. The zoom level's value is left alone.
  mpScroller->SetScrollQuantum(1, 1);
}

void TEnvelopeView::ZoomOutFully() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mZoomLocked) {
    SetZoomLevel(kZoomFull);
    return;
  }
  // Unlocked, the zoom level plays no part: the content is simply made as wide as the visible
  // area. The qualified calls run TScrollerView's own versions and bypass any override in the
  // derived scroller.
  mpScroller->TScrollerView::SetHorizontalPosition(0, false);
  mpScroller->TScrollerView::SetContentWidth(mpScroller->TScrollerView::VisibleWidth());
}

bool TEnvelopeView::HasZoomableScrollBar() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpScroller->HasZoomableBar();
}

// ---- tools

bool TEnvelopeView::IsDrawToolOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = GraphAt(0);
  // Reads as off while Control is held, although mDrawTool stays set. With no racks there is no
  // flag to read, so the answer is false.
  return graph && graph->mDrawTool && !graph->mControlHeld;
}

bool TEnvelopeView::IsLineToolOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = GraphAt(0);
  return graph && graph->mLineTool;
}

bool TEnvelopeView::IsEditable() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = GraphAt(0);
  // Reports the first graph's enabled flag; whether the current envelope is locked is a separate
  // question, answered by IsEnvelopeEditable.
  return graph && graph->mEnabled;
}

// Serves both tools through member pointers and keeps them exclusive: switching one on clears the
// other, but switching one off does not switch the other on.
void TEnvelopeView::SetTool(bool TEnvelopeGraphView::*tool, bool TEnvelopeGraphView::*otherTool, bool on) {
  for (int i = 0; i < RackCount(); ++i) {
    TEnvelopeGraphView& graph = *GraphAt(i);
    if (AssignIfChanged(graph.*tool, on)) {
      if (on) {
        graph.*otherTool = false;
      }
      // Hover and cursor depend on the tool, so they are recomputed from the last mouse position;
      // otherwise they would stay stale until the mouse moves.
      graph.UpdateHoveredPoint(graph.mLastMousePosition.mX, graph.mLastMousePosition.mY);
      graph.UpdateCursor(graph.mLastMousePosition.mX, graph.mLastMousePosition.mY);
      graph.Invalidate();
    }
  }
}

void TEnvelopeView::SetDrawTool(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The two setters call each other only with false, and a call with false never calls back, so
  // the recursion ends after one step.
  if (on && IsLineToolOn()) {
    SetLineTool(false);
  }
  SetTool(&TEnvelopeGraphView::mDrawTool, &TEnvelopeGraphView::mLineTool, on);
  if (on) {
    ResetLineTool();
  }
}

void TEnvelopeView::SetLineTool(bool on) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Skipped while Control is held, since IsDrawToolOn is then false; SetTool still clears
  // mDrawTool in each graph whose line tool it switches on.
  if (on && IsDrawToolOn()) {
    SetDrawTool(false);
  }
  SetTool(&TEnvelopeGraphView::mLineTool, &TEnvelopeGraphView::mDrawTool, on);
  if (!on) {
    ResetLineTool();
  }
}

// ---- the line tool

bool TEnvelopeView::IsLineToolReset() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Minus one marks an unset rack, time, value or pixel. ResetLineTool must write exactly these
  // values, or it would never recognise its own result and would repaint on every call.
  const TEnvelopePoint reset{-1, -1.0f, 0.0f};
  return mRampStartRack == -1 && mRampEndRack == -1 && mRampStartPoint == reset && mRampEndPoint == reset &&
         mRampPreviewPos == TPointT<int>{-1, -1};
}

void TEnvelopeView::ResetLineTool() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsLineToolReset()) {
    return;
  }
  mRampStartRack = -1;
  mRampEndRack = -1;
  mRampStartPoint = {-1, -1.0f, 0.0f};
  mRampEndPoint = {-1, -1.0f, 0.0f};
  mRampPreviewPos = {-1, -1};
  Invalidate();
}

// Hides only the line to the mouse. The ramp's start is kept, so the next tracked movement inside
// the view shows the line again.
void TEnvelopeView::ClearLineToolPreview() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRampPreviewPos != TPointT<int>{-1, -1}) {
    mRampPreviewPos = {-1, -1};
    Invalidate();
  }
}

bool TEnvelopeView::HandleLineToolPress(TEnvelopeGraphView& graph, int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An auto-repeated press is refused, since holding the button would otherwise count as the
  // ramp's second press.
  if ((modifiers & kMouseAutoRepeat) || !IsInsideVisibleContent(x, y)) {
    return false;
  }
  // Done before the tool is checked, so a press selects the rack under it even when the line tool
  // is off.
  const bool changed = MakeEnvelopeCurrentAt(x, y);
  if (!IsLineToolOn()) {
    return changed;
  }
  // Read before anything is recorded, because the first press itself sets mRampStartRack. The
  // callback gets 0 for the first press, 1 for the second and, on the final release, 2.
  const bool second = mRampStartRack >= 0;
  // The old value is restored at the end instead of false, so a nested press cannot drop the outer
  // press's protection against SetEnvelope resetting the ramp.
  const bool wasInProgress = mRampInProgress;
  mRampInProgress = true;
  if (mpCallbacks->mLineTool) {
    mpCallbacks->mLineTool(second ? 1 : 0);
  }
  // A locked envelope takes no ramp point and records no rack.
  if (TEnvelopeGraphView* current = CurrentGraph(); current && IsEnvelopeEditable()) {
    // The graph is fetched after the callback, which may have changed the envelopes. The rack
    // index is recorded so that the release can find the created point again.
    current->CreatePointAt(x, y);
    (second ? mRampEndRack : mRampStartRack) = mCurrentRack;
  }
  mRampInProgress = wasInProgress;
  return true;
}

// Completes what the press began. For a ramp from rack 0 to rack 2, the first release stores the
// start point and waits; the second stores the end point, reports stage 2 and clears the ramp. If
// the second press hit a locked envelope, no end rack was recorded, so its release just reads the
// start point again and the ramp keeps waiting.
bool TEnvelopeView::HandleLineToolRelease(TEnvelopeGraphView& graph, int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLineToolOn() || (mRampStartRack < 0 && mRampEndRack < 0)) {
    return false;
  }
  // Looks the rack up again by index because it may have gone, or its envelope been locked, since
  // the press.
  const auto editablePointOf = [this](int rack, TEnvelopePoint& point) {
    const TEnvelopeGraphView* rackGraph = GraphAt(rack);
    const TEnvelope* envelope = rackGraph ? rackGraph->Envelope() : nullptr;
    if (!envelope || envelope->mLocked) {
      return false;
    }
    point = rackGraph->mCurrentPoint;
    return true;
  };
  if (mRampEndRack < 0) {
    if (!editablePointOf(mRampStartRack, mRampStartPoint)) {
      ResetLineTool();
    }
    return true;
  }
  if (editablePointOf(mRampEndRack, mRampEndPoint) && mpCallbacks->mLineTool) {
    mpCallbacks->mLineTool(2);
  }
  // Comes after the callback, so that the callback can still read both racks and both points.
  ResetLineTool();
  return true;
}

bool TEnvelopeView::TrackLineToolPreview(TEnvelopeGraphView& graph, int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The start time stays negative until the first release has stored the point, so no preview is
  // shown during the first press.
  if (mRampStartPoint.mTime < 0) {
    return false;
  }
  const TPointT<int> preview = AbsoluteRect().ContainsPoint({x, y}) ? TPointT<int>{x, y} : TPointT<int>{-1, -1};
  if (AssignIfChanged(mRampPreviewPos, preview)) {
    Invalidate();
  }
  // Returns false on every path: the preview only watches the mouse and leaves the movement to
  // others.
  return false;
}

// TrackLineToolPreview hides the line only when it is told of a movement outside the view. This
// catches a mouse that left without such a call.
void TEnvelopeView::OnPreviewTimer() {
  if (!IsVisibleInTree() || mRampPreviewPos == TPointT<int>{-1, -1}) {
    return;
  }
  if (!MainFrame() || !AbsoluteRect().ContainsPoint(MouseWindowPosition())) {
    ClearLineToolPreview();
  }
}

void TEnvelopeView::DrawOverlay(TSurface& surface) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* start = GraphAt(mRampStartRack);
  const TSkinColors* colours = TSkinColors::Instance();
  if (start && colours && mRampPreviewPos != TPointT<int>{-1, -1} && start->TimePerPixel() > 0.0) {
    // The start is computed from time and value at each drawing, so the line stays attached to its
    // point after scrolling or zooming. With an origin of 40, time 96 and 2 units per pixel, it
    // begins at x = 88. The other end is the raw mouse position.
    const TPointT<int> from{start->TimeOrigin() + ViewRound(mRampStartPoint.mTime / start->TimePerPixel()),
                            start->ValueToPixel(mRampStartPoint.mValue)};
    surface.DrawLine(from, mRampPreviewPos, colours->mAutomation_Point.Value(), 0.5f);
  }
  TFocusRootView::DrawOverlay(surface);
}

// ---- layout, focus and clicks

void TEnvelopeView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpScroller->SetPosition(0, 0);
  mpScroller->SetSize(Width(), Height());
  const TScrollBarBase* bar = mpScroller->HorizontalBar();
  // A hidden or collapsed bar takes no height from the racks.
  const int barHeight = bar && bar->IsVisible() && !bar->IsCollapsed() ? TScrollerView::kBarThickness : 0;
  mpContent->SetSize(std::max(mpContent->Width(), 1), std::max(Height() - barHeight, 1));
  // Animation is off for this one layout, so the racks follow a resize at once, and back on for
  // later changes.
  mpContent->mAnimateLayout = false;
  mpContent->Relayout();
  mpContent->mAnimateLayout = true;
}

bool TEnvelopeView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!ContainsPoint(x, y)) {
    return false;
  }
  return mFocusOnClick || IsFocusPress(modifiers);
}

bool TEnvelopeView::ClaimsClick(int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return (modifiers & kMouseMiddleHeld) != 0 || (modifiers & kMouseAlt) != 0;
}

// ---- display settings

void TEnvelopeView::SetValueFormat(TValueConverter<float>* displayConverter, TValueConverter<float>* valueConverter,
                                   std::pair<float, float> displayRange, TValueConverter<float>* timeValueConverter,
                                   int setting) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Listeners are notified even when the new settings equal the old ones, and every graph is
  // repainted.
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    for (int i = 0; i < RackCount(); ++i) {
      TEnvelopeGraphView& graph = *GraphAt(i);
      graph.mDisplayConverter = displayConverter;
      graph.mValueConverter = valueConverter;
      graph.mDisplayRange = displayRange;
      graph.mTimeValueConverter = timeValueConverter;
      graph.mValueSetting = setting;
      graph.Invalidate();
    }
  });
}

void TEnvelopeView::SetValueGridDivisions(float divisions) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    for (int i = 0; i < RackCount(); ++i) {
      TEnvelopeGraphView& graph = *GraphAt(i);
      if (AssignIfChanged(graph.mValueGridDivisions, divisions)) {
        graph.Invalidate();
      }
    }
  });
}

void TEnvelopeView::SetGridBase(float stepQuantum, float beatsPerBar) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    for (int i = 0; i < RackCount(); ++i) {
      TEnvelopeTimePixelConverter& converter = *RackAt(i)->TimeConverter();
      // The tolerance keeps tiny float differences from rebuilding the grid; a real change in
      // either number stores both.
      if (std::fabs(converter.mStepQuantum - stepQuantum) > 0.000001f ||
          std::fabs(converter.mBeatsPerBar - beatsPerBar) > 0.000001f) {
        converter.mStepQuantum = stepQuantum;
        converter.mBeatsPerBar = beatsPerBar;
        // Set before UpdateTimeScale, so that the grid is already marked stale when the scale is
        // updated.
        converter.mGridDirty = true;
        RackAt(i)->UpdateTimeScale();
      }
    }
  });
}

void TEnvelopeView::SetTimeDivisor(int unitsPerBeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    // The content keeps its own copy, which GenerateStep returns while no explicit step is set.
    mpContent->mUnitsPerBeat = unitsPerBeat;
    for (int i = 0; i < RackCount(); ++i) {
      TEnvelopeTimePixelConverter& converter = *RackAt(i)->TimeConverter();
      if (AssignIfChanged(converter.mUnitsPerBeat, unitsPerBeat)) {
        converter.mGridDirty = true;
        RackAt(i)->UpdateTimeScale();
      }
    }
  });
}

int TEnvelopeView::GenerateStep() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Minus one means no step of its own: the step then follows SetTimeDivisor.
  return mGenerateStep == -1 ? mpContent->mUnitsPerBeat : mGenerateStep;
}

void TEnvelopeView::SetEditPointValueHandler(std::function<void(TEnvelope& envelope)> handler) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpCallbacks->mEditPointValue = std::move(handler);
}

void TEnvelopeView::SetAdjustPointHandler(
    std::function<void(TEnvelope& envelope, TEnvelopePoint& point, int& step)> handler) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpCallbacks->mAdjustPoint = std::move(handler);
}

void TEnvelopeView::SetPlayMarkerProvider(std::function<void(std::vector<TEnvelopePlayMarker>& markers)> provider) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpCallbacks->mGetPlayMarkers = std::move(provider);
}

void TEnvelopeView::CopySettingsFrom(const TEnvelopeView& other) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Settings are read from the other view's current rack and written to all racks here. Without
  // such a rack nothing is copied, not even the callbacks.
  const TEnvelopeGraphView* graph = other.CurrentGraph();
  const TSingleEnvelopeRackView* rack = other.RackAt(other.CurrentRack());
  if (!graph || !rack) {
    return;
  }
  const TEnvelopeTimePixelConverter& converter = *rack->TimeConverter();
  SetValueFormat(graph->mDisplayConverter.Get(), graph->mValueConverter.Get(), graph->mDisplayRange,
                 graph->mTimeValueConverter.Get(), graph->mValueSetting);
  SetValueGridDivisions(graph->mValueGridDivisions);
  SetTimeDivisor(converter.mUnitsPerBeat);
  SetGridBase(converter.mStepQuantum, converter.mBeatsPerBar);
  // Passes the resolved step: a source left at -1 with 24 units per beat hands over 24.
  SetGenerateStep(other.GenerateStep());
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    for (int i = 0; i < RackCount(); ++i) {
      TEnvelopeTimePixelConverter& own = *RackAt(i)->TimeConverter();
      if (AssignIfChanged(own.mHexLabels, converter.mHexLabels)) {
        own.mGridDirty = true;
        RackAt(i)->UpdateTimeScale();
      }
    }
  });
  if (mpContent->mRackMargin != other.Content()->mRackMargin) {
    mpContent->mRackMargin = other.Content()->mRackMargin;
    mpContent->ApplyRackMargins();
  }
  mLengthRange = other.mLengthRange;
  mLengthAsCount = other.mLengthAsCount;
  // The members are assigned one by one into the existing object, the one the content was given. A
  // hook not listed here is not carried over.
  TCallbacks& hooks = *mpCallbacks;
  const TCallbacks& otherHooks = *other.Callbacks();
  hooks.mProvideEnvelope = otherHooks.mProvideEnvelope;
  hooks.mEnvelopeEmptied = otherHooks.mEnvelopeEmptied;
  hooks.mEditPointTime = otherHooks.mEditPointTime;
  hooks.mEditPointValue = otherHooks.mEditPointValue;
  hooks.mAdjustPoint = otherHooks.mAdjustPoint;
  hooks.mLineTool = otherHooks.mLineTool;
  hooks.mGetPlayMarkers = otherHooks.mGetPlayMarkers;
  // The old markers go first, so repeated copying does not pile them up. New marker objects are
  // built because AddMarker ties each one to this view; they go to the current graph only.
  NotifyEnvelopeViewAround(mSettingsChanged, [&] {
    if (TEnvelopeGraphView* own = CurrentGraph()) {
      own->RemoveAllMarkerViews();
    }
    for (const TPtr<TEnvelopeViewMarker>& marker : graph->mMarkerViews) {
      TPtr<TEnvelopeViewMarker> copy = new TEnvelopeViewMarker(marker->Value(), marker->mKind);
      copy->SetPartner(marker->Partner());
      copy->SetActiveCondition(marker->ActiveCondition());
      AddMarker(copy.Get());
    }
  });
}

void TEnvelopeView::AddMarker(TEnvelopeViewMarker* marker) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With no current graph the marker is dropped without notice, so racks must exist before markers
  // are added.
  if (TEnvelopeGraphView* graph = CurrentGraph(); graph && marker) {
    marker->SetEnvelopeView(this);
    graph->AddMarkerView(marker);
  }
}

// ---- the selected point

bool TEnvelopeView::HasSelectedPoint() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = CurrentGraph();
  return graph && graph->HasCurrentPoint();
}

float TEnvelopeView::SelectedPointValue() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TEnvelopeGraphView* graph = CurrentGraph();
  if (!graph || !graph->HasCurrentPoint()) {
    return 0.0f;
  }
  const TEnvelope& envelope = *graph->Envelope();
  // Read from the envelope at the point's time, not from the graph's stored copy. With value 0.37,
  // quantum 0.25 and display range -50 to 50, it rounds to 0.25 and shows as -25.
  float value = envelope.GetPointAt(graph->mCurrentPoint.mTime).mValue;
  if (const float quantum = envelope.ValueQuantum(); quantum != 0.0f) {
    value = float(ViewRound(value / quantum)) * quantum;
  }
  const auto [low, high] = graph->mDisplayRange;
  return low + (high - low) * value;
}

void TEnvelopeView::SetSelectedPointValue(float value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeGraphView* graph = CurrentGraph();
  if (!graph || !graph->HasCurrentPoint()) {
    return;
  }
  const auto [low, high] = graph->mDisplayRange;
  // The inverse of SelectedPointValue's mapping: -25 in a range of -50 to 50 gives 0.25. Input
  // outside the range is held to its ends, and an empty range gives 0 instead of dividing by zero.
  const float v = high != low ? std::clamp((value - low) / (high - low), 0.0f, 1.0f) : 0.0f;
  TEnvelope& envelope = *graph->Envelope();
  const TEnvelopePoint point = envelope.GetPointAt(graph->mCurrentPoint.mTime);
  graph->mCurrentPoint.mValue = v;
  // Marks the change as the graph's own while the envelope is edited. The stored point is updated
  // beforehand, so the selection already matches; time and curve are passed on unchanged.
  graph->mSelfUpdate = true;
  envelope.AddPoint(point.mTime, v, point.mCurve);
  graph->mSelfUpdate = false;
}

double TEnvelopeView::SnapTime(double time) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A converter set for snapping takes precedence over the first rack's. With neither, the time
  // comes back unchanged.
  TPixelTimeConverter* converter = mpSnapConverter.Get();
  if (!converter) {
    const TSingleEnvelopeRackView* rack = RackAt(0);
    converter = rack ? rack->TimeConverter() : nullptr;
  }
  if (converter) {
    converter->SnapTime(time);
  }
  return time;
}
