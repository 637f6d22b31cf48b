#pragma once

// TSwitchButton<T> (T = bool, float or int): an on/off switch over a model value made of two
// push buttons. Styles 0 and 1 show "On" and "Off" side by side (0) or stacked (1), the one of
// the current state pressed; styles 2 to 5 show one button that changes its look (the On
// button, pressed, while on; the Off button, raised, while off) with the pictures
// "Icons/SwitchOn.bmp" and "Icons/SwitchOff.bmp", in the button looks 7, 0, 1 and 2.
// Clicks set on or off (styles 0, 1) or toggle (2 to 5). Bool and int values are on when
// non-zero, float values above 0.5 (so 0.5 itself is off); on and off are written as
// true/false or 1/0, through SetValue, so observers and undo see an ordinary change.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Serializable.h"
#include "gui/widgets/Control.h"

class TBitmap;
class TButton;
class TObservable;

template <class T>
class TSwitchButton : public TControl {
public:
  enum TClickCode : int {
    kLeftClick = 0,
    kRightClick = 1,
  };

  TSwitchButton(TValue<T>* value, int style);
  ~TSwitchButton() override;

  void OnResized() override;
  void OnEnabledChanged() override;

  bool IsOn() const;
  // Writes the on or off value into the linked value; nothing without one.
  void SetOn(bool on);
  int Style() const { return mStyle; }
  TValue<T>* Value() const { return mValue.Get(); }
  TButton* OnButton() const { return mOnButton.Get(); }
  TButton* OffButton() const { return mOffButton.Get(); }

  // The same two pictures on both buttons.
  void SetButtonBitmaps(TBitmap* normal, TBitmap* alternate, bool clearText);
  void SetTexts(const TString& onText, const TString& offText);
  // Clear that button's pictures and set its caption.
  void SetOnText(const TString& text);
  void SetOffText(const TString& text);
  void SetButtonsHighlight(bool highlight);

  // After a click has set the value: 0 left, 1 right click.
  TDelegate<void(int)> mClickNotification;
  // After every update of the buttons.
  TDelegate<void()> mUpdateNotification;

private:
  void UpdateButtons();
  void OnClicked(bool onButton, bool rightClick);
  bool IsSingleButton() const { return mStyle >= 2; }

  TWeakPtr<TValue<T>> mValue;
  int mStyle;
  TPtr<TButton> mOnButton;
  TPtr<TButton> mOffButton;
};

// A float value is a parameter's continuous value read as a flag: only what lies above the
// middle counts as on, so that a value resting at 0.5 reads the same everywhere it is shown.
template <>
inline bool TSwitchButton<float>::IsOn() const {
  const TValue<float>* value = mValue.Get();
  return value && value->Value() > 0.5f;
}

template <>
inline void TSwitchButton<float>::SetOn(bool on) {
  if (TValue<float>* value = mValue.Get()) {
    value->SetValue(on ? 1.0f : 0.0f);
  }
}

extern template class TSwitchButton<bool>;
extern template class TSwitchButton<float>;
extern template class TSwitchButton<int>;
