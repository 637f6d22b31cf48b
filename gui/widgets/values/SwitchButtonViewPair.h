#pragma once

// TSwitchButtonViewPair<T> (T = bool or float): a switch and its text label side by side (either way round);
// clicking the label acts as clicking the switch. The pair is as wide as both and as high as
// the higher; resizing the pair gives the label the width the switch leaves.
//
// The float member captions a device parameter's switch: its label, 60 wide, stands left of the
// switch, and when the pair is resized the label also takes the switch's height. A click on it
// writes 1 while the value is 0.5 or less and 0 above, and reports itself as the switch's own
// left click. Disabling the pair dims the label and disables the switch.
//
//   TPtr<TView> pair = new TSwitchButtonViewPair<float>(TString(u"Auto DC"), autoDcSwitch.Get());
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/widgets/Control.h"

#include <type_traits>

class TTextView;
template <class T>
class TSwitchButton;

template <class T>
class TSwitchButtonViewPair : public TControl {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, float>, "switch view pairs exist for bool and float");

public:
  static constexpr int kFloatLabelWidth = 60;

  // The switch left, the label right; a label width of -1 keeps the label's own width.
  TSwitchButtonViewPair(TSwitchButton<T>* switchButton, const TString& labelText, int labelWidth);
  // The label left, the switch right; the width is always applied.
  TSwitchButtonViewPair(const TString& labelText, TSwitchButton<T>* switchButton, int labelWidth);
  // The label left, kFloatLabelWidth wide, then the switch (sized by the caller).
  TSwitchButtonViewPair(const TString& labelText, TSwitchButton<T>* switchButton)
    requires std::is_same_v<T, float>;
  ~TSwitchButtonViewPair() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnEnabledChanged() override;

  TTextView* Label() const { return mLabel.Get(); }
  TSwitchButton<T>* Switch() const { return mSwitch.Get(); }

private:
  void Layout();

  TWeakPtr<TView> mFirst;
  TWeakPtr<TView> mSecond;
  bool mInLayout = false;
  bool mInResize = false;
  TPtr<TTextView> mLabel;
  TPtr<TSwitchButton<T>> mSwitch;
};

extern template class TSwitchButtonViewPair<bool>;
extern template class TSwitchButtonViewPair<float>;
