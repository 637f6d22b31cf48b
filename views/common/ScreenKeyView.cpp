/*
 * Turns a captured mouse press into one PlayKey and one matching ReleaseKey: mPlayed records that
 * a release is owed, mPressState what the key shows.
 */
#include "views/common/ScreenKeyView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"

void TScreenKeyView::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPlayed = false;
}

void TScreenKeyView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TScreenKeyView> keep = this;
  if (mPlayed) {
    // Cleared before ReleaseKey runs, so a capture release nested inside that call cannot release
    // the key twice; `keep` holds the view alive meanwhile.
    mPlayed = false;
    ReleaseKey();
  }
  if (AssignIfChanged(mPressState, kNotPressed)) {
    Invalidate();
  }
}

bool TScreenKeyView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TScreenKeyView> keep = this;
  if (mPressState == kNotPressed) {
    mPressState = kPressed;
    Invalidate();
    PlayKey();
    mPlayed = true;
  } else if (!ContainsPoint(x, y)) {
    ::ReleaseMouseCapture(x, y, modifiers);
    if (TView* parent = Parent()) {
      parent->HandleMouseEvent(x, y, kMouseLeftDown, modifiers);
    }
  }
  return true;
}
