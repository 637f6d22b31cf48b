/*
 * Gives the menus built on it their arrow and step buttons, places and enables them, and turns the
 * wheel into steps. Replacing a button neither places nor enables the new one, so it waits for the
 * next OnResized and OnEnabledChanged, which a caller may run itself. Drawing code asks TextArea
 * for what the buttons leave free.
 */
#include "gui/widgets/menus/PopUpMenuBase.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"

TPopUpMenuBase::TPopUpMenuBase(bool steppingEnabled) : mSteppingEnabled(steppingEnabled) {}

TPopUpMenuBase::~TPopUpMenuBase() = default;

void TPopUpMenuBase::ReplaceArrowButton(std::function<void()> openAction) {
  if (mArrowButton) {
    RemoveChild(mArrowButton.Get());
  }
  mArrowButton = new TButton();
  // Sized before the pictures are set: they load when first drawn.
  mArrowButton->SetSize(18, 18);
  TPtr<TBitmap> pressed = new TRecolorableBitmap(TString(u"Icons/ArrowDown.bmp"));
  TPtr<TBitmap> raised = new TRecolorableBitmap(TString(u"Icons/ArrowDown.bmp"));
  mArrowButton->SetBitmaps(pressed.Get(), raised.Get(), true);
  // Starts hidden, so TextArea takes nothing off for the arrow until someone shows it.
  mArrowButton->SetVisible(false);
  mArrowButton->mLeftClickAction = std::move(openAction);
  mArrowButton->mAutoRepeat = true;
  InsertChild(mArrowButton.Get(), ChildCount());
}

void TPopUpMenuBase::ReplaceStepButtons(TIncDecButtonPair* buttons) {
  if (mStepButtons) {
    RemoveChild(mStepButtons.Get());
  }
  mStepButtons = buttons;
  if (buttons) {
    InsertChild(buttons, ChildCount());
  }
}

bool TPopUpMenuBase::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // WheelStep is not reached while the menu is disabled or stepping is off; the wheel then counts
  // as not taken.
  return IsEnabled() && mSteppingEnabled && WheelStep(true);
}

bool TPopUpMenuBase::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsEnabled() && mSteppingEnabled && WheelStep(false);
}

void TPopUpMenuBase::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  if (mStepButtons) {
    mStepButtons->SetPosition(0, (Height() - mStepButtons->Height()) / 2);
  }
  if (mArrowButton) {
    // The arrow is a square as high as the menu: at 60 by 18 it sits at x 42 and is 18 wide.
    mArrowButton->SetPosition(Width() - Height(), 0);
    mArrowButton->SetSize(Height(), Height());
  }
}

void TPopUpMenuBase::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mStepButtons) {
    mStepButtons->SetEnabled(mSteppingEnabled && IsEnabled());
  }
  if (mArrowButton) {
    mArrowButton->SetEnabled(IsEnabled());
  }
}

TRectT<int> TPopUpMenuBase::TextArea(bool stepButtonsShown) const {
  TRectT<int> area = AbsoluteRect();
  if (stepButtonsShown && mStepButtons) {
    area.mX += mStepButtons->Width();
    area.mWidth -= mStepButtons->Width();
  }
  if (mArrowButton && mArrowButton->IsVisible()) {
    area.mWidth -= mArrowButton->Width();
  }
  return area;
}
