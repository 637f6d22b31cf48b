/*
 * Keeps two push buttons in step with one model value. A click goes through OnClicked to SetOn,
 * which writes the value; the value's change notifier then calls UpdateButtons, which shows the
 * new state, so a change made elsewhere takes the same path. The value is held weakly and may be
 * absent, in which case the switch shows off and writes nothing. The style chosen at construction
 * decides sizes, looks, and whether both buttons show or one at a time.
 */
#include "gui/widgets/values/SwitchButton.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "document/ObservableValue.h"
#include "gui/widgets/buttons/Button.h"

#include <type_traits>

namespace {

constexpr int kSwitchButtonPressed = 0;
constexpr int kSwitchButtonRaised = 1;

// The button looks of styles 2 to 5.
constexpr int kSwitchButtonSingleStyles[4] = {7, 0, 1, 2};

TBitmap* SwitchButtonBitmap(const char16_t* file) {
  // One picture per file for every switch, whatever its value type.
  return TBitmapCache::Instance()->GetRecolorableBitmap<TSwitchButton<bool>, 0>(TString(file));
}

}  // namespace

template <class T>
TSwitchButton<T>::TSwitchButton(TValue<T>* value, int style) : mValue(value), mStyle(style) {
  mOnButton = new TButton();
  mOffButton = new TButton();
  mOnButton->mLeftClickAction = [this] { OnClicked(true, false); };
  mOnButton->mRightClickAction = [this] { OnClicked(true, true); };
  mOffButton->mLeftClickAction = [this] { OnClicked(false, false); };
  mOffButton->mRightClickAction = [this] { OnClicked(false, true); };
  if (IsSingleButton()) {
    mOnButton->SetBitmaps(SwitchButtonBitmap(u"Icons/SwitchOn.bmp"), nullptr, true);
    mOffButton->SetBitmaps(nullptr, SwitchButtonBitmap(u"Icons/SwitchOff.bmp"), true);
  } else {
    mOnButton->SetText(ExpandProductPlaceholders(TString(u"On")));
    mOffButton->SetText(ExpandProductPlaceholders(TString(u"Off")));
  }
  InsertChild(mOnButton.Get(), ChildCount());
  InsertChild(mOffButton.Get(), ChildCount());
  // Registered only when there is a value; the destructor removes the same notifier.
  if (value) {
    value->template AddDidChangeNotifier<&TSwitchButton::UpdateButtons>(this);
  }
  switch (style) {
    case 0:
      SetSize(60, 18);
      break;
    case 1:
      SetSize(18, 60);
      break;
    default:
      SetSize(18, 18);
      break;
  }
  // Sets the first state. No listener can be attached to mUpdateNotification yet, so owners don't
  // hear this update.
  UpdateButtons();
}

template <class T>
TSwitchButton<T>::~TSwitchButton() {
  // The value may have gone before the switch, and then there is nothing to remove. While it
  // lives, it must not keep a notifier to a destroyed switch.
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TSwitchButton::UpdateButtons>(this);
  }
}

// The float member's two are inline in the header.
template <class T>
bool TSwitchButton<T>::IsOn() const {
  const TValue<T>* value = mValue.Get();
  return value && value->Value() != T(0);
}

// Compiled from here for bool and int only. The float specialisations in the header must be
// declared before the instantiations at the end of the file, which then leave them alone.
template <class T>
void TSwitchButton<T>::SetOn(bool on) {
  if (TValue<T>* value = mValue.Get()) {
    if constexpr (std::is_same_v<T, bool>) {
      value->SetValue(on);
    } else {
      value->SetValue(on ? T(1) : T(0));
    }
  }
}

// Runs on value changes, on resizing and at construction, so mUpdateNotification does not by
// itself mean that the value changed.
template <class T>
void TSwitchButton<T>::UpdateButtons() {
  const bool on = IsOn();
  if (IsSingleButton()) {
    // With a single button the two states are fixed and only the visibility swaps; exactly one of
    // the two shows.
    mOnButton->SetBaseState(kSwitchButtonPressed);
    mOffButton->SetBaseState(kSwitchButtonRaised);
    mOnButton->SetVisible(on);
    mOffButton->SetVisible(!on);
  } else {
    mOnButton->SetVisible(true);
    mOffButton->SetVisible(true);
    mOnButton->SetBaseState(on ? kSwitchButtonPressed : kSwitchButtonRaised);
    mOffButton->SetBaseState(on ? kSwitchButtonRaised : kSwitchButtonPressed);
  }
  mUpdateNotification();
}

template <class T>
void TSwitchButton<T>::OnClicked(bool onButton, bool rightClick) {
  // A toggle keeps no earlier number: an int value of 5 counts as on, so one click writes 0 and
  // the next writes 1, not 5. With two buttons, a click on the button of the current state writes
  // that state again.
  SetOn(IsSingleButton() ? !IsOn() : onButton);
  // Left and right clicks write the same value and differ only in this code, which goes out after
  // the write.
  mClickNotification(rightClick ? kRightClick : kLeftClick);
}

template <class T>
void TSwitchButton<T>::OnResized() {
  TControl::OnResized();
  const int width = Width();
  const int height = Height();
  switch (mStyle) {
    case 0:
      // The halves overlap by 2 pixels so that their borders coincide.
      mOnButton->SetPosition(0, 0);
      // At width 61 the On half is 31 wide and the Off half starts at 29 with 32, ending at 61:
      // the remainder term gives the odd pixel to the second half. Style 1 does the same with the
      // height.
      mOnButton->SetSize(width / 2 + 1, height);
      mOffButton->SetPosition(width / 2 - 1, 0);
      mOffButton->SetSize(width / 2 + width % 2 + 1, height);
      mOnButton->mStyle = 3;
      mOffButton->mStyle = 4;
      break;
    case 1:
      mOnButton->SetPosition(0, 0);
      mOnButton->SetSize(width, height / 2 + 1);
      mOffButton->SetPosition(0, height / 2 - 1);
      mOffButton->SetSize(width, height / 2 + height % 2 + 1);
      mOnButton->mStyle = 5;
      mOffButton->mStyle = 6;
      break;
    default: {
      mOnButton->SetPosition(0, 0);
      mOnButton->SetSize(width, height);
      mOffButton->SetPosition(0, 0);
      mOffButton->SetSize(width, height);
      // Style 3, for example, gives look 0. The range check keeps the index inside the table, and
      // styles beyond 5 fall back to look 0.
      const int look = mStyle >= 2 && mStyle <= 5 ? kSwitchButtonSingleStyles[mStyle - 2] : 0;
      mOnButton->mStyle = look;
      mOffButton->mStyle = look;
      break;
    }
  }
  // The looks were assigned straight to the fields, so the redraw has to be asked for here.
  mOnButton->Invalidate();
  mOffButton->Invalidate();
  UpdateButtons();
}

// The hidden button of a single-button switch is set too, so it is in the right state when it
// appears.
template <class T>
void TSwitchButton<T>::OnEnabledChanged() {
  mOnButton->SetEnabled(IsEnabled());
  mOffButton->SetEnabled(IsEnabled());
}

template <class T>
void TSwitchButton<T>::SetButtonBitmaps(TBitmap* normal, TBitmap* alternate, bool clearText) {
  mOnButton->SetBitmaps(normal, alternate, clearText);
  mOffButton->SetBitmaps(normal, alternate, clearText);
}

template <class T>
void TSwitchButton<T>::SetTexts(const TString& onText, const TString& offText) {
  SetOnText(onText);
  SetOffText(offText);
}

// In the single-button styles this caption shows only while the switch is on; a caption for both
// states needs SetOffText as well.
template <class T>
void TSwitchButton<T>::SetOnText(const TString& text) {
  mOnButton->SetBitmaps(nullptr, nullptr, false);
  mOnButton->SetText(text);
}

template <class T>
void TSwitchButton<T>::SetOffText(const TString& text) {
  mOffButton->SetBitmaps(nullptr, nullptr, false);
  mOffButton->SetText(text);
}

template <class T>
void TSwitchButton<T>::SetButtonsHighlight(bool highlight) {
  mOnButton->SetHighlight(highlight);
  mOffButton->SetHighlight(highlight);
}

// The member bodies live in this file, so another value type needs its own line here and an extern
// one in the header.
template class TSwitchButton<bool>;
template class TSwitchButton<float>;
template class TSwitchButton<int>;
