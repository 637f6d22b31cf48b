// The zone editor's pointer gestures: which press goes to a box and which to the editor, the
// clicks that select, the rubber band, the drags that move and resize the selected zones as one
// undo step, and the scrolling near the viewport's ends while a drag goes on. GUI thread only.

#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/Window.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/files/FileHandler.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"

#include <algorithm>
#include <cmath>

// ---- press routing and clicks

bool TSampleSplitMapContainerView::WantsMouseCapture(int x, int y, int modifiers) {
  // The editor takes the press itself unless it lands on the active zone's box, on its body or an
  // edge, and that box can be changed. A press on another zone therefore selects or bands instead
  // of dragging that zone at once, and in a sliced instrument the editor takes the press wherever
  // it lands.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TMappingView* active = mpActiveView.Get();
  return IsSliced() || !active || !active->IsResizable() || active->ZoneAt(x, y) == TDragBoxView::kNoZone;
}

void TSampleSplitMapContainerView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Remembered so that RubberBandRect can shift the band's start by the distance scrolled since
  // the press. OnBoxDragStarted sets the same field for zone drags.
  mCaptureContentOffset = ContentOffset();
  mDragPressPoint = {x, y};
  // Only a press on empty space starts the band at once. A press on a zone may still turn out to
  // be a click, so there the band waits until OnMouseDrag sees a real drag; a sliced instrument
  // also takes that later path.
  if (!IsSliced() && !(modifiers & kMouseRightHeld) && !MappingViewAt(x, y)) {
    const TRectT<int> rect = AbsoluteRect();
    // The inner max keeps the upper bound from falling below the lower one when the view has no
    // width or height, which std::clamp requires. With a left edge of 100 and a width of 960 the
    // start stays within 100 to 1059.
    mRubberBandStart = {std::clamp(x, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(y, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
    mRubberBandActive = true;
    // This first step already updates the selection: zones that the tiny band does not touch go to
    // state 2, which is how a plain click on empty space deselects.
    UpdateRubberBand(x, y);
    StartAutoScroll();
  }
}

void TSampleSplitMapContainerView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    // The band's area is computed while its points still describe what was drawn, so the repaint
    // removes it.
    InvalidateRect(RubberBandRect());
    mRubberBandActive = false;
  }
  StopAutoScroll();
}

bool TSampleSplitMapContainerView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Recorded even when the press is not handled here, because OnMouseDrag takes the band's start
  // from this point.
  mDragPressPoint = {x, y};
  if (HasMouseCapture()) {
    return true;
  }
  return (modifiers & (kMouseControl | kMouseShift)) != 0;
}

bool TSampleSplitMapContainerView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mDragPressPoint = {x, y};
  return HasMouseCapture();
}

bool TSampleSplitMapContainerView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Kept for the auto-scroll timer, which repeats the gesture with this position while the pointer
  // rests.
  mLastPointer = {x, y};
  if (!mRubberBandActive && !(modifiers & kMouseRightHeld) && IsDragGesture(x, y)) {
    const TRectT<int> rect = AbsoluteRect();
    // The band starts where the button went down, not where the movement was first recognised as a
    // drag, so the pixels travelled in between are part of it.
    mRubberBandStart = {std::clamp(mDragPressPoint.mX, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(mDragPressPoint.mY, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
    mRubberBandActive = true;
    StartAutoScroll();
  }
  if (mRubberBandActive) {
    UpdateRubberBand(x, y);
  }
  return true;
}

bool TSampleSplitMapContainerView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A band that is still active means this release ends a drag, not a click. Selecting here would
  // replace what the band has gathered; OnCaptureReleased clears the flag.
  if (mRubberBandActive) {
    return false;
  }
  if (modifiers & kMouseAutoRepeat) {
    return true;
  }
  TMappingView* view = MappingViewAt(x, y);
  if (!view) {
    return HasMouseCapture();
  }
  TSampleSplitMapping* mapping = view->Mapping();
  // Shift needs an active zone to range from. Without one the click falls through to the Control
  // test and then to a plain selection.
  if ((modifiers & kMouseShift) && mpActiveView.Get()) {
    SelectMappingRange(mapping, ActiveMapping());
  } else if (modifiers & kMouseControl) {
    ToggleMapping(mapping);
  } else {
    SelectMapping(mapping, true);
  }
  return true;
}

bool TSampleSplitMapContainerView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    return false;
  }
  if (TMappingView* view = MappingViewAt(x, y)) {
    SelectMapping(view->Mapping(), true);
    ShowWaveformEditorTab();
  }
  return true;
}

bool TSampleSplitMapContainerView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRubberBandActive) {
    return false;
  }
  if (modifiers & kMouseAutoRepeat) {
    return true;
  }
  // Only an unselected zone (state 2) becomes the sole selection. A right click on a zone that is
  // already selected keeps the whole selection, so the menu applies to all of it.
  if (TMappingView* view = MappingViewAt(x, y); view && view->State() == 2) {
    SelectMapping(view->Mapping(), true);
  }
  if (!IsSliced()) {
    OpenContextMenu(x, y);
  }
  return true;
}

// ---- rubber band

TRectT<int> TSampleSplitMapContainerView::RubberBandRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The start point is a window position from the time of the press, so it must travel with the
  // content as it scrolls, while the current point stays at the pointer. With a start of 300, a
  // pointer at 400 and an offset grown by 50, the start becomes 250 and the band is 150 wide.
  const TPointT<int> offset = ContentOffset();
  const int startX = mRubberBandStart.mX - (offset.mX - mCaptureContentOffset.mX);
  const int startY = mRubberBandStart.mY - (offset.mY - mCaptureContentOffset.mY);
  const int width = std::abs(mRubberBandCurrent.mX - startX);
  const int height = std::abs(mRubberBandCurrent.mY - startY);
  // Differences of 0 and 1 both give a size of 1, so the band is never empty, even before the
  // pointer has moved.
  return {std::min(mRubberBandCurrent.mX, startX), std::min(mRubberBandCurrent.mY, startY),
          width < 2 ? 1 : width, height < 2 ? 1 : height};
}

void TSampleSplitMapContainerView::UpdateRubberBand(int x, int y) {
  const TRectT<int> rect = AbsoluteRect();
  // The previous band is invalidated before the current point changes, the new one after it;
  // leaving out either would leave stale pixels.
  InvalidateRect(RubberBandRect());
  mRubberBandCurrent = {std::clamp(x, rect.mX, rect.mX + std::max(rect.mWidth - 1, 0)),
                        std::clamp(y, rect.mY, rect.mY + std::max(rect.mHeight - 1, 0))};
  const TRectT<int> band = RubberBandRect();
  InvalidateRect(band);
  mSelectionChanged.Notify(TObservable::kWillChange);
  TMappingView* under = MappingViewAt(mRubberBandCurrent.mX, mRubberBandCurrent.mY);
  // The zone under the pointer becomes the exclusive selection first. The loop then skips it and
  // adds the other zones the band touches as state 1, so the order of these two steps matters.
  if (under) {
    SelectMapping(under->Mapping(), true);
  }
  TMappingView* lastIntersecting = nullptr;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    if (view.Get() == under) {
      continue;
    }
    if (view->AbsoluteRect().Intersects(band)) {
      if (view->State() == 2) {
        view->SetState(1);
      }
      lastIntersecting = view.Get();
    } else {
      // Zones outside the band are dropped on every step, so shrinking the band deselects again.
      // If the active zone is among them, the active and anchor references must go too, or they
      // would point at an unselected zone.
      view->SetState(2);
      if (view.Get() == mpActiveView.Get()) {
        SetActiveView(nullptr);
        mpAnchorView = nullptr;
      }
    }
  }
  // With no zone under the pointer and no active one left, the last touched zone in list order
  // becomes active, so a band that touches zones always leaves one active. It is brought to the
  // front only after the loop, outside the iteration over the views.
  if (!mpActiveView.Get() && lastIntersecting) {
    lastIntersecting->SetState(0);
    SetActiveView(lastIntersecting);
    BringToFront(lastIntersecting);
  }
  mSelectionChanged.Notify(TObservable::kDidChange);
}

// ---- zone drags

void TSampleSplitMapContainerView::BeginGesture() {
  // If an undo step is already open, the gesture joins it and leaves mOwnsManeuver false, so
  // EndGesture will not close a step that someone else began.
  if (mpSong && !mpSong->IsManeuverOpen()) {
    mpSong->BeginManeuver(this);
    mOwnsManeuver = true;
  }
  if (mpSong) {
    mpSong->SetManeuverName(ExpandProductPlaceholders(TString(u"Update Sample Mapping")), 0.0f);
  }
}

void TSampleSplitMapContainerView::EndGesture() {
  // The owner token is checked as well as the flag, because the step opened here may have been
  // closed and another one opened in the meantime.
  if (mOwnsManeuver && mpSong && mpSong->IsManeuverOpen() && mpSong->ManeuverOwnerToken() == this) {
    mpSong->EndManeuver();
  }
  mOwnsManeuver = false;
}

void TSampleSplitMapContainerView::OnBoxDragStarted(TDragBoxView* box, int zone) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* dragged = dynamic_cast<TMappingView*>(box);
  // Returning before mpDraggedView is set also disarms the rest of the gesture, since OnBoxDragged
  // and OnBoxReleased act only on the box stored there.
  if (!dragged || IsSliced()) {
    return;
  }
  BeginGesture();
  mCaptureContentOffset = ContentOffset();
  mDragPressPoint = box->LastPressPosition();
  mpDraggedView = dragged;
  for (const TPtr<TMappingView>& view : mMappingViews) {
    TMappingView::TSnapshot& snapshot = view->mSnapshot;
    // Every view's flag is rewritten, also for unselected zones, so that a snapshot left from an
    // earlier drag cannot take part in this one.
    snapshot.mTakingPart = view->State() != 2;
    if (snapshot.mTakingPart) {
      const TSampleSplitMapping& mapping = *view->Mapping();
      snapshot.mBaseNote = mapping.mBaseNote.Value();
      std::tie(snapshot.mNoteLow, snapshot.mNoteHigh) = view->NoteRange();
      std::tie(snapshot.mVelocityLow, snapshot.mVelocityHigh) = view->VelocityRange();
    }
  }
  StartAutoScroll();
}

void TSampleSplitMapContainerView::OnBoxDragged(TDragBoxView* box, int zone, int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  auto* dragged = dynamic_cast<TMappingView*>(box);
  if (dragged && dragged == mpDraggedView.Get()) {
    mLastPointer = {x, y};
    DragZones(*dragged, zone, x, y);
  }
}

void TSampleSplitMapContainerView::OnBoxReleased(TDragBoxView* box) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The timer is stopped and the undo step closed only for the box whose drag was accepted.
  if (box == mpDraggedView.Get()) {
    mpDraggedView = nullptr;
    StopAutoScroll();
    EndGesture();
  }
}

void TSampleSplitMapContainerView::DragZones(TMappingView& box, int zone, int x, int y) {
  const double n = mpNotes->mTimePerPixel;
  const double v = mpVelocities->mTimePerPixel;
  if (zone == TDragBoxView::kBodyZone) {
    // The distance scrolled counts as pointer movement, so a zone keeps up with the pointer while
    // the content moves below it.
    const TPointT<int> offset = ContentOffset();
    const int dx = x - mDragPressPoint.mX + (offset.mX - mCaptureContentOffset.mX);
    const int dy = y - mDragPressPoint.mY + (offset.mY - mCaptureContentOffset.mY);
    // Truncation makes both directions symmetric: at 0.125 notes per pixel, 20 pixels give 2.5 and
    // so 2 notes, and -20 pixels give -2. The velocity shift is negated because y grows downwards
    // while velocities grow upwards.
    const int t = Truncated(dx * n);
    const int o = -Truncated(dy * v);
    for (const TPtr<TMappingView>& view : mMappingViews) {
      const TMappingView::TSnapshot& snapshot = view->mSnapshot;
      if (view->State() == 2 || !snapshot.mTakingPart) {
        continue;
      }
      TSampleSplitMapping& mapping = *view->Mapping();
      // The base note moves along only if it lay inside the zone when the drag began. With zone 55
      // to 65, base note 60 and a shift of 3 it becomes 63; a base note of 60 for zone 70 to 80
      // stays put.
      if (snapshot.mBaseNote >= snapshot.mNoteLow && snapshot.mBaseNote <= snapshot.mNoteHigh) {
        mapping.mBaseNote = std::clamp(snapshot.mBaseNote + t, 0, kTopNote);
      }
      // Each end is clamped on its own, so a zone pushed against the border gets narrower: 110 to
      // 118 moved by 5 becomes 115 to 119. Since the sum starts from the snapshot, moving back
      // within the same drag restores the full width.
      const TRange<int> notes(std::clamp(snapshot.mNoteLow + t, 0, kTopNote),
                              std::clamp(snapshot.mNoteHigh + t, 0, kTopNote));
      if (notes.Min() != view->NoteRange().first || notes.Max() != view->NoteRange().second) {
        mapping.SetNoteRange(notes);
      }
      // Zones over every velocity keep it while the selection moves up or down.
      if (snapshot.mVelocityLow != 0 || snapshot.mVelocityHigh != kTopVelocity) {
        const TRange<int> velocities(std::clamp(snapshot.mVelocityLow + o, 0, kTopVelocity),
                                     std::clamp(snapshot.mVelocityHigh + o, 0, kTopVelocity));
        if (velocities.Min() != view->VelocityRange().first ||
            velocities.Max() != view->VelocityRange().second) {
          mapping.SetVelocityRange(velocities);
        }
      }
    }
    return;
  }
  const auto [low, high] = box.NoteRange();
  const auto [velocityLow, velocityHigh] = box.VelocityRange();
  const int p = NoteAt(x);
  const int q = VelocityAt(y);
  int newLow = low;
  int newHigh = high;
  int newVelocityLow = velocityLow;
  int newVelocityHigh = velocityHigh;
  switch (zone) {
    case TDragBoxView::kLeftEdgeZone:
      // An edge stops at the opposite one instead of crossing it. For a zone from 40 to 50, a
      // pointer at note 55 gives a low note of 50, which leaves a zone one note wide.
      newLow = std::min(std::clamp(p, 0, kTopNote), high);
      break;
    // The right edge follows the note boundary left of the pointer's column.
    case TDragBoxView::kRightEdgeZone:
      // With the pointer in note 61 the high note becomes 60.
      newHigh = std::max(low, std::clamp(p - 1, 0, kTopNote));
      break;
    case TDragBoxView::kTopEdgeZone:
      newVelocityHigh = std::max(velocityLow, std::clamp(q, 0, kTopVelocity));
      break;
    case TDragBoxView::kBottomEdgeZone:
      newVelocityLow = std::min(std::clamp(q, 0, kTopVelocity), velocityHigh);
      break;
    default:
      return;
  }
  // Applies the box's edge changes to one zone, limited by that zone's own opposite edge. With a
  // low delta of 5, a zone from 60 to 62 stops at 62 to 62. Edges that are not being dragged have
  // a delta of 0 and keep their value.
  const auto apply = [](TMappingView& view, int lowDelta, int highDelta, int velocityLowDelta,
                        int velocityHighDelta) {
    const auto [zoneLow, zoneHigh] = view.NoteRange();
    const auto [zoneVelocityLow, zoneVelocityHigh] = view.VelocityRange();
    const int nextLow = std::min(std::clamp(zoneLow + lowDelta, 0, kTopNote), zoneHigh);
    const int nextHigh = std::max(std::clamp(zoneHigh + highDelta, 0, kTopNote), zoneLow);
    const int nextVelocityLow =
        std::min(std::clamp(zoneVelocityLow + velocityLowDelta, 0, kTopVelocity), zoneVelocityHigh);
    const int nextVelocityHigh =
        std::max(std::clamp(zoneVelocityHigh + velocityHighDelta, 0, kTopVelocity), zoneVelocityLow);
    TSampleSplitMapping& mapping = *view.Mapping();
    if (nextLow != zoneLow || nextHigh != zoneHigh) {
      mapping.SetNoteRange(TRange<int>(nextLow, nextHigh));
    }
    if (nextVelocityLow != zoneVelocityLow || nextVelocityHigh != zoneVelocityHigh) {
      mapping.SetVelocityRange(TRange<int>(nextVelocityLow, nextVelocityHigh));
    }
  };
  const int lowDelta = newLow - low;
  const int highDelta = newHigh - high;
  const int velocityLowDelta = newVelocityLow - velocityLow;
  const int velocityHighDelta = newVelocityHigh - velocityHigh;
  apply(box, lowDelta, highDelta, velocityLowDelta, velocityHighDelta);
  for (const TPtr<TMappingView>& view : mMappingViews) {
    // The dragged box has been handled above and must not get the deltas twice.
    if (view.Get() != &box && view->State() == 1) {
      apply(*view, lowDelta, highDelta, velocityLowDelta, velocityHighDelta);
    }
  }
}

// ---- auto-scroll

void TSampleSplitMapContainerView::StartAutoScroll() {
  // The flag keeps repeated calls, such as a band begun while the timer already runs, from adding
  // a second timer. It is set only if a dispatcher took the handler, so StopAutoScroll removes
  // only what was added.
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && !mAutoScrolling) {
    timers->AddTimer(TTimerHandler(this, &TSampleSplitMapContainerView::OnAutoScrollTimer),
                     kAutoScrollIntervalMs);
    mAutoScrolling = true;
  }
}

void TSampleSplitMapContainerView::StopAutoScroll() {
  if (TTimerDispatcher* timers = TTimerDispatcher::Instance(); timers && mAutoScrolling) {
    timers->RemoveTimer(TTimerHandler(this, &TSampleSplitMapContainerView::OnAutoScrollTimer));
  }
  mAutoScrolling = false;
}

void TSampleSplitMapContainerView::OnAutoScrollTimer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Scrolling and the selection notifications run other code, so a reference is held to keep this
  // view alive until the tick ends.
  const TPtr<TView> keep = this;
  TMappingView* dragged = mpDraggedView.Get();
  const bool banding = mRubberBandActive && HasMouseCapture();
  TScrollableContentView* content = mpContent.Get();
  // The timer ends itself when no gesture is left, the view is hidden or the content view is gone,
  // so it does not rely on a release arriving.
  if (!IsVisibleInTree() || (!banding && !dragged) || !content) {
    StopAutoScroll();
    return;
  }
  const TPointT<int> pointer = mLastPointer;
  const TRectT<int> viewport = content->GetViewportRect();
  // In a viewport from 0 to 800, scrolling starts at 792 on the right and below 8 on the left, by
  // 50 pixels per tick. Positions beyond the viewport count too.
  if (pointer.mX >= viewport.mX + viewport.mWidth - kAutoScrollEdge &&
      content->CanScrollHorizontally(kAutoScrollStep)) {
    content->ScrollHorizontallyBy(kAutoScrollStep);
  } else if (pointer.mX < viewport.mX + kAutoScrollEdge && content->CanScrollHorizontally(-kAutoScrollStep)) {
    content->ScrollHorizontallyBy(-kAutoScrollStep);
  }
  // The pointer has not moved but the content may have, so the gesture is applied again. For a
  // body drag of 20 pixels at 0.125 notes per pixel, a scroll of 50 raises the shift from 2 to 8
  // notes.
  if (banding) {
    UpdateRubberBand(pointer.mX, pointer.mY);
  } else if (dragged) {
    DragZones(*dragged, dragged->DragZone(), pointer.mX, pointer.mY);
  }
}
