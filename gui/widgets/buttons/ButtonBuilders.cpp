// The view's builders of push-button children.

#include "base/threads/ThreadManager.h"
#include "gui/core/View.h"
#include "gui/widgets/buttons/Button.h"

namespace {

// The explicit size replaces the one that SetText or SetBitmaps gave the still unsized button, so
// it has to be set after them. The button goes in as the last child. The returned pointer does not
// own it: the builder's own TPtr ends on return.
TButton* ButtonBuildersAppend(TView& parent, TButton* button, const TPointT<int>& position,
                              const TPointT<int>& size) {
  button->SetPosition(position.mX, position.mY);
  button->SetSize(size.mX, size.mY);
  parent.InsertChild(button, parent.ChildCount());
  return button;
}

}  // namespace

TButton* TView::AddTextButton(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                              std::function<void()> leftClick, std::function<void()> rightClick) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TButton> button = new TButton();
  button->SetText(text);
  button->mLeftClickAction = std::move(leftClick);
  button->mRightClickAction = std::move(rightClick);
  return ButtonBuildersAppend(*this, button.Get(), position, size);
}

TButton* TView::AddTextButton(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                              void (*click)()) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A null click gives an empty action, and such a button refuses the mouse until an action is
  // assigned. The right action is left empty, so a right click runs the left one.
  return AddTextButton(position, size, text, click ? std::function<void()>(click) : std::function<void()>(),
                       std::function<void()>());
}

TButton* TView::AddBitmapButton(const TPointT<int>& position, const TPointT<int>& size, TBitmap* bitmap,
                                TBitmap* secondBitmap, std::function<void()> leftClick,
                                std::function<void()> rightClick) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TPtr<TButton> button = new TButton();
  // The order is swapped on purpose: SetBitmaps takes the pressed bitmap first, so secondBitmap
  // shows in the down states and bitmap in the up states. With a null secondBitmap the down states
  // have no picture.
  button->SetBitmaps(secondBitmap, bitmap, false);
  button->mLeftClickAction = std::move(leftClick);
  button->mRightClickAction = std::move(rightClick);
  return ButtonBuildersAppend(*this, button.Get(), position, size);
}

TButton* TView::AddBitmapButton(const TPointT<int>& position, const TPointT<int>& size, TBitmap* bitmap,
                                TBitmap* secondBitmap, void (*click)()) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // As with text buttons, a null click leaves the button without any action.
  return AddBitmapButton(position, size, bitmap, secondBitmap,
                         click ? std::function<void()>(click) : std::function<void()>(),
                         std::function<void()>());
}
