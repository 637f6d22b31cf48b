#include "gui/widgets/menus/PopUpMenuDummy.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"

TPopUpMenuDummy::TPopUpMenuDummy(TConstValue<TString>* text, TAction openAction, int style)
    : mText(text), mOpenAction(std::move(openAction)), mStyle(style) {
  mArrowButton = new TButton();
  // Sized before the pictures are set: they load when first drawn.
  mArrowButton->SetSize(18, 18);
  TPtr<TBitmap> pressed = new TRecolorableBitmap(TString(u"Icons/ArrowDown.bmp"));
  TPtr<TBitmap> raised = new TRecolorableBitmap(TString(u"Icons/ArrowDown.bmp"));
  mArrowButton->SetBitmaps(pressed.Get(), raised.Get(), true);
  mArrowButton->SetVisible(false);
  mArrowButton->mLeftClickAction = mOpenAction;
  mArrowButton->mAutoRepeat = true;
  InsertChild(mArrowButton.Get(), ChildCount());
  if (text) {
    text->AddDidChangeNotifier<&TPopUpMenuDummy::Invalidate>(this);
  }
  SetSize(60, 18);
  OnResized();
}

TPopUpMenuDummy::~TPopUpMenuDummy() {
  if (TConstValue<TString>* text = mText.Get()) {
    text->RemoveDidChangeNotifier<&TPopUpMenuDummy::Invalidate>(this);
  }
}

TString TPopUpMenuDummy::CurrentText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TConstValue<TString>* text = mText.Get();
  return text ? text->Value() : TString();
}

void TPopUpMenuDummy::SetStepActions(TAction next, TAction previous) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mNextAction = std::move(next);
  mPreviousAction = std::move(previous);
  WireStepButtons();
}

void TPopUpMenuDummy::SetStepButtons(TIncDecButtonPair* buttons) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mStepButtons) {
    RemoveChild(mStepButtons.Get());
  }
  mStepButtons = buttons;
  if (buttons) {
    InsertChild(buttons, ChildCount());
  }
  WireStepButtons();
  OnResized();
  OnEnabledChanged();
}

void TPopUpMenuDummy::WireStepButtons() {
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
    const TPtr<TView> keep = this;
    mOpenAction();
  }
  return true;
}

bool TPopUpMenuDummy::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !mSteppingEnabled || !mNextAction) {
    return false;
  }
  mNextAction();
  return true;
}

bool TPopUpMenuDummy::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !mSteppingEnabled || !mPreviousAction) {
    return false;
  }
  mPreviousAction();
  return true;
}

void TPopUpMenuDummy::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  if (mStepButtons) {
    mStepButtons->SetPosition(0, (Height() - mStepButtons->Height()) / 2);
  }
  mArrowButton->SetPosition(Width() - Height(), 0);
  mArrowButton->SetSize(Height(), Height());
}

void TPopUpMenuDummy::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mStepButtons) {
    mStepButtons->SetEnabled(mSteppingEnabled && IsEnabled());
  }
  mArrowButton->SetEnabled(IsEnabled());
}

TRectT<int> TPopUpMenuDummy::TextArea() const {
  TRectT<int> area = AbsoluteRect();
  if (mStepButtons && mStepButtons->IsVisible()) {
    area.mX += mStepButtons->Width();
    area.mWidth -= mStepButtons->Width();
  }
  if (mArrowButton->IsVisible()) {
    area.mWidth -= mArrowButton->Width();
  }
  return area;
}

void TPopUpMenuDummy::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> area = TextArea();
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
