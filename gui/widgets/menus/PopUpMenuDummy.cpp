/*
 * Shows an observable text in the dress of a menu and hands clicks, wheel turns and step buttons
 * to the owner's actions. The text and the actions are independent: nothing is read back after an
 * action, and a changed text reaches the screen through the notifier that calls Invalidate. Step
 * actions and step buttons may be set in either order, since both setters wire them together.
 */
#include "gui/widgets/menus/PopUpMenuDummy.h"

#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/WeakValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"

TPopUpMenuDummy::TPopUpMenuDummy(TConstValue<TString>* text, TAction openAction, int style)
    : TPopUpMenuBase(true), mText(text), mOpenAction(std::move(openAction)), mStyle(style) {
  ReplaceArrowButton(mOpenAction);
  if (text) {
    text->AddDidChangeNotifier<&TPopUpMenuDummy::Invalidate>(this);
  }
  SetSize(60, 18);
  OnResized();
}

TPopUpMenuDummy::~TPopUpMenuDummy() {
  // The notifier refers to this object, so it has to go before the menu does; a text that died
  // first needs no unregistering.
  if (TConstValue<TString>* text = mText.Get()) {
    text->RemoveDidChangeNotifier<&TPopUpMenuDummy::Invalidate>(this);
  }
}

TString TPopUpMenuDummy::CurrentText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ValueOr(mText, TString());
}

void TPopUpMenuDummy::SetStepActions(TAction next, TAction previous) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mNextAction = std::move(next);
  mPreviousAction = std::move(previous);
  WireStepButtons();
}

void TPopUpMenuDummy::SetStepButtons(TIncDecButtonPair* buttons) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReplaceStepButtons(buttons);
  WireStepButtons();
  OnResized();
  OnEnabledChanged();
}

void TPopUpMenuDummy::WireStepButtons() {
  // The arrows get copies of the actions, so a later change of mNextAction or mPreviousAction
  // reaches them only through another call here.
  if (mStepButtons) {
    mStepButtons->IncrementArrow()->mLeftReleaseAction = mNextAction;
    mStepButtons->DecrementArrow()->mLeftReleaseAction = mPreviousAction;
  }
}

bool TPopUpMenuDummy::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !HasMouseCapture()) {
    return false;
  }
  if (mOpenAction) {
    // The action may drop the last outside reference to this menu; the extra one keeps it alive
    // until the call returns.
    const TPtr<TView> keep = this;
    mOpenAction();
  }
  return true;
}

bool TPopUpMenuDummy::WheelStep(bool down) {
  const TAction& action = down ? mNextAction : mPreviousAction;
  if (!action) {
    return false;
  }
  action();
  return true;
}

void TPopUpMenuDummy::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> area = TextArea(mStepButtons && mStepButtons->IsVisible());
  const TString text = CurrentText();
  if (mStyle == 0) {
    if (TSkin* skin = TSkin::Current()) {
      skin->DrawCompactValueField(port, AbsoluteRect(), area, text, 0, IsEnabled());
    }
    return;
  }
  if (const TSkinColors* colours = TSkinColors::Instance()) {
    DrawTextInRect(port, area, text, 0, colours->mValueBox_Font.Value(), 0);
  }
}
