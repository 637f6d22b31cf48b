/*
 * Turns mouse input on a scroll bar's track into moves, pages and zooms of the bar, and draws the
 * thumb. Lengths and positions are computed afresh from the bar's current values on each call, so
 * no geometry is cached. A press decides in OnCaptureStarted whether it is a drag, OnMouseDrag
 * acts on that, and OnCaptureReleased ends it. OnLeftButtonUp relies on the same state and pages
 * only while the capture is held and the press missed the thumb. The plain and the zoomable thumb
 * share this course and differ in minimum length, cursor, drawing and what a drag changes.
 */
#include "gui/widgets/scrolling/ScrollBarButtons.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/scrolling/ScrollThumbBar.h"

#include <algorithm>
#include <cmath>

namespace {

// Cursor shapes: the arrow, and the zoom cursors over the handles of a zoomable thumb.
constexpr int kScrollThumbCursorDefault = 0;
constexpr int kScrollThumbCursorZoomHorizontal = 24;
constexpr int kScrollThumbCursorZoom = 25;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int ScrollThumbRound(double value) { return int(std::lround(value)); }

}  // namespace

// ---- TScrollBarButtonBase

TScrollBarButtonBase::TScrollBarButtonBase(TScrollThumbBar* bar) : mBar(bar), mBarView(bar ? bar->BarView() : nullptr) {}

TScrollBarButtonBase::~TScrollBarButtonBase() = default;

bool TScrollBarButtonBase::IsVerticalBar() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollThumbBar* bar = Bar();
  return bar && bar->IsVertical();
}

int TScrollBarButtonBase::AxisCoordinate(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsVerticalBar() ? y : x;
}

int TScrollBarButtonBase::TrackStart() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsVerticalBar() ? AbsolutePosition().mY : AbsolutePosition().mX;
}

int TScrollBarButtonBase::TrackLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsVerticalBar() ? Height() : Width();
}

int TScrollBarButtonBase::ThumbLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollThumbBar* bar = Bar();
  const int track = TrackLength();
  if (!bar) {
    return track;
  }
  const int total = bar->TotalSize();
  const int visible = bar->VisibleSize();
  // With total 1000, visible 250 and a track of 200 the thumb is 50 long. When both sizes are 0
  // the test fails, which keeps the zero total out of the division.
  if (visible < total) {
    return std::max(ScrollThumbRound(double(visible) / double(total) * double(track)), 0);
  }
  return std::max(track, 0);
}

int TScrollBarButtonBase::ShownThumbLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::max(ThumbLength(), MinimumThumbLength());
}

namespace {

// Serves both the exact and the shown thumb; only the length passed in differs. Total 1000,
// visible 250, position 375, track 200 and thumb 50 give 150 × 375 / 750 = 75 pixels from the
// track start.
int ScrollThumbStartFor(const TScrollThumbBar* bar, int trackStart, int trackLength, int thumbLength) {
  if (!bar) {
    return trackStart;
  }
  const int total = bar->TotalSize();
  const int visible = bar->VisibleSize();
  // Returning here also keeps the divisor below above zero.
  if (visible >= total) {
    return trackStart;
  }
  // A thumb raised to its minimum length can be longer than a short track. The room is then 0 and
  // the thumb stays at the track start; without the max, clamp would get an upper bound below its
  // lower one.
  const int room = std::max(trackLength - thumbLength, 0);
  const double offset = double(trackLength - thumbLength) * double(bar->ScrollPosition()) / (double(total) - double(visible));
  return trackStart + std::clamp(ScrollThumbRound(offset), 0, room);
}

}  // namespace

int TScrollBarButtonBase::ThumbStart() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollThumbStartFor(Bar(), TrackStart(), TrackLength(), ThumbLength());
}

int TScrollBarButtonBase::ShownThumbStart() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollThumbStartFor(Bar(), TrackStart(), TrackLength(), ShownThumbLength());
}

double TScrollBarButtonBase::ValuePerPixel() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollThumbBar* bar = Bar();
  const int track = TrackLength();
  // The fallback of 1 avoids dividing by an empty track. Otherwise total 1000 on a track of 200
  // makes each pixel worth 5.
  if (!bar || IsUnsized() || track <= 0) {
    return 1.0;
  }
  return double(bar->TotalSize()) / double(track);
}

bool TScrollBarButtonBase::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollThumbBar* bar = Bar();
  return bar && !bar->IsCollapsed() && IsEnabled();
}

void TScrollBarButtonBase::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int c = AxisCoordinate(x, y);
  const int shownStart = ShownThumbStart();
  if (c >= shownStart && c < shownStart + ShownThumbLength()) {
    mDragging = true;
    // The hit test uses the shown thumb but the offsets use the exact one, because DragThumbTo
    // converts pixels on the exact scale. With total 1000, visible 10, position 495 and a track of
    // 200 from 0, the exact thumb is 99 to 101 and a shown one of length 12 is 94 to 106. A press
    // at 95 stores a grab offset of -4, and 5 × (95 + 4) gives 495 again, so the thumb does not
    // jump. Offsets may thus be negative.
    const int start = ThumbStart();
    mGrabOffset = c - start;
    mDistanceToEnd = start + ThumbLength() - c;
  } else {
    mDragging = false;
  }
}

void TScrollBarButtonBase::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCursor(kScrollThumbCursorDefault);
  // A drag turns the hover on wherever the pointer is, so a release outside has to turn it off
  // here.
  if (!ContainsPoint(x, y)) {
    SetHovered(false);
  }
  mDragging = false;
}

bool TScrollBarButtonBase::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScrollThumbBar* bar = Bar();
  // The mDragging test keeps a drag of the thumb from also paging when the pointer ends beside it.
  if (!bar || bar->IsCollapsed() || !HasMouseCapture() || !ContainsPoint(x, y) || (modifiers & kMouseAutoRepeat) ||
      mDragging) {
    return false;
  }
  const int c = AxisCoordinate(x, y);
  const int shownStart = ShownThumbStart();
  const int shownEnd = shownStart + ShownThumbLength();
  const int trackStart = TrackStart();
  const int trackEnd = trackStart + TrackLength();
  // A visible size of 250 and a page factor of 0.8 page by 200.
  const int page = ScrollThumbRound(double(bar->VisibleSize()) * double(bar->PageFactor()));
  if (c > shownEnd && c < trackEnd) {
    bar->ScrollBy(page);
    return true;
  }
  if (c > trackStart && c < shownStart) {
    bar->ScrollBy(-page);
    return true;
  }
  return false;
}

void TScrollBarButtonBase::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoverCursor(x, y);
  const TGuiEventTarget* capture = MouseCaptureView();
  // While another view holds the mouse capture, its drag may cross this control without lighting
  // it up.
  if ((!capture || capture == this) && IsEnabled()) {
    SetHovered(true);
  }
}

void TScrollBarButtonBase::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCursor(kScrollThumbCursorDefault);
  SetHovered(false);
}

void TScrollBarButtonBase::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

// The value is not limited here: a pointer dragged before the track start yields a negative
// position, which goes to SetScrollPosition as it is.
void TScrollBarButtonBase::DragThumbTo(int c) {
  if (TScrollThumbBar* bar = Bar()) {
    bar->SetScrollPosition(ScrollThumbRound(ValuePerPixel() * double(c - mGrabOffset - TrackStart())));
  }
}

// ---- TScrollBarButton

TScrollBarButton::TScrollBarButton(TScrollThumbBar* bar) : TScrollBarButtonBase(bar) {}

bool TScrollBarButton::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A press beside the thumb leaves mDragging false, so moving on from there does not pull the
  // thumb along.
  if (!mDragging) {
    return false;
  }
  SetHovered(true);
  DragThumbTo(AxisCoordinate(x, y));
  return true;
}

void TScrollBarButton::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  if (IsVerticalBar()) {
    skin->DrawVerticalScrollHandle(port, {rect.mX, ShownThumbStart(), rect.mWidth, ShownThumbLength()}, mHovered);
  } else {
    skin->DrawHorizontalScrollHandle(port, {ShownThumbStart(), rect.mY, ShownThumbLength(), rect.mHeight}, mHovered);
  }
}

void TScrollBarButton::UpdateHoverCursor(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCursor(kScrollThumbCursorDefault);
}

// ---- TZoomableScrollBarButton

TZoomableScrollBarButton::TZoomableScrollBarButton(TScrollThumbBar* bar) : TScrollBarButtonBase(bar) {}

int TZoomableScrollBarButton::HandleLength() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A shown length of 240 gives handles of 20. At the minimum length of 40 they are 12 each, which
  // leaves 16 between them for the move drag.
  return std::max(12, ScrollThumbRound(double(ShownThumbLength()) / 12.0));
}

bool TZoomableScrollBarButton::IsOverStartHandle(int c) const {
  const int start = ShownThumbStart();
  return c >= start && c < start + HandleLength();
}

bool TZoomableScrollBarButton::IsOverEndHandle(int c) const {
  const int start = ShownThumbStart() + ShownThumbLength() - HandleLength();
  return c >= start && c < start + HandleLength();
}

void TZoomableScrollBarButton::UpdateHoverCursor(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // During a drag the pointer may leave the handle it grabbed; the cursor chosen before stays
  // until the release.
  if (HasMouseCapture()) {
    return;
  }
  const int c = AxisCoordinate(x, y);
  if (IsEnabled() && (IsOverStartHandle(c) || IsOverEndHandle(c))) {
    SetCursor(IsVerticalBar() ? kScrollThumbCursorZoomHorizontal : kScrollThumbCursorZoom);
  } else {
    SetCursor(kScrollThumbCursorDefault);
  }
}

bool TZoomableScrollBarButton::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateHoverCursor(x, y);
  return true;
}

void TZoomableScrollBarButton::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base resets the cursor to the arrow, so it has to run before the cursor is chosen again
  // for the release point.
  TScrollBarButtonBase::OnCaptureReleased(x, y, modifiers);
  // Back to undecided, so that the next drag picks its mode from its own press point.
  mDragMode = kUndecided;
  UpdateHoverCursor(x, y);
}

bool TZoomableScrollBarButton::OnLeftDoubleClick(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TScrollThumbBar* bar = Bar();
  const int c = AxisCoordinate(x, y);
  const int start = ShownThumbStart();
  if (bar && c >= start && c < start + ShownThumbLength()) {
    // The owner's reset action has precedence; without one the bar shows its whole total. The
    // position goes to 0 first, so that position plus visible size stays within the total between
    // the two calls.
    if (!bar->RunZoomResetAction() && bar->VisibleSize() != bar->TotalSize()) {
      bar->SetScrollPosition(0);
      bar->SetVisibleSize(bar->TotalSize());
    }
  }
  return true;
}

bool TZoomableScrollBarButton::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDragging || !Bar()) {
    return false;
  }
  SetHovered(true);
  const int c = AxisCoordinate(x, y);
  // The mode is taken once, from the press point rather than the current one, since the pointer
  // may already be off the handle at the first move. It then holds while the thumb changes under
  // the pointer.
  if (mDragMode == kUndecided) {
    const int pressed = AxisCoordinate(CapturePoint().mX, CapturePoint().mY);
    mDragMode = IsOverStartHandle(pressed) ? kStartHandle : IsOverEndHandle(pressed) ? kEndHandle : kMove;
  }
  switch (mDragMode) {
    case kMove:
      DragThumbTo(c);
      break;
    case kEndHandle:
      DragEndHandle(c);
      break;
    default:
      DragStartHandle(c);
      break;
  }
  return true;
}

// Keeps the position and moves the far end. With total 1000, track 200, position 0 and visible 250
// the thumb spans 0 to 50; a press at 45 is 5 from the end, and dragging to 65 gives 5 × (65 + 5)
// = 350 visible. The limit stops the end at the total, and at least 1 stays visible.
void TZoomableScrollBarButton::DragEndHandle(int c) {
  TScrollThumbBar* bar = Bar();
  const int total = bar->TotalSize();
  const int position = bar->ScrollPosition();
  const int grip = std::min(HandleLength(), mDistanceToEnd);
  const int limit = std::max(total - position, 1);
  const int visible = std::clamp(ScrollThumbRound(ValuePerPixel() * double(c + grip - ThumbStart())), 1, limit);
  if (visible != bar->VisibleSize()) {
    bar->SetVisibleSize(visible);
  }
}

// Moves the near end and lets the visible size make up the difference. With total 1000, track 200,
// position 250 and visible 250, a press at 55 is 5 into the thumb. Dragging to 75 gives position 5
// × 70 = 350 and visible 150, so the end stays at 500.
void TZoomableScrollBarButton::DragStartHandle(int c) {
  TScrollThumbBar* bar = Bar();
  const int p0 = bar->ScrollPosition();
  const int v0 = bar->VisibleSize();
  const int t0 = bar->TotalSize();
  const bool endsAtTotal = static_cast<long long>(p0) + v0 >= t0;
  const int grabbed = c - std::min(HandleLength(), mGrabOffset);
  const auto positionAt = [&] { return std::max(0, ScrollThumbRound(ValuePerPixel() * double(grabbed - TrackStart()))); };
  const int p = positionAt();
  const int v = int(std::clamp<long long>(static_cast<long long>(p0) - p + v0, 1, std::max(t0, 1)));
  const int clampedP = std::clamp(p, 0, std::max(t0 - v, 0));
  // Shrinking sets the size before the position, growing the position before the size. Either way
  // the range does not reach past its final end between the two calls.
  if (v < v0) {
    bar->SetVisibleSize(v);
    // If neither size changed, the bar did not take the zoom and the position is left alone. If
    // the total changed, positionAt reads the new value per pixel: with the total going from 1000
    // to 2000 on a track of 200, pixel 70 means 700 instead of 350.
    if (bar->TotalSize() != t0 || bar->VisibleSize() != v0) {
      bar->SetScrollPosition(std::clamp(positionAt(), 0, std::max(bar->TotalSize() - v, 0)));
    }
  } else if (v > v0) {
    bar->SetScrollPosition(clampedP);
    bar->SetVisibleSize(v);
    // The growth was not taken, so the position moved ahead of it goes back.
    if (bar->TotalSize() == t0 && bar->VisibleSize() == v0) {
      bar->SetScrollPosition(p0);
    }
  }
  // A range that touched the total before the drag step is put against it again, using the sizes
  // the bar now reports, so rounding or a changed total leaves no gap.
  if (endsAtTotal) {
    bar->SetScrollPosition(bar->TotalSize() - bar->VisibleSize());
  }
}

void TZoomableScrollBarButton::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const int start = ShownThumbStart();
  const int length = ShownThumbLength();
  const int handle = HandleLength();
  // The body reaches 2 pixels under each handle, and the handles are drawn after it. With start 0,
  // length 50 and handles of 12 it runs from 10 to 40, while the end handle begins at 38.
  const int bodyStart = start + handle - 2;
  const int bodyLength = length - 2 * handle + 4;
  if (IsVerticalBar()) {
    skin->DrawVerticalScrollHandle(port, {rect.mX, bodyStart, rect.mWidth, bodyLength}, mHovered);
    skin->DrawVerticalScrollTrack(port, {rect.mX, start, rect.mWidth, handle}, mHovered);
    skin->DrawVerticalScrollTrack(port, {rect.mX, start + length - handle, rect.mWidth, handle}, mHovered);
  } else {
    skin->DrawHorizontalScrollHandle(port, {bodyStart, rect.mY, bodyLength, rect.mHeight}, mHovered);
    skin->DrawHorizontalScrollTrack(port, {start, rect.mY, handle, rect.mHeight}, mHovered);
    skin->DrawHorizontalScrollTrack(port, {start + length - handle, rect.mY, handle, rect.mHeight}, mHovered);
  }
}
