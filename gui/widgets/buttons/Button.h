#pragma once

// TButton: the push button. It shows a caption and/or two bitmaps (raised in the up states,
// pressed in the down ones) through the skin's button looks chosen by its style, follows the
// mouse with four states (1 normal, 2 hover, 0 pressed or on, 3 hover while on) and runs its
// actions when a mouse button is released over it; with auto-repeat it runs them again on
// every synthetic repeat release of the held button. The base state, set from outside, is
// where it returns when the mouse leaves (switch buttons show which one is on so).
//
//   TPtr<TButton> button = new TButton();
//   button->SetText(TString(u"Render"));      // an unsized button takes its text's width × 18
//   button->mLeftClickAction = [this] { Render(); };
//
// Styles: 0 the standard button, 1 round when square, 2 to 6 the variants of rows and columns
// (2 single, 3 first and 4 last of a row, 5 first and 6 last of a column), 7 plain, 8 and 9
// tabs; others draw nothing. A button colour other than black draws styles 0 and 2 to 6 with it
// as the face and the second colour as the caption.
// The outermost pixel ring is not part of the button. GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/widgets/Control.h"

#include <functional>

class TBitmap;

class TButton : public TControl {
public:
  using TAction = std::function<void()>;

  TButton();

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnMoved() override;
  void OnVisibilityChanged() override;
  void OnEnabledChanged() override;
  void UpdateMappingFrame() override;

  const TString& Text() const { return mText; }
  // Nothing for an equal text; an unsized button with a text takes (width + 4) × 18.
  void SetText(const TString& text);
  TBitmap* PressedBitmap() const { return mPressedBitmap.Get(); }
  TBitmap* RaisedBitmap() const { return mRaisedBitmap.Get(); }
  // Colour-keys both with black; an unsized button with both takes (wider + 4) × 18.
  void SetBitmaps(TBitmap* pressed, TBitmap* raised, bool clearText);
  int BaseState() const { return mBaseState; }
  int CurrentState() const { return mCurrentState; }
  // 2 over a button whose base state is 1, else 3.
  int HoverState() const { return mBaseState == 1 ? 2 : 3; }
  // Sets both the base and the current state.
  void SetBaseState(int state);
  // The left-click action with arguments and the key-binding action, from one function.
  void SetAction(TKeyBindingAction::TFunction function);
  void ClearRightClickActionWithArguments() { mRightClickActionWithArguments = TKeyBindingAction(); }
  void SetFontRole(int role);
  int FontRole() const { return mFontRole; }
  void SetTextAlignment(int alignment);
  int TextAlignment() const { return mTextAlignment; }
  void SetHighlight(bool highlight);
  bool Highlight() const { return mHighlight; }

  // Set by assignment (then Invalidate when it shows).
  TAction mLeftClickAction;
  TKeyBindingAction mLeftClickActionWithArguments;
  TAction mRightClickAction;
  TKeyBindingAction mRightClickActionWithArguments;
  int mStyle = 0;
  TColor mButtonColor{0, 0, 0};
  TColor mSecondColor{0, 0, 0};
  bool mAutoRepeat = false;
  bool mRepeatAtOnce = false;

private:
  void SetCurrentState(int state);
  // Over the button for a release: a repeat release of an auto-repeating button, or inside.
  bool IsReleaseOver(int x, int y, int modifiers) const;
  // The release of a click with either button; true when handled.
  bool EndClick(int x, int y, int modifiers, bool rightButton);
  // Runs the action with arguments, else the plain one; false when there is neither.
  static bool RunClickAction(TKeyBindingAction& withArguments, const TAction& action, bool repeat);
  void FitButtonMappingFrame();

  TString mText;
  int mFontRole = 0;
  int mTextAlignment = 2;
  bool mHighlight = false;
  int mCurrentState = 1;
  int mBaseState = 1;
  TPtr<TBitmap> mPressedBitmap;
  TPtr<TBitmap> mRaisedBitmap;
};
