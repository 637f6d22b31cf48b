// What the mouse does to the envelope graph: the gestures that create, move, draw and delete
// points and select ranges, the cursor shape and the hovered point under the mouse, the held
// modifier keys, and the mouse slots that route the presses to them.

#include "views/envelope_editor/EnvelopeGraphView.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// Bits of the modifiers argument that the mouse slots receive. The two State constants below
// belong to the state word of OnStateChanged instead, where 0x01 means Shift and not Control, so
// the two sets can't be mixed.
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

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Multiples of the step: up from the time, or down.
int CeilToStep(int time, int step) {
  // A step of 0 or 1 means no grid and returns the time unchanged, which also avoids a division by
  // zero. With a step of 24, 101 goes up to 120 here and down to 96 in FloorToStep. The division
  // is done in double so that negative times round the right way too.
  return step <= 1 ? time : int(std::ceil(double(time) / step)) * step;
}
int FloorToStep(int time, int step) {
  return step <= 1 ? time : int(std::floor(double(time) / step)) * step;
}

bool UsesSingleClickCreation() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  // Without a preferences object the double-click way of creating points applies.
  return prefs && prefs->mCreateEnvelopePointsWithSingleClicks.Value();
}

TString KeyName(const char16_t* name) {
  TString text(name);
  text.ToUpper();
  return text;
}

}  // namespace

// ---- point editing

void TEnvelopeGraphView::AdjustPoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) const {
  // Lets the owner change the point and the step, typically to snap them. Without a callback both
  // stay as the caller set them, so callers load step with the envelope's quantum first.
  if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mAdjustPoint) {
    callbacks->mAdjustPoint(envelope, point, step);
  }
}

// Makes sure a point exists at the mouse and leaves it in the dragging state. A press handler can
// call EditAtMouse straight afterwards, which then carries on with this drag instead of starting a
// new gesture.
void TEnvelopeGraphView::CreatePointAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnvelope) {
    const bool hadCapture = HasMouseCapture();
    // With no envelope yet, the owner is asked for one. The result arrives through mEnvelope,
    // hence the second test below.
    if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mProvideEnvelope) {
      callbacks->mProvideEnvelope(nullptr, {-1, 0.0f, 0.0f});
    }
    if (!mEnvelope) {
      return;
    }
    // The capture can get lost while the owner supplies the envelope. It is taken again so that
    // the drag begun by this press goes on.
    if (hadCapture && !HasMouseCapture()) {
      StartMouseCapture(this, x, y, 0);
    }
  }
  TEnvelope& envelope = *mEnvelope;
  auto [p, hit] = FindPointNear(x, y);
  p.mValue = Clamp01(p.mValue);
  p.mTime = std::clamp(p.mTime, 0, std::max(envelope.mLength.Value() - 1, 0));
  // Holding Control bypasses the owner's snapping.
  if (!mControlHeld) {
    int step = envelope.TimeQuantum();
    AdjustPoint(envelope, p, step);
  }
  // Marks the changes up to the reset as the view's own.
  mSelfUpdate = true;
  // A point that was hit is not added again, only picked up for dragging.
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
  // FindPointNear yields a time even when it hits nothing, so the exact time is checked below
  // before anything is deleted. The inner max keeps the upper bound at 0 for a zero length, since
  // std::clamp needs low <= high.
  const int time = std::clamp(FindPointNear(x, y).first.mTime, 0, std::max(envelope->mLength.Value() - 1, 0));
  if (!envelope->HasPointAt(time)) {
    return;
  }
  envelope->DeletePoint(time);
  // Points beyond the length don't count here: the owner is told as soon as none is left inside
  // it.
  if (!envelope->HasPointsInLength()) {
    if (const TEnvelopeViewCallbacks* callbacks = Callbacks(); callbacks && callbacks->mEnvelopeEmptied) {
      callbacks->mEnvelopeEmptied(*envelope);
    }
  }
}

// The cases are tried in order: Shift selects everything, a curve handle is reset, and only then
// is a point created or deleted.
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
    // Writing the handle's point again with a curve of 0 makes the bend of its segment go back to
    // neutral.
    envelope->AddPoint(handle.mTime, handle.mValue, 0.0f);
    return;
  }
  // When single clicks create points, a double click is left to delete. Otherwise it creates on an
  // empty spot and deletes on a point.
  if (!UsesSingleClickCreation() && !IsPointAt(x, y)) {
    CreatePointAt(x, y);
  } else {
    DeletePointAt(x, y);
  }
}

// Decides at the press what the whole gesture will be: dragging a point, moving the selected
// block, or bending a segment by its handle. It reads mScratchEnvelope, so the caller must have
// copied the envelope into it. The results go to the member flags, to moved (the time had to be
// pulled into the editable range) and to hit.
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
  // Grabbing a point inside the selected span moves the whole block. mDraggingPoint stays set as
  // well, and EditAtMouse relies on that to commit the move.
  if (!drawMode && hit && selection.HasRange() && low <= p.mTime && p.mTime <= high) {
    mMovingSelection = true;
    mMovedRange = {low, high};
    // These are the block's points and range as they were at the press. MoveSelection works out
    // each position from them, while the emptied mMovedPointsNow says that the block has not been
    // moved yet.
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

// Handles both the press and the drags after it. The envelope is copied to a scratch envelope,
// changed there by one of the three gestures, and written back by Commit in one go, so the real
// envelope doesn't see the intermediate deletions.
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
  // With erase set, neighbours don't stop a dragged point or block; they are removed as it passes
  // over them.
  const bool erase = drawMode || (shift && mDraggingPoint);
  // No gesture is running, so this call starts one. After CreatePointAt this is already false.
  const bool press = !mDraggingPoint && !mMovingSelection && !mDraggingHandle;
  const int length = envelope->mLength.Value();

  TEnvelopePoint p;
  bool hit = false;
  if (press) {
    p = StartGestureAt(x, y, drawMode, moved, hit);
  } else if (mDraggingHandle) {
    p = mCurrentPoint;
    // The bend follows the mouse on screen, so its sign depends on whether the segment rises
    // towards the next point. On a rising segment, 64 pixels up change the curve by -64/512 =
    // -0.125; with Control it is -64/4096, an eighth of that.
    const int next = envelope->LowerBound(p.mTime + 1);
    const bool rising = next < envelope->PointCount() && envelope->PointAt(next).mValue >= p.mValue;
    const int dy = mLastMousePosition.mY - y;
    p.mCurve = std::clamp(p.mCurve + float(dy * (rising ? -1 : 1)) / (control ? 4096.0f : 512.0f), -1.0f, 1.0f);
    // Here moved asks KeepPointerOnPoint to put the pointer back on the segment. Small steps under
    // 5 pixels leave it alone unless Control is held.
    moved = control || std::abs(dy) >= 5;
  } else {
    // The curve is carried over from the current point because the mouse supplies only time and
    // value.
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

// Moves or creates the single point p in the scratch envelope: settle its time, remove it from its
// old place, settle its value, then add it. Returns false, with the scratch envelope untouched,
// for a press on an empty spot when points are created by double click.
bool TEnvelopeGraphView::EditPoint(TEnvelopePoint& p, int y, bool press, bool hit, bool drawMode, bool erase,
                                   bool control, bool& moved) {
  TEnvelope& scratch = *mScratchEnvelope;
  int step = scratch.TimeQuantum();
  AdjustPoint(*mEnvelope, p, step);
  // The owner may report a step of 0, while the code below counts in whole steps.
  step = std::max(step, 1);
  if (press && !hit && !drawMode && !UsesSingleClickCreation()) {
    return false;
  }
  mDraggingPoint = true;
  const int old = mCurrentPoint.mTime;
  // Control locks the time, so a fine drag changes only the value. If the mouse went sideways,
  // moved has the pointer brought back.
  if (!drawMode && control) {
    moved = moved || p.mTime != old;
    p.mTime = old;
  }
  if (!erase && old >= 0) {
    // A point may not pass its neighbours: the one nearest to where it was stops it.
    if (p.mTime < old) {
      // With the point at 100, a left neighbour at 48, a step of 24 and the mouse at 40, the point
      // stops at CeilToStep(49, 24) = 72. To the right, a neighbour at 150 and the mouse at 160
      // give FloorToStep(149, 24) = 144.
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
  // Takes the point away from its old time together with what it passed over. The old + 1 makes
  // the range include the old time itself. A negative old time means there is no current point to
  // remove.
  if (old >= 0) {
    if (p.mTime <= old) {
      scratch.DeletePoints(p.mTime, old + 1);
    } else {
      scratch.DeletePoints(old, p.mTime);
    }
  }
  // Mouse events can be far apart in time, so the stretch since the last one is filled in.
  // mCurrentPoint still holds the previous position because Commit updates it later.
  if (drawMode && old >= 0) {
    WriteDrawRun(mCurrentPoint, p);
  }

  const double axis = ValueAxisLength();
  const bool bipolar = scratch.mPolarity.EnumValue() == TEnvelope::kBipolar;
  const float quantum = scratch.ValueQuantum();
  // Without a value quantum the value follows the mouse and snaps within a radius given in pixels:
  // on an axis of 200 pixels that is 1/200, or 4/200 = 0.02 with the line tool.
  if (quantum == 0.0f) {
    double radius = (mLineTool ? 4.0 : 1.0) / axis;
    if (control) {
      // Fine mode adds 1/1024 per pixel to the last value instead of reading the mouse position.
      // The pointer outruns the point, so moved is set to bring it back.
      p.mValue = float((mLastMousePosition.mY - y) / 1024.0 + mCurrentPoint.mValue);
      radius = 1.0 / 512.0;
      moved = true;
    }
    p.mValue = Clamp01(SnapValue(p.mValue, radius, bipolar));
  } else if (quantum * 0.5 < 1.0 / axis) {
    // Quanta finer than two pixels move relatively, or most of them could not be reached.
    const int d = mLastMousePosition.mY - y;
    // Each pixel is worth half a quantum, so 10 pixels up raise the value by 5 quanta, counted
    // from the value of the last event. A quantum of two pixels or more skips this branch and
    // keeps the value under the mouse.
    p.mValue = float(d * quantum * 0.5 + mCurrentPoint.mValue);
    if (bipolar && std::fabs(p.mValue - 0.5) <= 2.0 * quantum) {
      p.mValue = 0.5f;
    }
    p.mValue = Clamp01(p.mValue);
    moved = std::abs(d) > 4;
  }
  // Keeps a full step free before the end: with a length of 96 and a step of 24, the last possible
  // time is 72.
  if (step > 1) {
    p.mTime = std::clamp(p.mTime, 0, std::max(0, scratch.mLength.Value() - step));
  }
  scratch.AddPoint(p.mTime, p.mValue, p.mCurve);
  return true;
}

// Pulls a value within radius onto a landmark: the centre 0.5 for a bipolar envelope, otherwise
// the position that a volume converter gives for the text "0". With another converter, none, or a
// failed conversion, the value is returned unchanged.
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

// Draws a straight line of points between two positions in either direction, with one candidate
// per time unit. From 0.2 at time 100 to 0.6 at 104, time 101 gets 0.3.
void TEnvelopeGraphView::WriteDrawRun(const TEnvelopePoint& from, const TEnvelopePoint& to) {
  const TEnvelopePoint& early = from.mTime <= to.mTime ? from : to;
  const TEnvelopePoint& late = from.mTime <= to.mTime ? to : from;
  const TEnvelopeViewHost* view = EnvelopeView();
  std::deque<TEnvelopePoint> taken;
  const int span = late.mTime - early.mTime;
  for (int time = early.mTime; time <= late.mTime; ++time) {
    // Both ends can share one time, which would otherwise divide by zero.
    const double share = span == 0 ? 0.0 : double(time - early.mTime) / span;
    TEnvelopePoint point{time, Clamp01(float(early.mValue + (late.mValue - early.mValue) * share)), 0.0f};
    int step = mScratchEnvelope->TimeQuantum();
    AdjustPoint(*mEnvelope, point, step);
    point.mTime = Round(view ? view->SnapTime(point.mTime) : point.mTime);
    // Snapping can send several candidates to one time or even backwards. Keeping the times
    // strictly rising leaves one point per time, with the last value: if 10, 11 and 12 all snap to
    // 12, the value computed for 12 stays.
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

// Shifts the selected block by the distance between p and the start of the drag. The scratch
// envelope still holds the block where the last event put it, so that copy is removed before the
// new one is written.
void TEnvelopeGraphView::MoveSelection(TEnvelopePoint& p, int y, bool erase, bool control, bool& moved) {
  TEnvelope& scratch = *mScratchEnvelope;
  int step = scratch.TimeQuantum();
  AdjustPoint(*mEnvelope, p, step);
  step = std::max(step, 1);
  // Control allows only fine value changes: the time offset becomes 0, which puts the block back
  // at its original times.
  if (control) {
    p.mValue = float((mLastMousePosition.mY - y) / 1024.0 + mCurrentPoint.mValue);
    p.mTime = mDragStartPoint.mTime;
    p.mCurve = mDragStartPoint.mCurve;
    moved = true;
  }
  // The calls to front() and back() below need at least one point.
  if (mMovedPoints.empty()) {
    return;
  }
  const float dv = p.mValue - mDragStartPoint.mValue;
  int dt = p.mTime - mDragStartPoint.mTime;
  // On the first move the block still lies at its original place.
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
      // Walks left from the block through free times until just after a neighbour. Say the block
      // starts at 100, was grabbed at 120, has a neighbour at 60 and a step of 24: free is 61 and
      // dt = -50 is cut to -39. CeilToStep(81, 24) = 96 then makes it -24, so the grabbed point
      // lands on the grid. Reaching 0 means there is no neighbour, hence no limit.
      int free = nowFirst;
      while (free - 1 >= 0 && !scratch.HasPointAt(free - 1)) {
        --free;
      }
      if (free > 0 && dt < free - mMovedPoints.front().mTime) {
        dt = free - mMovedPoints.front().mTime;
        dt = CeilToStep(mDragStartPoint.mTime + dt, step) - mDragStartPoint.mTime;
      }
    } else {
      // The same walk to the right, rounding down so that the block stays short of the neighbour.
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
  // Clears the block's last position. With erase set, the block may have been lying across other
  // points, and those go with it.
  scratch.Clear(nowFirst, nowLast);
  // Starting again from the original points keeps clamping reversible. A point at 0.9 moved up by
  // 0.3 is held at 1.0, yet returns to 0.9 when the mouse comes back.
  mMovedPointsNow = mMovedPoints;
  for (TEnvelopePoint& point : mMovedPointsNow) {
    point.mTime = std::clamp(point.mTime + dt, 0, std::max(length - 1, 0));
    point.mValue = Clamp01(point.mValue + dv);
    scratch.AddPoint(point.mTime, point.mValue, point.mCurve);
  }
  // The selection travels with the block, cut off at the envelope's ends.
  scratch.Selection()->SetRange(std::max(0, mMovedRange.first + dt), std::min(length - 1, mMovedRange.second + dt));
  // Reports the offset really used, so that Commit finds the grabbed point by its time.
  p.mTime = mDragStartPoint.mTime + dt;
}

// Writes the scratch envelope back and records the position that the next drag event measures
// from. The order matters at the end: KeepPointerOnPoint may replace mLastMousePosition, so it has
// to run after the assignment here.
void TEnvelopeGraphView::Commit(const TEnvelopePoint& p, int x, int y, bool press, bool drawMode, bool moved) {
  TEnvelope& envelope = *mEnvelope;
  mSelfUpdate = true;
  envelope.Assign(*mScratchEnvelope);
  // Editing a single point drops the selection, while moving a block or bending a segment keeps
  // it.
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
  // Freehand drawing must not have its pointer pulled around.
  if (!drawMode) {
    KeepPointerOnPoint(p, x, y, moved);
  }
  ShowHint();
}

// Puts the mouse pointer back on the dragged point or handle when the two have drifted apart, or
// when the pointer has left the view.
void TEnvelopeGraphView::KeepPointerOnPoint(const TEnvelopePoint& p, int x, int y, bool moved) {
  if (!Window()) {
    return;
  }
  TGraphPort* port = TGraphPort::Instance();
  // The tolerance around the view grows with the interface scale: 2 pixels at 1.0 or 1.5, and 3 at
  // 2.0.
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
  // The jump must not count as mouse travel, or the next relative move would add it to the value.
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

// Turns a mouse x into a time for range selection. The caller must have checked that there is an
// envelope.
int TEnvelopeGraphView::SelectionTimeAt(int x) const {
  const TEnvelope& envelope = *mEnvelope;
  // The inner max keeps the bounds ordered for std::clamp if the last drawn time lies before the
  // first.
  int time = std::clamp(TimeAt(x), FirstDrawnTime(), std::max(LastDrawnTime(), FirstDrawnTime()));
  time = std::clamp(time, 0, std::max(envelope.mLength.Value() - 1, 0));
  if (!mControlHeld) {
    // The owner snaps the position; the step it reports is not needed here.
    TEnvelopePoint point{time, 0.0f, 0.0f};
    int step = envelope.TimeQuantum();
    AdjustPoint(*mEnvelope, point, step);
    // The owner may have moved the time out of the envelope, so it is limited once more.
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
  // The fixed end of the range; ExtendRangeSelection moves the other one and does nothing while
  // the anchor is negative.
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
  // The mouse may be left of the anchor, so the second time can be the smaller one.
  selection.SetRange(selection.mAnchorPos, SelectionTimeAt(x));
}

// ---- cursor, hover and modifiers

void TEnvelopeGraphView::UpdateCursor(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Decides the shape by priority: a running drag first, then the active tool, then range
  // selection, and what lies under the mouse last. Control suspends the draw tool but not the line
  // tool.
  const bool toolAllowsDrag = (!mDrawTool || mControlHeld) && !mLineTool;
  const bool pointUnderMouse = IsPointAt(x, y);
  int shape = kCursorDefault;
  if (toolAllowsDrag && mDraggingPoint) {
    // The pointer is hidden when it no longer sits on the point, as in fine moves with Control,
    // where it travels further than the point does.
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
      // A point that is also under the mouse wins over the handle, since a press would grab the
      // point.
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
  // Marker views lie over the graph and take the mouse there, so no point may look hovered beneath
  // them.
  if (MarkerViewAt(x, y)) {
    if (AssignIfChanged(mHoveredPoint, -1)) {
      Invalidate();
    }
    return;
  }
  const auto [point, hit] = FindPointNear(x, y);
  const int index = hit ? envelope->IndexOfPoint(point.mTime) : -1;
  // Repaints only on a change. Points go before handles: a new hovered point clears the handle,
  // and a handle is looked up only when no point is hit and that was already so at the last call.
  if (AssignIfChanged(mHoveredPoint, index)) {
    mHoveredHandle = -1;
    Invalidate();
  } else if (!hit) {
    const auto [handle, onHandle] = FindHandleNear(x, y);
    const int handleIndex = onHandle ? envelope->IndexOfPoint(handle.mTime) : -1;
    if (AssignIfChanged(mHoveredHandle, handleIndex)) {
      Invalidate();
    }
  }
}

void TEnvelopeGraphView::SetControlHeld(bool held) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without an envelope the key counts as not held.
  held = held && mEnvelope;
  if (!AssignIfChanged(mControlHeld, held)) {
    return;
  }
  if (!held && mDraggingPoint && mCurrentPoint.mTime >= 0) {
    // Fine moves leave the pointer behind the point; it rejoins the point.
    SetMouseWindowPosition(PointToPixel(mCurrentPoint));
  }
  UpdateCursor(mLastMousePosition.mX, mLastMousePosition.mY);
  Invalidate();
}

// Brings the held modifier flags in line with an event. Presses, drags and key changes call it
// too, because CreatePointAt, SelectionTimeAt and UpdateCursor read the flags instead of the
// event's modifiers.
void TEnvelopeGraphView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetControlHeld((modifiers & kControlFlag) != 0);
  const bool shift = (modifiers & kShiftFlag) != 0 && mEnvelope;
  if (AssignIfChanged(mShiftHeld, shift)) {
    UpdateCursor(x, y);
    Invalidate();
  }
}

void TEnvelopeGraphView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoveredPoint(x, y);
  // OnStateChanged ignores keys while the mouse is outside, so a flag left set here could outlive
  // the key. The next enter reads the keys again.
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
  // Translates the state bits into modifier bits: Shift goes from 0x01 to 0x04 and Control from
  // 0x02 to 0x01.
  OnMouseEnter(mLastMousePosition.mX, mLastMousePosition.mY,
               ((state & kControlState) ? kControlFlag : 0) | ((state & kShiftState) ? kShiftFlag : 0));
}

// ---- mouse slots

bool TEnvelopeGraphView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // No capture without a time axis to edit on, or over a marker view.
  return mEnabled && TimeAxisLength() > 0 && !MarkerViewAt(x, y);
}

void TEnvelopeGraphView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoveredPoint(x, y);
  // Gives the first relative move of the drag its starting position.
  mLastMousePosition = {x, y};
  UpdateCursor(x, y);
}

void TEnvelopeGraphView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The drag flags have to end with the capture, since EditAtMouse takes a set flag as a gesture
  // still in progress.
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
  // The line tool gets the press first, even without a mouse capture.
  if (TEnvelopeViewHost* view = EnvelopeView(); view && view->HandleLineToolPress(*this, x, y, modifiers)) {
    return true;
  }
  if (!HasMouseCapture() || (modifiers & kRepeatFlag)) {
    return false;
  }
  mLineToolArmed = false;
  // Must come before CreatePointAt, which decides about snapping by mControlHeld.
  OnMouseEnter(x, y, modifiers);
  if (modifiers & kShiftFlag) {
    BeginRangeSelection(x, y);
    return true;
  }
  const bool drawMode = mDrawTool && !(modifiers & kControlFlag);
  if (IsPointAt(x, y) || (mEnvelope && FindHandleNear(x, y).second)) {
    EditAtMouse(x, y, modifiers);
  } else if (drawMode || UsesSingleClickCreation()) {
    // The new point is already being dragged when EditAtMouse runs. If the owner gave no envelope,
    // both calls do nothing.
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
    // Lets the next double click count as another press of the line tool, see OnLeftDoubleClick.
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
  // Two quick clicks with the line tool arrive as a double click. Handling it as a press keeps the
  // line going instead of creating or deleting a point.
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
  // Modifier keys can change during a drag, so they are taken over before the cases below.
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
    // Pressing Shift in a drag that has no gesture yet starts a range at the current position.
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
