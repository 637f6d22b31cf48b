/*
 * Draws a box with a label and edge handles and turns mouse input on it into drag reports for its
 * container. ZoneAt decides which edge or body the pointer is on; the zone found when the mouse is
 * captured stays fixed in mDragZone until release, and each report of a drag carries it. The box
 * does not move itself: the container is expected to do so in its callbacks. HandleSizes feeds hit
 * testing, label placement and handle drawing, so a change there affects all three.
 */
#include "gui/widgets/dragbox/DragBoxView.h"

#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"

#include <algorithm>

namespace {
// Cursor shapes of the zones (app/windows/Cursor.h).
constexpr int kDragBoxMoveCursor = 15;
constexpr int kDragBoxHorizontalResizeCursor = 21;
constexpr int kDragBoxVerticalResizeCursor = 20;
// A label keeps at least this far from the edges when the handles show.
constexpr int kDragBoxLabelClearance = 2;
// Below this height a label is drawn across, however narrow the box.
constexpr int kDragBoxVerticalLabelMinimumHeight = 24;
constexpr float kDragBoxStrongFrameBrightening = 1.25f;

// Takes a pointer to member so that one function can read whichever theme colour is asked for;
// without skin colours it falls back to white.
TColor DragBoxThemeColor(TObservableBaseType<TColor> TSkinColors::*member) {
  const TSkinColors* theme = TSkinColors::Instance();
  return theme ? (theme->*member).Value() : TColor(255, 255, 255);
}
}  // namespace

// Steps the edge thickness with the box's length so that small boxes keep some body between two
// edges: 30 gives 8, 20 gives 6, 9 gives 3. Anything below 8, including zero or a negative length,
// gives 2.
int DragBoxEdgeThickness(int length) {
  if (length >= 25) {
    return 8;
  }
  if (length >= 17) {
    return 6;
  }
  if (length >= 11) {
    return 4;
  }
  if (length >= 8) {
    return 3;
  }
  return 2;
}

// The colours are read from the theme once, at construction.
TDragBoxView::TDragBoxView(TDragBoxParentContainerView* container)
    : mBodyColor(DragBoxThemeColor(&TSkinColors::mAutomation_Line_Fill)),
      mFrameColor(DragBoxThemeColor(&TSkinColors::mAutomation_Line_Edge)),
      mLabelColor(DragBoxThemeColor(&TSkinColors::mAutomation_Point)),
      mHandleColor(DragBoxThemeColor(&TSkinColors::mAutomation_Point)),
      mContainer(container) {}

// ---- state

void TDragBoxView::SetEnabled(bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // AssignIfChanged reports whether the value differed, so setting the same value again causes no
  // repaint. The other setters built on it work alike.
  if (AssignIfChanged(mEnabled, enabled)) {
    Invalidate();
  }
}

void TDragBoxView::SetState(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mState, state)) {
    Invalidate();
  }
}

void TDragBoxView::SetLabel(const TString& label) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!(label == mLabel)) {
    mLabel = label;
    Invalidate();
  }
}

void TDragBoxView::SetAllowedZones(const std::vector<int32_t>& zones) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mAllowedZones, zones)) {
    Invalidate();
  }
}

void TDragBoxView::SetShowsHandles(bool shows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mShowsHandles, shows)) {
    Invalidate();
  }
}

void TDragBoxView::SetHighlighted(bool highlighted) {
  mHighlighted = highlighted;
  Invalidate();
}

float TDragBoxView::Opacity() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A disabled box takes the last opacity whatever its state, the same one used for states other
  // than 0 and 1.
  if (!mEnabled) {
    return mStateOpacities[2];
  }
  return mState == 0 ? mStateOpacities[0] : mState == 1 ? mStateOpacities[1] : mStateOpacities[2];
}

// ---- zones

bool TDragBoxView::IsZoneAllowed(int zone) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With an empty list no zone is allowed, and ZoneAt then finds none anywhere.
  return std::find(mAllowedZones.begin(), mAllowedZones.end(), zone) != mAllowedZones.end();
}

TRectT<int> TDragBoxView::InnerRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int>& origin = AbsolutePosition();
  // The origin is absolute, so the result can be compared directly with the mouse points given to
  // ZoneAt. A width of 40 with insets 2 and 3 leaves 35.
  return {origin.mX + mLeftInset, origin.mY + mTopInset, Width() - mLeftInset - mRightInset,
          Height() - mTopInset - mBottomInset};
}

// The result's x is the size of the left and right handles and its y that of the top and bottom
// ones; a pair with neither edge allowed gets 0. Each size follows the length along its axis but
// is limited by the other side less 4, and never drops below 2. For an inner rectangle of 30 by 8,
// x is min(8, 8 - 4) = 4 and y is min(3, 30 - 4) = 3.
TPointT<int> TDragBoxView::HandleSizes() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> inner = InnerRect();
  const auto fit = [](int thickness, int across) {
    const int size = std::min(thickness, across - 4);
    return size < 3 ? 2 : size;
  };
  const int hw = IsZoneAllowed(kLeftEdgeZone) || IsZoneAllowed(kRightEdgeZone)
                     ? fit(DragBoxEdgeThickness(inner.mWidth), inner.mHeight)
                     : 0;
  const int hh = IsZoneAllowed(kTopEdgeZone) || IsZoneAllowed(kBottomEdgeZone)
                     ? fit(DragBoxEdgeThickness(inner.mHeight), inner.mWidth)
                     : 0;
  return {hw, hh};
}

int TDragBoxView::ZoneAt(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> inner = InnerRect();
  if (!IsVisibleInTree() || !inner.ContainsPoint({x, y})) {
    return kNoZone;
  }
  const TPointT<int> handles = HandleSizes();
  const int right = inner.mX + inner.mWidth;
  const int bottom = inner.mY + inner.mHeight;
  // With the inner rectangle from x 10, 30 wide, and handles of 8, the left edge reaches from 10
  // to 18 and the right edge starts at 32.
  const bool left = IsZoneAllowed(kLeftEdgeZone) && x <= inner.mX + handles.mX;
  const bool rightEdge = IsZoneAllowed(kRightEdgeZone) && x >= right - handles.mX;
  const bool top = IsZoneAllowed(kTopEdgeZone) && y <= inner.mY + handles.mY;
  const bool bottomEdge = IsZoneAllowed(kBottomEdgeZone) && y >= bottom - handles.mY;
  // Both can be true only for an inner width of 4 or less, where the two strips of 2 overlap.
  if (left && rightEdge) {
    // A box at the container's left border can only grow to the right.
    return Position().mX <= 0 ? kRightEdgeZone : kLeftEdgeZone;
  }
  // The side edges are tested before top and bottom, so in a corner the horizontal resize wins.
  if (left || rightEdge) {
    return left ? kLeftEdgeZone : kRightEdgeZone;
  }
  if (top && bottomEdge) {
    // The same choice for flat boxes: one at the container's top border resizes at its bottom
    // edge.
    return Position().mY <= 0 ? kBottomEdgeZone : kTopEdgeZone;
  }
  if (top || bottomEdge) {
    return top ? kTopEdgeZone : kBottomEdgeZone;
  }
  return IsZoneAllowed(kBodyZone) ? kBodyZone : kNoZone;
}

bool TDragBoxView::IsOnEdge(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mEnabled) {
    return false;
  }
  const int zone = ZoneAt(x, y);
  return zone != kNoZone && zone != kBodyZone;
}

int TDragBoxView::CursorForZone(int zone) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (zone) {
    case kBodyZone:
      return kDragBoxMoveCursor;
    case kLeftEdgeZone:
    case kRightEdgeZone:
      return kDragBoxHorizontalResizeCursor;
    case kTopEdgeZone:
    case kBottomEdgeZone:
      return kDragBoxVerticalResizeCursor;
    default:
      return -1;
  }
}

void TDragBoxView::UpdateCursor(int x, int y) {
  TDragBoxParentContainerView* container = mContainer.Get();
  // The container can hide the cursor only for a box whose state is not 0.
  if (!mEnabled || (container && container->HidesBoxCursorAt(x, y) && mState != 0)) {
    SetCursor(-1);
    return;
  }
  // During a drag the zone from the press decides, so the cursor keeps its shape when the pointer
  // leaves the edge.
  SetCursor(CursorForZone(mDragZone != kNoZone ? mDragZone : ZoneAt(x, y)));
}

// ---- mouse

bool TDragBoxView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With the right button held the box takes no capture, so no drag can start from it.
  if (modifiers & kMouseRightHeld) {
    return false;
  }
  return IsOnEdge(x, y) || (mEnabled && IsZoneAllowed(kBodyZone) && ZoneAt(x, y) == kBodyZone);
}

void TDragBoxView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Must be set before UpdateCursor, which prefers this zone to the one under the pointer.
  mDragZone = ZoneAt(x, y);
  mHighlighted = true;
  UpdateCursor(x, y);
  Invalidate();
}

bool TDragBoxView::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDragBoxParentContainerView* container = mContainer.Get();
  if (!HasMouseCapture() || !container) {
    return false;
  }
  // The callbacks may make the container drop this box; the extra reference keeps it alive until
  // the method returns.
  const TPtr<TDragBoxView> keep = this;
  if (mDragging) {
    container->OnBoxDragged(this, mDragZone, x, y);
  } else if (IsDragGesture(x, y)) {
    // The move that passes the gesture test only announces the start, without a position. The flag
    // makes the next move the first one reported through OnBoxDragged.
    mDragging = true;
    container->OnBoxDragStarted(this, mDragZone);
  }
  return true;
}

void TDragBoxView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TDragBoxView> keep = this;
  // Depends on the captured zone and not on mDragging, so a plain click is reported as a release
  // too.
  if (mDragZone != kNoZone) {
    if (TDragBoxParentContainerView* container = mContainer.Get()) {
      container->OnBoxReleased(this);
    }
  }
  // Cleared before UpdateCursor, so that the cursor goes back to following the zone under the
  // pointer.
  mDragZone = kNoZone;
  mDragging = false;
  mHighlighted = IsMouseOver();
  UpdateCursor(x, y);
  Invalidate();
}

bool TDragBoxView::OnMouseMove(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  UpdateCursor(x, y);
  return false;
}

void TDragBoxView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TGuiEventTarget* capture = MouseCaptureView();
  // While another view holds the mouse, passing over this box must not change its highlight.
  if (capture && capture != this) {
    return;
  }
  SetHighlighted(true);
}

void TDragBoxView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TGuiEventTarget* capture = MouseCaptureView();
  if (capture && capture != this) {
    return;
  }
  SetHighlighted(false);
}

void TDragBoxView::OnMoved() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The box can move under a resting pointer, in which case the flag has to be worked out afresh
  // instead of waiting for an enter or leave.
  mHighlighted = IsMouseOver();
}

void TDragBoxView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHighlighted = IsMouseOver();
}

// ---- drawing

void TDragBoxView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Later parts are painted over earlier ones, so the handles end up on top of body, frame and
  // label.
  DrawBody(port);
  DrawFrame(port);
  DrawLabel(port);
  if (mEnabled) {
    DrawHandles(port);
  }
}

void TDragBoxView::DrawBody(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  port.FillRect(InnerRect(), mBodyColor, Opacity());
}

void TDragBoxView::DrawFrame(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> inner = InnerRect();
  TSkin* skin = TSkin::Current();
  // The dashed frame needs a skin and an enabled box in state 0 or 1, brightened in state 0. All
  // other cases get a plain outline at the box's opacity.
  if (skin && mEnabled && mState == 0) {
    skin->DrawDashedFrame(port, inner, mFrameColor * kDragBoxStrongFrameBrightening);
  } else if (skin && mEnabled && mState == 1) {
    skin->DrawDashedFrame(port, inner, mFrameColor);
  } else {
    port.DrawRect(inner, mFrameColor, Opacity());
  }
}

void TDragBoxView::DrawLabel(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mLabel.IsEmpty()) {
    return;
  }
  int a = 0;
  int b = 0;
  // The label keeps clear of the handles: a is the gap at top and bottom, b the gap at left and
  // right. Without handles it may use the whole inner rectangle.
  if (mShowsHandles) {
    const TPointT<int> handles = HandleSizes();
    a = std::max(handles.mY, kDragBoxLabelClearance);
    b = std::max(handles.mX, kDragBoxLabelClearance);
  }
  // Skips the label when insets and gaps use up the width or height, which would leave an empty or
  // negative rectangle.
  if (mLeftInset + mRightInset + 2 * b >= Width() || mTopInset + mBottomInset + 2 * a >= Height()) {
    return;
  }
  const TRectT<int> inner = InnerRect();
  TRectT<int> rect{inner.mX + b, inner.mY + a, inner.mWidth - 2 * b, inner.mHeight - 2 * a};
  rect.Intersect(ClipRect());
  if (rect.IsEmpty()) {
    return;
  }
  // Judged after clipping, so the visible part decides the direction: 10 by 20 is still written
  // across, 10 by 30 is written vertically.
  if (rect.mWidth > rect.mHeight || rect.mHeight < kDragBoxVerticalLabelMinimumHeight) {
    DrawTextInRect(port, rect, mLabel, kTextAlignLeft, mLabelColor, 0);
  } else {
    DrawVerticalTextInRect(port, {rect.mX + 2, rect.mY, rect.mWidth, rect.mHeight}, mLabel, kTextAlignRight,
                           mLabelColor, 0);
  }
}

void TDragBoxView::DrawHandles(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mShowsHandles || mState != 0) {
    return;
  }
  const TPointT<int> handles = HandleSizes();
  const int hw = handles.mX;
  const int hh = handles.mY;
  const TPointT<int>& origin = AbsolutePosition();
  // Centres a square handle on the side: with a height of 30 and a size of 8 it starts 15 - 4 = 11
  // pixels below the top. The next line does the same across the width.
  const int middleY = origin.mY + Height() / 2 - hw / 2;
  const int middleX = origin.mX + Width() / 2 - hh / 2;
  if (IsZoneAllowed(kLeftEdgeZone)) {
    port.FillRect({origin.mX, middleY, hw, hw}, mHandleColor, 1.0f);
  }
  if (IsZoneAllowed(kRightEdgeZone)) {
    port.FillRect({origin.mX + Width() - hw, middleY, hw, hw}, mHandleColor, 1.0f);
  }
  if (IsZoneAllowed(kTopEdgeZone)) {
    port.FillRect({middleX, origin.mY, hh, hh}, mHandleColor, 1.0f);
  }
  if (IsZoneAllowed(kBottomEdgeZone)) {
    port.FillRect({middleX, origin.mY + Height() - hh, hh, hh}, mHandleColor, 1.0f);
  }
}
