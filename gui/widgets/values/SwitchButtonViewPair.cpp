/*
 * Places a switch and its label next to each other and turns clicks on the label into clicks on
 * the switch. Sizes travel both ways: Layout fits the pair around its children, while OnResized
 * fits the label into the pair. Each step can set off the other, so mInLayout and mInResize mark
 * which one is running and hold the other back.
 */
#include "gui/widgets/values/SwitchButtonViewPair.h"

#include "base/core/ScopedFlag.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"

#include <algorithm>

namespace {
constexpr int kSwitchPairLabelEnabledStyle = 1;
constexpr int kSwitchPairLabelDisabledStyle = 3;

}  // namespace

template <class T>
TSwitchButtonViewPair<T>::TSwitchButtonViewPair(TSwitchButton<T>* switchButton, const TString& labelText,
                                                int labelWidth)
    : mSwitch(switchButton) {
  mLabel = new TTextView(labelText, kSwitchPairLabelEnabledStyle, 0, 0);
  if (labelWidth != -1) {
    mLabel->SetSize(labelWidth, mLabel->Height());
  }
  // Layout takes left and right from mFirst and mSecond, not from the order of the children, so
  // both must be set before it is called.
  mFirst = switchButton;
  mSecond = mLabel.Get();
  InsertChild(switchButton, ChildCount());
  InsertChild(mLabel.Get(), ChildCount());
  Layout();
}

template <class T>
TSwitchButtonViewPair<T>::TSwitchButtonViewPair(const TString& labelText, TSwitchButton<T>* switchButton,
                                                int labelWidth)
    : mSwitch(switchButton) {
  mLabel = new TTextView(labelText, kSwitchPairLabelEnabledStyle, 0, 0);
  mLabel->SetSize(labelWidth, mLabel->Height());
  mFirst = mLabel.Get();
  mSecond = switchButton;
  InsertChild(mLabel.Get(), ChildCount());
  InsertChild(switchButton, ChildCount());
  Layout();
}

template <class T>
TSwitchButtonViewPair<T>::TSwitchButtonViewPair(const TString& labelText, TSwitchButton<T>* switchButton)
  requires std::is_same_v<T, float>
    : TSwitchButtonViewPair(labelText, switchButton, kFloatLabelWidth) {}

template <class T>
TSwitchButtonViewPair<T>::~TSwitchButtonViewPair() = default;

// A label of 60 × 16 and a switch of 18 × 18 make a pair of 78 × 18, with the second child at x
// 60. Does nothing until both children are known, or once one of them has gone.
template <class T>
void TSwitchButtonViewPair<T>::Layout() {
  TView* first = mFirst.Get();
  TView* second = mSecond.Get();
  if (mInLayout || !first || !second) {
    return;
  }
  // Held while SetSize runs, so that OnResized does not resize the label in answer to the pair's
  // own layout.
  const TScopedFlag inLayout(mInLayout);
  first->SetPosition(0, 0);
  second->SetPosition(first->Width(), 0);
  SetSize(first->Width() + second->Width(), std::max(first->Height(), second->Height()));
}

template <class T>
void TSwitchButtonViewPair<T>::OnChildResized(TView* child) {
  // A child that changes its size by itself makes the pair fit again. When OnResized is the one
  // resizing the label, a layout would override the size the pair has just been given.
  if (!mInResize) {
    Layout();
  }
}

template <class T>
void TSwitchButtonViewPair<T>::OnResized() {
  TControl::OnResized();
  if (mInLayout || mInResize || !mSwitch) {
    return;
  }
  const TScopedFlag inResize(mInResize);
  // A pair 100 wide with a switch of 18 leaves the label 82; a pair narrower than its switch
  // leaves 0, not a negative width.
  const int width = std::max(0, Width() - mSwitch->Width());
  if constexpr (std::is_same_v<T, float>) {
    // A row of captioned switches lines up its labels with the switches' height (the label
    // keeps its own when it is the right-hand child).
    const TView* second = mSecond.Get();
    mLabel->SetSize(width, second ? second->Height() : mLabel->Height());
  } else {
    mLabel->SetSize(width, mLabel->Height());
  }
}

// Takes presses on the label only, and none while the pair or its switch is disabled.
template <class T>
bool TSwitchButtonViewPair<T>::WantsMouseCapture(int x, int y, int modifiers) {
  if (!IsEnabled() || !mSwitch || !mSwitch->IsEnabled() || !mLabel->ContainsPoint(x, y)) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

template <class T>
bool TSwitchButtonViewPair<T>::OnLeftButtonUp(int x, int y, int modifiers) {
  const TGuiEventTarget* capture = MouseCaptureView();
  // The release counts only if the press was captured by the pair or its switch. Auto-repeat
  // events and a release outside the pair change nothing.
  const bool held = capture && (capture == this || capture == mSwitch.Get());
  if (!held || (modifiers & kMouseAutoRepeat) || !ContainsPoint(x, y) || !mSwitch) {
    return false;
  }
  // Value() is the linked value object, not the on state: a switch without one has nothing to
  // toggle, though the release still counts as handled.
  if (mSwitch->Value()) {
    mSwitch->SetOn(!mSwitch->IsOn());
    if constexpr (std::is_same_v<T, float>) {
      // A device parameter's switch reports its edits from the click notification; the
      // label's click is the switch's.
      mSwitch->mClickNotification(TSwitchButton<T>::kLeftClick);
    }
  }
  return true;
}

// Disabling the switch passes on to both of its buttons through its own OnEnabledChanged.
template <class T>
void TSwitchButtonViewPair<T>::OnEnabledChanged() {
  mLabel->SetColourStyle(IsEnabled() ? kSwitchPairLabelEnabledStyle : kSwitchPairLabelDisabledStyle);
  if (mSwitch) {
    mSwitch->SetEnabled(IsEnabled());
  }
}

template class TSwitchButtonViewPair<bool>;
template class TSwitchButtonViewPair<float>;
