/*
 * Turns a captured mouse drag into movement steps along one axis and hands them to callbacks. The
 * capture start records the pointer's position, each drag event compares against it and moves it
 * on, and the release only notifies. The bar does not move itself: it reads its current place at
 * each step, so whatever the owner did in the callback affects the next one.
 */
#include "gui/widgets/ResizeSeparator.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/Skin.h"

namespace {

constexpr int kResizeSeparatorCursorVertical = 18;
constexpr int kResizeSeparatorCursorHorizontal = 19;

}  // namespace

TResizeSeparator::TResizeSeparator(int orientation, int style) : mOrientation(orientation), mStyle(style) {
  // Orientations other than 1 are treated as horizontal, here and in the drag and drawing code.
  if (mOrientation == 1) {
    SetSize(4, 18);
    SetCursor(kResizeSeparatorCursorHorizontal);
  } else {
    SetSize(18, 4);
    SetCursor(kResizeSeparatorCursorVertical);
  }
}

bool TResizeSeparator::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mLocked || (modifiers & (kMouseRightHeld | kMouseMiddleHeld)) != 0) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

void TResizeSeparator::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLastPosition = mOrientation == 1 ? x : y;
  if (mOnDragStart) {
    mOnDragStart(mLastPosition, y, modifiers);
  }
}

bool TResizeSeparator::OnMouseDrag(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int position = mOrientation == 1 ? x : y;
  if (position == mLastPosition) {
    return true;
  }
  const int delta = position - mLastPosition;
  const int start = mOrientation == 1 ? AbsolutePosition().mX : AbsolutePosition().mY;
  const int end = start + (mOrientation == 1 ? Width() : Height());
  // A move right counts once the pointer is right of the bar's left edge, a move left once it is
  // left of the right edge. If the bar stopped at 100 and the pointer comes back from 50 to 60,
  // nothing is reported.
  const bool beyondLeadingEdge = (delta > 0 && position > start) || (delta < 0 && position < end);
  if (beyondLeadingEdge && mOnDrag) {
    mOnDrag(delta, y, position);
  }
  // Advances for unreported steps too, so skipped movement is dropped instead of arriving later as
  // one jump.
  mLastPosition = position;
  return true;
}

void TResizeSeparator::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mOnDragEnd) {
    mOnDragEnd(x, y, modifiers);
  }
}

void TResizeSeparator::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  TRectT<int> rect = AbsoluteRect();
  if (mThickness != -1) {
    if (mOrientation == 1) {
      // Only the drawn part shrinks; the control keeps its full size for the mouse. A bar 8 wide
      // with thickness 4 is drawn 2 pixels in.
      rect.mX += (rect.mWidth - mThickness) / 2;
      rect.mWidth = mThickness;
    } else {
      rect.mY += (rect.mHeight - mThickness) / 2;
      rect.mHeight = mThickness;
    }
  }
  switch (mStyle) {
    case 0:
      skin->DrawRaisedBox(port, rect, TSkin::kVariantNormal, TString(), 0, 0);
      break;
    case 1:
      skin->DrawDarkBox(port, rect, TString(), 0, 0);
      break;
    case 2:
      port.FillRect(rect, skin->DarkBodyColor(), 1.0f);
      break;
    case 3:
      port.FillRect(rect, skin->LineColor(), 1.0f);
      break;
    default:
      break;
  }
}
