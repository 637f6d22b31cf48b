#pragma once

// TTextLinkView: a piece of text that acts like a button. It lights up and is underlined while
// the pointer is over it and runs a callback when clicked (released over it after a press on
// it). The text, its font, alignment and colour style live in a hidden text view that only
// lends them to the link.
//
//   TPtr<TTextLinkView> link = new TTextLinkView(TString(u"Open the manual"), 1);
//   link->mLeftClickAction = [] { OpenManual(); };
//   link->mRightClickAction = [this] { ShowLinkMenu(); };   // a right click runs only this
//
// A right click runs the right callback when one is set, else the left one, never both: a link
// that opens a menu on a right click must not also be followed. The details forms (kind 0 and
// the auto-repeat flag) take precedence over the plain ones. A link without callbacks is
// underlined on hover but not brightened. GUI thread only.

#include "app/keyboard/KeyboardBindings.h"
#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/widgets/Control.h"

#include <functional>

class TTextView;

class TTextLinkView : public TControl {
public:
  using TAction = std::function<void()>;

  // The text view gets the text, the colour style, alignment 0 and font role 0; the link takes
  // its size (the text's).
  TTextLinkView(const TString& text, int colourStyle);

  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnMoved() override;
  void OnVisibilityChanged() override;
  void OnEnabledChanged() override;

  // The hidden view that holds text, font, alignment and colour style.
  TTextView* TextView() const { return mTextView.Get(); }
  bool IsHovered() const { return mHovered; }
  bool HasCallbacks() const;
  // The colours the link draws with now: the text (dimmed or brightened) and the background.
  TColor CurrentTextColor() const;
  TColor BackgroundColor() const;

  // Set by assignment.
  TAction mLeftClickAction;
  TKeyBindingAction mLeftClickActionWithArguments;
  TAction mRightClickAction;
  TKeyBindingAction mRightClickActionWithArguments;

private:
  // The release that may run a callback: enabled, holding the capture, over the link and no
  // auto-repeat.
  bool IsClickRelease(int x, int y, int modifiers) const;
  // The colour style's text colour before the enabled and hover changes.
  TColor StyleTextColor() const;
  void SetHovered(bool hovered);

  TPtr<TTextView> mTextView;
  bool mHovered = false;
};
