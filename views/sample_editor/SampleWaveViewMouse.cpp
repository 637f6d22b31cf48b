// TSampleWaveView: the mouse. Selecting with press, drag and edge auto-scroll, extending a
// selection, the draw tool, the slice tool hand-off, double clicks, the context menu, the wheel
// and the cursor shapes.

#include "views/sample_editor/SampleWaveView.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleMarkerViews.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The wave area's inset from both edges; the wheel reaches this much further to the sides;
// a press moved no more than this is still a click.
constexpr int kWaveMouseMargin = 6;
constexpr int kWaveMouseWheelReach = 10;
// Also the limit for a right click: up to this many pixels in both directions open the context
// menu.
constexpr int kWaveMouseClickJitter = 2;
// At zoom factor 1 the top of a row stands for 32767, and going down one full row takes away
// 65536. DrawAt clamps the result to the 16-bit range.
constexpr float kWaveMouseFullScale = 32767.0f;
constexpr float kWaveMouseFullRange = 65536.0f;

bool WaveMouseHas(int modifiers, int flag) { return (modifiers & flag) != 0; }

}  // namespace

// ---- state ------------------------------------------------------------------------------------------

bool TSampleWaveView::IsDrawToolOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  return prefs && prefs->mDrawToolEnabled.Value();
}

bool TSampleWaveView::IsSliceToolOn() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a callback installed the slice tool counts as off.
  return mSliceToolEnabled && mSliceToolEnabled();
}

bool TSampleWaveView::IsInside(int x, int y) const { return AbsoluteRect().ContainsPoint({x, y}); }

bool TSampleWaveView::HasMovedFromPress(int x) const {
  // Only sideways movement counts, so moving straight up or down never turns a click into a range.
  return std::abs(x - CapturePoint().mX) > kWaveMouseClickJitter;
}

// The frame under a window x: the display's ends from the wave area's edges on, else the rounded
// frame; with clampFirst the pointer is first kept inside the area and the ends are not snapped.
int TSampleWaveView::EdgeFrame(int x, bool clampFirst) const {
  const int left = AbsolutePosition().mX;
  const int start = mSample->mDisplayStart.Value();
  const int end = start + mSample->mDisplayLength.Value();
  if (clampFirst) {
    // The inner max keeps the upper bound from falling below the lower one in a view narrower than
    // two margins, where std::clamp would be undefined.
    const int xc = std::clamp(x, left + kWaveMouseMargin, std::max(left + kWaveMouseMargin, left + Width() - kWaveMouseMargin));
    // With the view at x 100 and 1012 wide, the area runs from 106 to 1106. A pointer at 50 is
    // pulled to 106 and gives the display start itself, one at 2000 gives the display end. The
    // left edge is tested first, so a view with no wave area yields the start.
    if (xc == left + kWaveMouseMargin) {
      return start;
    }
    if (xc == left + Width() - kWaveMouseMargin) {
      return end;
    }
    return SnapFrame(XToFrame(xc - left));
  }
  if (x <= left + kWaveMouseMargin) {
    return SnapFrame(start);
  }
  if (x >= left + Width() - kWaveMouseMargin) {
    return SnapFrame(end);
  }
  return SnapFrame(XToFrame(x - left));
}

// A stroke is one undo step: the view opens the song's maneuver at its first segment and keeps
// it to its end. A maneuver that a mouse event opened around the press is taken over (what it
// recorded before stays a step of its own), so that the event's end does not close the stroke.
void TSampleWaveView::BeginStrokeStep() {
  if (TKorvaneSong* song = mSong.Get()) {
    song->BeginManeuver(this);
    // The flag is set only if the song names this view as owner of an open maneuver. If the song
    // is gone or the maneuver belongs to someone else, the stroke still draws, but EndStrokeStep
    // will not close anything.
    mOwnsStrokeStep = song->IsManeuverOpen() && song->ManeuverOwnerToken() == this;
  }
}

void TSampleWaveView::EndStrokeStep() {
  if (!mOwnsStrokeStep) {
    return;
  }
  // Cleared before the song is looked at, so a second call does nothing. The owner is checked
  // again because the maneuver may have been closed or taken over during the stroke.
  mOwnsStrokeStep = false;
  TKorvaneSong* song = mSong.Get();
  if (song && song->IsManeuverOpen() && song->ManeuverOwnerToken() == this) {
    song->EndManeuver();
  }
}

// Returns to the idle state in which the next press starts afresh. It runs from OnCaptureReleased,
// not from the button-up handlers, so those still see the gesture's flags.
void TSampleWaveView::EndGesture() {
  mSelecting = false;
  mSwallowPress = false;
  mDrawing = false;
  mDrawChannel = -1;
  EndStrokeStep();
}

// ---- gestures --------------------------------------------------------------------------------------

bool TSampleWaveView::DragSelectionTo(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    return false;
  }
  const int frame = EdgeFrame(x, true);
  const bool inside = IsInside(x, y);
  // A selection can only begin inside the view, but once begun it follows the pointer outside,
  // which the scrolling at the edges depends on.
  if (!inside && !mSelecting) {
    return false;
  }
  const int channel = ChannelAtY(y - AbsolutePosition().mY);
  if (mSelecting) {
    if (HasMovedFromPress(x)) {
      // The press frame is the fixed end and the pointer may lie on either side of it: a press at
      // 500 dragged to 300 selects 300 to 500. Until the pointer has moved more than the click
      // tolerance, the selection stays a bare cursor.
      mSample->SetSelectionRange(std::min(mPressFrame, frame), std::max(mPressFrame, frame));
      mSample->SetSelectedChannel(channel);
      mCursorFrame = frame;
    }
  } else {
    // The first call of a gesture sets the anchor and collapses the old selection to a cursor
    // there.
    mPressFrame = frame;
    mSample->SetSelectionRange(frame, frame);
    mSample->SetSelectedChannel(channel);
    mCursorFrame = frame;
  }
  if (inside) {
    mSelecting = true;
  }
  return true;
}

bool TSampleWaveView::ExtendSelectionTo(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || !HasSelectionOrCursor()) {
    return false;
  }
  const int frame = EdgeFrame(x, false);
  const int channel = ChannelAtY(y - AbsolutePosition().mY);
  const int start = mSample->mSelectionRangeStart.Value();
  const int end = mSample->mSelectionRangeEnd.Value();
  // Decides which end lies nearer. For a selection from 100 to 200 this is 151, so frame 150 moves
  // the start and 151 moves the end. For a cursor at 100 it is 101, so a pointer to the right
  // moves the end.
  const int middle = end - (end - start + 1) / 2 + 1;
  // The end to move is chosen once, at the start of the gesture, so it does not flip while the
  // pointer crosses the middle.
  if (!mSelecting) {
    mSelecting = true;
    mMovingStart = frame < middle;
  }
  int newStart = mMovingStart ? frame : start;
  int newEnd = mMovingStart ? end : frame;
  // The moving end has passed the fixed one. With 100 to 200, the start moving and the pointer at
  // 250, the range becomes 200 to 250, and since 250 is not below 151 the end is the one that
  // moves from then on.
  if (newEnd < newStart) {
    std::swap(newStart, newEnd);
    mMovingStart = frame < middle;
  }
  mSample->SetSelectionRange(newStart, newEnd);
  mSample->SetSelectedChannel(channel);
  mCursorFrame = frame;
  return true;
}

// Each call draws one segment from the previous point to the current one. The first call of a
// stroke has no previous point, so it draws a single frame.
bool TSampleWaveView::DrawAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || mSample->IsAlias()) {
    return false;
  }
  const TPointT<int> origin = AbsolutePosition();
  const int width = Width();
  const int start = mSample->mDisplayStart.Value();
  const int length = mSample->mDisplayLength.Value();
  const int xc = std::clamp(x, origin.mX + kWaveMouseMargin, std::max(origin.mX + kWaveMouseMargin, origin.mX + width - kWaveMouseMargin));
  int frame;
  if (xc == origin.mX + kWaveMouseMargin) {
    frame = start;
  } else if (xc == origin.mX + width - kWaveMouseMargin) {
    frame = start + length;
  } else {
    // With 48000 frames on a wave area 1000 pixels wide, a pointer 250 pixels in gives an offset
    // of 12000. No snapping is applied, unlike in the selection gestures.
    frame = start + int(float(length) / float(width - 2 * kWaveMouseMargin) * float(xc - origin.mX - kWaveMouseMargin));
  }
  // The display end is one past the last frame when the whole sample is shown, and this brings it
  // back to a frame that exists.
  frame = std::clamp(frame, 0, FrameCount() - 1);
  if (!IsInside(x, y) && !mDrawing) {
    return false;
  }
  const int channels = std::max(1, mSample->ChannelCount());
  // For a stereo view 200 high the pitch is 98 and the row height 97, the same row height that
  // DrawWaveform uses.
  const int pitch = Height() / channels - channels;
  const int rowHeight = std::max(1, pitch - 1);
  if (!mDrawing) {
    // The channel is fixed by the first point. A stroke that strays over the divider keeps writing
    // to the channel it began in, with the value clamped at the row's limit.
    mDrawChannel = std::clamp((y - origin.mY) / rowHeight, 0, channels - 1);
  }
  const float zoom = mSample->mVZoomFactor.Value();
  const float value = std::clamp(zoom * kWaveMouseFullScale - float(y - mDrawChannel * pitch - origin.mY) / float(rowHeight) *
                                                                  (zoom * kWaveMouseFullRange),
                                 -32768.0f, 32767.0f);
  int first = frame;
  int last = frame;
  float firstValue = value;
  float lastValue = value;
  if (!mDrawing) {
    mFirstDrawValue = value;
    mDrawing = true;
    // The undo step must be open before mDrawSegment runs below, so that the first segment belongs
    // to it as well.
    BeginStrokeStep();
  } else {
    // Joining the previous point to the new one leaves no gaps when the pointer moves fast. Going
    // from frame 500 at value 1000 to frame 300 at -2000 passes 300 to 500 with -2000 to 1000, so
    // first is never above last.
    first = mLastDrawFrame;
    firstValue = mLastDrawValue;
    if (first > last) {
      std::swap(first, last);
      std::swap(firstValue, lastValue);
    }
  }
  // The pointer's own frame and value are kept, not the swapped ones, so that the next segment
  // starts where this one ended in time.
  mLastDrawValue = value;
  mLastDrawFrame = frame;
  if (mDrawSegment) {
    // The local copy stays valid even if the call replaces mDrawSegment.
    const auto draw = mDrawSegment;
    draw(mDrawChannel, first, last, firstValue, lastValue);
  }
  return true;
}

bool TSampleWaveView::IsOverSelectionEdge() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> mouse = LastMousePosition();
  if (!IsInside(mouse.mX, mouse.mY) || !HasProperSelection()) {
    return false;
  }
  const TRectT<int> rect = AbsoluteRect();
  int top = rect.mY;
  int bottom = rect.mY + rect.mHeight;
  // In a stereo sample with one channel selected, the edges can be grabbed only in that channel's
  // half.
  if (mSample->ChannelCount() == 2) {
    if (mSample->mSelectedChannel.Value() == 0) {
      bottom -= rect.mHeight / 2;
    } else if (mSample->mSelectedChannel.Value() == 1) {
      top += rect.mHeight / 2;
    }
  }
  if (mouse.mY < top || mouse.mY >= bottom) {
    return false;
  }
  const int a = FrameToX(mSample->mSelectionRangeStart.Value());
  const int b = FrameToX(mSample->mSelectionRangeEnd.Value());
  // The grab zone shrinks with the selection's width: 2 pixels at a width of 10, 4 at 15 and 6 at
  // 30. This leaves room between the two zones, where a press starts a new selection.
  const int tolerance = b - a < 13 ? 2 : b - a < 19 ? 4 : 6;
  const int x = mouse.mX - rect.mX;
  return std::abs(x - a) <= tolerance || std::abs(x - b) <= tolerance;
}

// The shape is more than a hint: OnLeftButtonDown and OnMouseDrag read Cursor() and extend the
// selection if it is the resize shape. A change to the order of cases here also changes what a
// press does. Shift suspends both tools.
void TSampleWaveView::UpdateCursor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int shape = kCursorDefault;
  if (!mSample || mSample->IsAlias()) {
    shape = kCursorDefault;
  } else if (IsDrawToolOn() && !mShiftHeld) {
    shape = kCursorPencil;
  } else if (IsSliceToolOn() && !mShiftHeld) {
    shape = kCursorPlaceMarker;
  } else if (IsOverSelectionEdge()) {
    shape = kCursorResizeEdge;
  }
  if (shape != Cursor()) {
    SetCursor(shape);
  }
}

// ---- event handlers -----------------------------------------------------------------------------------

bool TSampleWaveView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Visible markers lie over the wave and get the press first. The view claims the mouse only if
  // none of them wants it.
  if (mLoopStartMarker->IsVisible() && mLoopStartMarker->WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  if (mLoopEndMarker->IsVisible() && mLoopEndMarker->WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  for (int index = 0; index < mSliceMarkerViews->ViewCount(); ++index) {
    TSampleSliceMarkerView* marker = mSliceMarkerViews->ViewAt(index);
    if (marker && marker->IsVisible() && marker->WantsMouseCapture(x, y, modifiers)) {
      return false;
    }
  }
  return true;
}

bool TSampleWaveView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasMouseCapture()) {
    return false;
  }
  mSliceMarkerViews->DeselectAll();
  // Shift or a held middle button bypasses the tools, so a selection can be made while the draw or
  // slice tool is on.
  const bool plain = !WaveMouseHas(modifiers, kMouseShift) && !WaveMouseHas(modifiers, kMouseMiddleHeld);
  if (HasSampleData() && !mSample->IsAlias() && plain) {
    if (IsDrawToolOn()) {
      return DrawAt(x, y);
    }
    if (IsSliceToolOn()) {
      mSliceMarkerViews->AddMarkerAt(x);
      return true;
    }
  }
  // A double click or the context menu has already used this press; the flag holds until the
  // capture is released.
  if (mSwallowPress || !HasSampleData()) {
    return false;
  }
  // With a tool switched on, Shift does not extend here but falls through to DragSelectionTo and
  // starts a new selection.
  if (!IsDrawToolOn() && !IsSliceToolOn() && (WaveMouseHas(modifiers, kMouseShift) || Cursor() == kCursorResizeEdge)) {
    return ExtendSelectionTo(x, y);
  }
  return DragSelectionTo(x, y);
}

bool TSampleWaveView::OnRightButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Nothing happens on the press itself, since a drag and a click mean different things:
  // OnMouseDrag extends the selection, and OnRightButtonUp opens the menu.
  return false;
}

bool TSampleWaveView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool plain = !WaveMouseHas(modifiers, kMouseShift) && !WaveMouseHas(modifiers, kMouseMiddleHeld);
  if (HasSampleData() && !mSample->IsAlias() && plain && !WaveMouseHas(modifiers, kMouseRightHeld)) {
    if (IsDrawToolOn()) {
      return DrawAt(x, y);
    }
    if (IsSliceToolOn()) {
      // The marker was placed on the press, and the drag is consumed so that it does not start a
      // selection.
      return true;
    }
  }
  if (mSwallowPress || !HasSampleData()) {
    return false;
  }
  const bool extend = (!IsDrawToolOn() && (WaveMouseHas(modifiers, kMouseShift) || WaveMouseHas(modifiers, kMouseMiddleHeld))) ||
                      WaveMouseHas(modifiers, kMouseRightHeld) || Cursor() == kCursorResizeEdge;
  return extend ? ExtendSelectionTo(x, y) : DragSelectionTo(x, y);
}

bool TSampleWaveView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData()) {
    // With the draw tool on an empty view, a click asks for a new sample through the callback.
    if (!IsDrawToolOn() || !mCreateSampleRequest) {
      return false;
    }
    const auto request = mCreateSampleRequest;
    request();
    return true;
  }
  // This handler also receives the auto-repeat events of a held button, and only those go on to
  // the edge scrolling below. A real release ends here, and its flags are reset in
  // OnCaptureReleased.
  if (!WaveMouseHas(modifiers, kMouseAutoRepeat) || (!mSelecting && !mDrawing)) {
    return true;
  }
  const int left = AbsolutePosition().mX;
  const bool widen = WaveMouseHas(modifiers, kMouseShift) || !mDrawing;
  const int steps = WaveMouseHas(modifiers, kMouseControl) ? 4 : 1;
  const bool atLeft = x - left <= kWaveMouseMargin;
  const bool atRight = x - left >= Width() - kWaveMouseMargin;
  if (!atLeft && !atRight) {
    return true;
  }
  if (atLeft) {
    ScrollBy(-steps, widen);
    if (mSelecting) {
      // The selection is first pulled to the new edge of the display, and the gesture call below
      // then works from the scrolled position.
      mSample->SetSelectionStart(mSample->mDisplayStart.Value());
    }
  } else {
    ScrollBy(steps, widen);
    if (mSelecting) {
      mSample->SetSelectionEnd(mSample->mDisplayStart.Value() + mSample->mDisplayLength.Value());
    }
  }
  // The display has moved, so peaks and markers are brought up to date before the gesture
  // continues.
  RefreshAll();
  if (mSelecting) {
    const bool extend = (!IsDrawToolOn() && WaveMouseHas(modifiers, kMouseShift)) ||
                        WaveMouseHas(modifiers, kMouseRightHeld) || Cursor() == kCursorResizeEdge;
    if (extend) {
      if (HasMovedFromPress(x) || WaveMouseHas(modifiers, kMouseShift)) {
        ExtendSelectionTo(x, y);
      }
    } else {
      DragSelectionTo(x, y);
    }
  } else if (mDrawing) {
    // The pointer now stands over a different frame, so the stroke is carried on from its last
    // point to the new edge.
    DrawAt(x, y);
  }
  return true;
}

bool TSampleWaveView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeats and releases during a selection share the left button's path, so that the right button
  // scrolls at the edges as well and ends a selection without opening the menu.
  if (WaveMouseHas(modifiers, kMouseAutoRepeat) || mSelecting) {
    return OnLeftButtonUp(x, y, modifiers);
  }
  const TPointT<int> press = CapturePoint();
  if (std::abs(x - press.mX) <= kWaveMouseClickJitter && std::abs(y - press.mY) <= kWaveMouseClickJitter) {
    // Set before the menu request, so that drags arriving until the capture is released do not
    // touch the selection.
    mSwallowPress = true;
    if (mContextMenuRequest) {
      const auto request = mContextMenuRequest;
      request({x, y});
    }
    return true;
  }
  return OnLeftButtonUp(x, y, modifiers);
}

bool TSampleWaveView::OnMiddleButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The preview comes after the shared handling and is skipped if that reports failure, as on an
  // empty view without the draw tool.
  if (!OnLeftButtonUp(x, y, modifiers)) {
    return false;
  }
  PreviewSelection();
  return true;
}

bool TSampleWaveView::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasMouseCapture()) {
    return false;
  }
  const TPointT<int> origin = AbsolutePosition();
  const int channel = ChannelAtY(y - origin.mY);
  // Control is tested before the tools, so it selects a region whichever tool is on.
  if (WaveMouseHas(modifiers, kMouseControl)) {
    SelectRegionAt(x - origin.mX, channel);
    return true;
  }
  if ((!IsDrawToolOn() && !IsSliceToolOn()) || WaveMouseHas(modifiers, kMouseShift)) {
    SelectVisibleRange(channel);
    // Without this, the next drag event of the same press would enter DragSelectionTo as a new
    // gesture and collapse the selection to a cursor.
    mSwallowPress = true;
    return true;
  }
  return false;
}

namespace {

// Inside the view, widened by the wheel's reach to both sides.
bool WaveMouseWheelReaches(const TRectT<int>& rect, int x, int y) {
  // For a view at x 100 and 1000 wide, x from 90 to 1109 is accepted. The reach is not extended
  // upward or downward.
  return x >= rect.mX - kWaveMouseWheelReach && x < rect.mX + rect.mWidth + kWaveMouseWheelReach && y >= rect.mY &&
         y < rect.mY + rect.mHeight;
}

}  // namespace

bool TSampleWaveView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || !WaveMouseWheelReaches(AbsoluteRect(), x, y)) {
    return false;
  }
  if (WaveMouseHas(modifiers, kMouseAlt)) {
    ScrollBy(-4, false);
  } else {
    // Zooming takes the pointer's x relative to the view, hence the subtraction.
    ZoomInAt(x - AbsolutePosition().mX);
  }
  return true;
}

bool TSampleWaveView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || !WaveMouseWheelReaches(AbsoluteRect(), x, y)) {
    return false;
  }
  if (WaveMouseHas(modifiers, kMouseAlt)) {
    ScrollBy(4, false);
  } else {
    ZoomOutAt(x - AbsolutePosition().mX);
  }
  return true;
}

bool TSampleWaveView::OnWheelLeft(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || !WaveMouseWheelReaches(AbsoluteRect(), x, y)) {
    return false;
  }
  // Sideways wheel movement scrolls regardless of modifiers, by the same four steps as the
  // vertical wheel with Alt.
  ScrollBy(-4, false);
  return true;
}

bool TSampleWaveView::OnWheelRight(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasSampleData() || !WaveMouseWheelReaches(AbsoluteRect(), x, y)) {
    return false;
  }
  ScrollBy(4, false);
  return true;
}

bool TSampleWaveView::OnMouseMove(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The position must be stored first, because UpdateCursor finds the selection edges through
  // LastMousePosition().
  SetLastMousePosition({x, y});
  UpdateCursor();
  return false;
}

void TSampleWaveView::OnCaptureReleased(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The end of every gesture, whichever button began it: the flags are cleared and the stroke's
  // undo step is closed, then the cursor is chosen anew, since the selection may have changed
  // under a resting pointer.
  EndGesture();
  UpdateCursor();
}
