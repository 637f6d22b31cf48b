/*
 * Keeps the shape, pin and drag flag of the current instance's mouse cursor, and leaves the
 * display work to virtual operations. The static calls look up the instance and forward to it, or
 * return a neutral answer when there is none. Shape changes all pass through Set, which applies
 * the shape before recording it. The two tables tie shape indices to file names and to a loading
 * order.
 */
#include "app/windows/Cursor.h"

// The position in this list is the shape index, so moving a name changes which picture an index
// shows. Entry 8, for example, has to stay the busy cursor to match kBusyCursor.
const char* const TCursor::kCursorFileNames[TCursor::kCursorCount] = {
    "Default.cur",
    "Drag.cur",
    "CanDrag.cur",
    "CanDrop.cur",
    "CanCopy.cur",
    "CanCreateAlias.cur",
    "CanClone.cur",
    "CannotDrop.cur",
    "Busy.cur",
    "Empty.cur",
    "EditText.cur",
    "ValueChooser.cur",
    "Pencil.cur",
    "PlaceMarker.cur",
    "Crosshair.cur",
    "Move.cur",
    "Erase.cur",
    "Play.cur",
    "ResizeVertical.cur",
    "ResizeHorizontal.cur",
    "ResizeEdgeVertical.cur",
    "ResizeEdgeHorizontal.cur",
    "ResizeEdgeDiagonalLeft.cur",
    "ResizeEdgeDiagonalRight.cur",
    "ZoomVertical.cur",
    "ZoomHorizontal.cur",
    "Zoom.cur",
    "ExtendLeft.cur",
    "ExtendRight.cur",
    "ExtendTop.cur",
    "ExtendBottom.cur",
    "ExtendLeftAlias.cur",
    "ExtendRightAlias.cur",
    "ExtendTopAlias.cur",
    "ExtendBottomAlias.cur",
};

// Each index from 0 to 34 appears exactly once; a new shape needs an entry here as well as a file
// name.
const int TCursor::kCursorLoadOrder[TCursor::kCursorCount] = {
    0,  1,  2,  3,  4,  6,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 17,
};

namespace {
TCursor::TButtonQuery gCursorButtonQuery = nullptr;
}  // namespace

// With the pin: Set(8, 0) shows and pins the busy shape, Set(10, 2) is then ignored, and Set(0, 1)
// shows the arrow and unpins, after which mode 2 works again.
void TCursor::Set(int shape, int mode) {
  switch (mode) {
    case kSetAndPin:
    case kSetAndUnpin:
      // Applied before the index changes, so that an implementation can still compare the new
      // shape with the one shown until now.
      ApplyCursor(shape);
      mPinned = mode == kSetAndPin;
      mCurrentIndex = shape;
      break;
    case kSetUnlessPinned:
      if (!mPinned) {
        ApplyCursor(shape);
        mCurrentIndex = shape;
      }
      break;
    default:
      break;
  }
}

void TCursor::SetCursor(int shape, int mode) {
  if (TCursor* cursor = Instance()) {
    cursor->Set(shape, mode);
  }
}

int TCursor::ShownCursor() {
  const TCursor* cursor = Instance();
  return cursor ? cursor->mCurrentIndex : 0;
}

bool TCursor::IsCursorPinned() {
  const TCursor* cursor = Instance();
  return cursor && cursor->mPinned;
}

bool TCursor::ButtonDown(TButton button) {
  // An installed query replaces the platform's answer completely and works even without a cursor
  // instance.
  if (gCursorButtonQuery) {
    return gCursorButtonQuery(button);
  }
  const TCursor* cursor = Instance();
  return cursor && cursor->IsButtonDown(button);
}

bool TCursor::IsPrimaryButtonDown() { return ButtonDown(kPrimaryButton); }
bool TCursor::IsSecondaryButtonDown() { return ButtonDown(kSecondaryButton); }
bool TCursor::IsMiddleButtonDown() { return ButtonDown(kMiddleButton); }

void TCursor::InstallButtonQuery(TButtonQuery query) { gCursorButtonQuery = query; }

TPointT<int> TCursor::ScreenPosition() {
  const TCursor* cursor = Instance();
  return cursor ? cursor->GetMousePosition() : TPointT<int>{0, 0};
}

void TCursor::SetScreenPosition(const TPointT<int>& point) {
  if (TCursor* cursor = Instance()) {
    cursor->SetMousePosition(point);
  }
}

bool TCursor::IsDragCursorShown() {
  const TCursor* cursor = Instance();
  return cursor && cursor->mDragCursorShown;
}

void TCursor::SetDragCursorShown(bool shown) {
  if (TCursor* cursor = Instance()) {
    cursor->mDragCursorShown = shown;
  }
}
