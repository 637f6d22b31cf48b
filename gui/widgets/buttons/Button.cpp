/*
 * Turns mouse events into state changes and action calls for one push button, and draws it through
 * the current skin. A press is taken only if the button has an action for it; its release, or a
 * synthetic repeat of that release, goes through EndClick, which checks that the pointer counts as
 * over the button and then picks the action. Draw shows the current state, while the base state is
 * the resting value that the button falls back to when the pointer is gone. Setters of visible
 * properties compare before they assign, so an unchanged value costs no redraw.
 */
#include "gui/widgets/buttons/Button.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/windows/MouseEventHandler.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

TButton::TButton() = default;

// Refuses the press when no action could come of it. A button with just a right-click action takes
// a press only if kMouseRightHeld is set.
bool TButton::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!TControl::WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  const bool hasLeft = mLeftClickAction || !mLeftClickActionWithArguments.IsEmpty();
  const bool hasRight = mRightClickAction || !mRightClickActionWithArguments.IsEmpty();
  // A left-click action is enough for either mouse button, because EndClick falls back to it after
  // a right click.
  return hasLeft || ((modifiers & kMouseRightHeld) && hasRight);
}

void TButton::OnCaptureStarted(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With base state 1 a hovered button goes from 2 to 0 here. With base state 0 the press changes
  // nothing, so a hovered one stays at 3.
  if (mBaseState != 0 && mCurrentState != 0) {
    mCurrentState = 0;
    Invalidate();
  }
}

bool TButton::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !HasMouseCapture()) {
    return false;
  }
  // mRepeatAtOnce counts only together with mAutoRepeat. The cast gives null for another kind of
  // window, and the request is then skipped.
  if (mAutoRepeat && mRepeatAtOnce) {
    auto* window = dynamic_cast<TViewWindow*>(Window());
    if (window && window->MouseHandler()) {
      window->MouseHandler()->SetRepeatNow();
    }
  }
  return true;
}

// For a repeat release x and y are not looked at, so an auto-repeating button counts as hit even
// after the pointer was dragged off it.
bool TButton::IsReleaseOver(int x, int y, int modifiers) const {
  if (modifiers & kMouseAutoRepeat) {
    // The handler repeats every held button; only an auto-repeating one acts on it.
    return mAutoRepeat;
  }
  return ContainsPoint(x, y);
}

bool TButton::OnLeftButtonUp(int x, int y, int modifiers) { return EndClick(x, y, modifiers, false); }

bool TButton::OnRightButtonUp(int x, int y, int modifiers) { return EndClick(x, y, modifiers, true); }

// Returns false when the button is disabled, lacks the capture or has no action to run.
bool TButton::EndClick(int x, int y, int modifiers, bool rightButton) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !HasMouseCapture()) {
    return false;
  }
  // Letting go outside cancels the click: no action runs, but the release still counts as handled.
  if (!IsReleaseOver(x, y, modifiers)) {
    return true;
  }
  const bool repeat = (modifiers & kMouseAutoRepeat) != 0;
  // A right click on a button without right-click actions is a left click.
  if (rightButton && RunClickAction(mRightClickActionWithArguments, mRightClickAction, repeat)) {
    return true;
  }
  // A right release gets here only when neither right-click action was set, so one click never
  // runs two actions.
  return RunClickAction(mLeftClickActionWithArguments, mLeftClickAction, repeat);
}

bool TButton::RunClickAction(TKeyBindingAction& withArguments, const TAction& action, bool repeat) {
  // The action with arguments wins when both are set, and it alone learns whether this is a
  // repeat.
  if (!withArguments.IsEmpty()) {
    withArguments(0, repeat);
  } else if (action) {
    action();
  } else {
    return false;
  }
  return true;
}

void TButton::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* root = RootView();
  // Without a main frame at the root of its tree the button keeps the state it had.
  if (root && root->IsMainFrame()) {
    // Ends the pressed look. With base state 1, a release inside gives 2 and one outside gives 1.
    SetCurrentState(ContainsPoint(x, y) ? HoverState() : mBaseState);
  }
}

void TButton::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled()) {
    return;
  }
  // While another view holds the capture, dragging across this button must not light it up.
  TGuiEventTarget* capture = MouseCaptureView();
  if (!capture || capture == this) {
    SetCurrentState(HoverState());
  }
}

// The capture is not asked about, so dragging out during the button's own press also drops the
// pressed look.
void TButton::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnabled()) {
    SetCurrentState(mBaseState);
  }
}

// Both ends are inclusive and leave out the outer ring: with origin 10 and width 18, x runs from
// 11 to 26. A side of 2 or less would leave an empty range, hence the early exit.
bool TButton::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree() || Width() <= 2 || Height() <= 2) {
    return false;
  }
  const TPointT<int>& origin = AbsolutePosition();
  return x >= origin.mX + 1 && x <= origin.mX + Width() - 2 && y >= origin.mY + 1 &&
         y <= origin.mY + Height() - 2;
}

void TButton::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  // The up states 1 and 2 take the raised bitmap, 0 and 3 the pressed one. The pointer is null
  // when that bitmap was not set.
  TBitmap* bitmap = mCurrentState == 1 || mCurrentState == 2 ? mRaisedBitmap.Get() : mPressedBitmap.Get();
  const TRectT<int> rect = AbsoluteRect();
  const bool enabled = IsEnabled();
  // Black stands for "no colour of its own", so a black face cannot be asked for this way.
  const bool coloured = !(mButtonColor == TColor(0, 0, 0));
  switch (mStyle) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      // Style 0 gives variant 0, and styles 2 to 6 give 1 to 5. The highlight reaches the skin
      // only on the uncoloured path.
      const int variant = mStyle == 0 ? 0 : mStyle - 1;
      if (coloured) {
        skin->DrawColoredButton(port, rect, mCurrentState, variant, mSecondColor, mButtonColor, bitmap, mText,
                                mTextAlignment, mFontRole, enabled);
      } else {
        skin->DrawButton(port, rect, mCurrentState, variant, bitmap, mText, mTextAlignment, mFontRole,
                         mHighlight, enabled);
      }
      break;
    }
    case 1:
      if (Width() == Height()) {
        skin->DrawRoundButton(port, rect, mCurrentState, bitmap, mText, mTextAlignment, mFontRole, mHighlight,
                              enabled);
      } else {
        // A style 1 button that is not square looks like style 2, since both use variant 1.
        skin->DrawButton(port, rect, mCurrentState, 1, bitmap, mText, mTextAlignment, mFontRole, mHighlight,
                         enabled);
      }
      break;
    case 7:
      skin->DrawPlainButton(port, rect, mCurrentState, bitmap, mText, mTextAlignment, mFontRole, enabled);
      break;
    case 8:
    case 9:
      skin->DrawTab(port, rect, mCurrentState, mStyle - 8, bitmap, mText, mTextAlignment, mFontRole, enabled);
      break;
    default:
      break;
  }
}

// For tabs the frame sticks out by one pixel above and below: a height of 18 gives a frame from -1
// that is 20 high.
void TButton::FitButtonMappingFrame() {
  TView* frame = MappingFrame();
  if (!frame) {
    return;
  }
  if (mStyle == 8 || mStyle == 9) {
    frame->SetPosition(0, -1);
    frame->SetSize(Width(), Height() + 2);
  } else {
    frame->SetPosition(0, 0);
    frame->SetSize(Width(), Height());
  }
}

void TButton::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FitButtonMappingFrame();
}

void TButton::UpdateMappingFrame() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Without a size there is nothing to fit yet; OnResized does it later.
  if (!IsUnsized()) {
    FitButtonMappingFrame();
  }
}

void TButton::OnMoved() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The button can slide under or away from a resting pointer, so the state is worked out afresh
  // instead of waiting for the mouse to move.
  SetCurrentState(IsMouseOver() ? HoverState() : mBaseState);
}

void TButton::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentState(IsMouseOver() ? HoverState() : mBaseState);
}

// Hover is dropped in both directions: a button enabled under the pointer shows its base state
// until a later event refreshes it.
void TButton::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetCurrentState(mBaseState);
}

void TButton::SetCurrentState(int state) {
  if (AssignIfChanged(mCurrentState, state)) {
    Invalidate();
  }
}

void TButton::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mText, text)) {
    return;
  }
  Invalidate();
  // Only an unsized button follows its text, so a caption 30 wide gives a width of 34. A button
  // that has a size keeps it.
  if (IsUnsized() && !mText.IsEmpty()) {
    SetSize(StaticTextWidth(mText, 0) + 4, 18);
  }
}

void TButton::SetBitmaps(TBitmap* pressed, TBitmap* raised, bool clearText) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The same pair returns before anything else, so clearText does nothing then and the current
  // state stays.
  if (pressed == mPressedBitmap.Get() && raised == mRaisedBitmap.Get()) {
    return;
  }
  mPressedBitmap = pressed;
  mRaisedBitmap = raised;
  for (TBitmap* bitmap : {pressed, raised}) {
    if (bitmap) {
      // The key is set on the bitmap object itself, so whoever else uses the same bitmap sees it
      // too.
      bitmap->SetColorKey(true, TColor(0, 0, 0));
    }
  }
  if (clearText) {
    mText = TString();
  }
  // Both bitmaps are needed for sizing: widths of 20 and 24 give 28.
  if (IsUnsized() && pressed && raised) {
    SetSize(std::max(pressed->Size().mX, raised->Size().mX) + 4, 18);
  }
  mCurrentState = mBaseState;
  Invalidate();
}

void TButton::SetBaseState(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both values are compared, because a hovered button with base state 1 is at 2 and still has to
  // go back to 1.
  if (mBaseState == state && mCurrentState == state) {
    return;
  }
  mBaseState = state;
  mCurrentState = state;
  Invalidate();
}

// A null function clears both actions. Assigning mLeftClickActionWithArguments directly later
// leaves the key-binding action as it was set here.
void TButton::SetAction(TKeyBindingAction::TFunction function) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLeftClickActionWithArguments = function ? TKeyBindingAction(function) : TKeyBindingAction();
  mKeyBindingAction = mLeftClickActionWithArguments;
}

void TButton::SetFontRole(int role) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mFontRole, role)) {
    Invalidate();
  }
}

void TButton::SetTextAlignment(int alignment) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mTextAlignment, alignment)) {
    Invalidate();
  }
}

void TButton::SetHighlight(bool highlight) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mHighlight, highlight)) {
    Invalidate();
  }
}
