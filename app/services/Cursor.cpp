/*
 * Answers questions about the mouse pointer from file-wide state: the function pointers that the
 * window system installs, plus the last shape and its pin. Button and position calls go through
 * their pointer and fall back to a fixed answer while it is null. SetCursor alone changes the
 * shape and the pin, and it hands an accepted shape on to the shape hook.
 */
#include "app/services/Cursor.h"

namespace {
TCursor::TButtonQuery gCursorButtonQuery = nullptr;

TCursor::TShapeHook gCursorShapeHook = nullptr;
TCursor::TPositionQuery gCursorPositionQuery = nullptr;
TCursor::TPositionSetter gCursorPositionSetter = nullptr;
int gCursorShape = 0;
bool gCursorPinned = false;

bool CursorButtonDown(TCursor::TButton button) { return gCursorButtonQuery && gCursorButtonQuery(button); }
}  // namespace

bool TCursor::IsPrimaryButtonDown() { return CursorButtonDown(kPrimaryButton); }
bool TCursor::IsSecondaryButtonDown() { return CursorButtonDown(kSecondaryButton); }
bool TCursor::IsMiddleButtonDown() { return CursorButtonDown(kMiddleButton); }

void TCursor::InstallButtonQuery(TButtonQuery query) { gCursorButtonQuery = query; }

void TCursor::SetCursor(int shape, int mode) {
  // A refused call leaves the pin alone too: SetCursor(-1, 1) does not unpin.
  if (shape < 0 || (mode == kSetUnlessPinned && gCursorPinned)) {
    return;
  }
  if (mode == kSetAndPin) {
    gCursorPinned = true;
  } else if (mode == kSetAndUnpin) {
    gCursorPinned = false;
  }
  // Stored before the hook runs, so a hook that asks ShownCursor gets the new shape.
  gCursorShape = shape;
  if (gCursorShapeHook) {
    gCursorShapeHook(shape);
  }
}

int TCursor::ShownCursor() { return gCursorShape; }
bool TCursor::IsCursorPinned() { return gCursorPinned; }
void TCursor::InstallShapeHook(TShapeHook hook) { gCursorShapeHook = hook; }

TPointT<int> TCursor::Position() { return gCursorPositionQuery ? gCursorPositionQuery() : TPointT<int>{-1, -1}; }
void TCursor::SetPosition(const TPointT<int>& point) {
  if (gCursorPositionSetter) {
    gCursorPositionSetter(point);
  }
}
void TCursor::InstallPositionQuery(TPositionQuery query, TPositionSetter setter) {
  gCursorPositionQuery = query;
  gCursorPositionSetter = setter;
}
