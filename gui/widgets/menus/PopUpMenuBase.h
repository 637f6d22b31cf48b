#pragma once

// TPopUpMenuBase: what the pop-up menu and its look-alike (PopUpMenuDummy.h) share: the square
// arrow button at the right edge that opens the menu, the optional step buttons centred at the
// left edge, their placement on resize and their enabling with the menu, the text area
// between them, and the wheel, which steps while stepping is on. GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Rect.h"
#include "gui/widgets/Control.h"

#include <functional>

class TButton;
class TIncDecButtonPair;

class TPopUpMenuBase : public TControl {
public:
  // A wheel step (WheelStep) while the menu is enabled and stepping is on.
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;
  // The step buttons enabled while stepping is and the menu is, the arrow with the menu.
  void OnEnabledChanged() override;

  TButton* ArrowButton() const { return mArrowButton.Get(); }

  bool mSteppingEnabled;

protected:
  // Only the menus that build on it make and end one.
  explicit TPopUpMenuBase(bool steppingEnabled);
  ~TPopUpMenuBase() override;

  // One step down (towards the next entry) or up; whether the wheel was taken.
  virtual bool WheelStep(bool down) = 0;

  // A new hidden, auto-repeating arrow button in place of the old one, the last child; a click
  // on it runs the action.
  void ReplaceArrowButton(std::function<void()> openAction);
  // The buttons in place of the old ones (none with null), the last child.
  void ReplaceStepButtons(TIncDecButtonPair* buttons);
  // The menu's rectangle without the step buttons (when shown) and the arrow (when visible).
  TRectT<int> TextArea(bool stepButtonsShown) const;

  TPtr<TButton> mArrowButton;
  TPtr<TIncDecButtonPair> mStepButtons;
};
