/*
 * Maps a model value to the index of the pressed button and back. Clicks, long hovers and drops
 * all end in Select, which writes the index to the value; the value's change notifier then calls
 * UpdatePressedStates. Drag handling shares mDropHover, mDropPosition, a stopwatch and the timer:
 * entering starts them, moves update the position, and leaving or dropping ends the hover. The
 * value is held weakly, and without one no button is pressed.
 */
#include "gui/widgets/values/SwitchButtonField.h"

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"

#include <cmath>
#include <type_traits>

namespace {

constexpr int kSwitchFieldTimerMs = 100;
// Checked only on timer ticks and must be exceeded, so the selection comes on the first tick after
// 500 ms, up to about 100 ms later.
constexpr float kSwitchFieldHoverMs = 500.0f;

}  // namespace

template <class T>
TSwitchButtonField<T>::TSwitchButtonField(TValue<T>* value, int count, bool vertical) : TButtonField(count, vertical) {
  Bind(value);
}

template <class T>
TSwitchButtonField<T>::TSwitchButtonField(TValue<bool>* value)
  requires std::is_same_v<T, bool>
    : TButtonField(2, false) {
  // Explicit instantiation compiles the body for every T; only the bool field gets here.
  if constexpr (std::is_same_v<T, bool>) {
    Bind(value);
  }
  SetSpacing(0);
}

// A null enumeration gives a field with no buttons and no value. The count is needed before the
// body runs, because the base class is built with it.
template <class T>
TSwitchButtonField<T>::TSwitchButtonField(TObservableEnumBase* value)
    : TButtonField(value ? int(value->GetValueNames().size()) : 0, false) {
  if (value) {
    SetButtonTexts(value->GetValueNames());
  }
  if constexpr (std::is_same_v<T, int>) {
    Bind(value);
  } else {
    Bind(nullptr);
  }
}

// Called once, from a constructor: it does not take the notifier off an earlier value, so binding
// a second time would leave that one registered.
template <class T>
void TSwitchButtonField<T>::Bind(TValue<T>* value) {
  mValue = value;
  mClickCallback = [this](int index) { Select(index, false); };
  mRightClickCallback = [this](int index) { Select(index, true); };
  if (value) {
    value->template AddDidChangeNotifier<&TSwitchButtonField::UpdatePressedStates>(this);
  }
  // A virtual call during construction: it reaches this class's version, not an override in a
  // derived class.
  UpdateButtons();
}

template <class T>
TSwitchButtonField<T>::~TSwitchButtonField() {
  // A drag may still be hovering, with the timer running, when the field goes away.
  StopTimer();
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TSwitchButtonField::UpdatePressedStates>(this);
  }
}

template <class T>
int TSwitchButtonField<T>::SelectedIndex() const {
  const TValue<T>* value = mValue.Get();
  if (!value) {
    // No button has index -1, so all of them end up raised.
    return -1;
  }
  if constexpr (std::is_same_v<T, float>) {
    // Rounded half up (2.49 presses button 2, 2.5 button 3). Floor rather than a cut toward
    // zero: the two agree on every value of the fields' ranges, which start at 0, but a cut
    // would press button 0 for values down to -1, which lie outside the indices.
    return int(std::floor(value->Value() + 0.5f));
  } else {
    return int(value->Value());
  }
}

template <class T>
void TSwitchButtonField<T>::UpdateButtons() {
  UpdatePressedStates();
  UpdateShapes();
}

// Writes the state of every button, so the one pressed before is raised in the same pass. Base
// state 0 is pressed and 1 is raised; value 5 in a field of three buttons matches none and gives
// 1, 1, 1.
template <class T>
void TSwitchButtonField<T>::UpdatePressedStates() {
  const int selected = SelectedIndex();
  for (int i = 0; i < ButtonCount(); ++i) {
    ButtonAt(i)->SetBaseState(i == selected ? 0 : 1);
  }
}

// Four buttons get looks 3, 0, 0, 4 in a row and 5, 0, 0, 6 in a column. A lone button has no
// neighbour to join and keeps the look it has. Only buttons whose look changes are redrawn.
template <class T>
void TSwitchButtonField<T>::UpdateShapes() {
  const int count = ButtonCount();
  if (count < 2) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    int shape = 0;
    if (i == 0) {
      shape = IsVertical() ? 5 : 3;
    } else if (i == count - 1) {
      shape = IsVertical() ? 6 : 4;
    }
    if (ButtonAt(i)->mStyle != shape) {
      ButtonAt(i)->mStyle = shape;
      ButtonAt(i)->Invalidate();
    }
  }
}

template <class T>
void TSwitchButtonField<T>::OnResized() {
  TButtonField::OnResized();
  UpdateShapes();
}

// Another button at the end turns the former last one into a middle one, so the looks are worked
// out again along with the pressed states.
template <class T>
void TSwitchButtonField<T>::OnButtonsChanged() {
  UpdateButtons();
}

// Does not touch the buttons itself: their states follow from the value's change notifier. Without
// a value only the notification goes out.
template <class T>
void TSwitchButtonField<T>::Select(int index, bool rightClick) {
  if (TValue<T>* value = mValue.Get()) {
    if constexpr (std::is_same_v<T, bool>) {
      value->SetValue(index != 0);
    } else {
      value->SetValue(T(index));
    }
  }
  // Selections by hover and by drop arrive here as well and are reported as left clicks.
  mChangeNotification(rightClick ? kRightClick : kLeftClick);
}

template <class T>
int TSwitchButtonField<T>::ButtonIndexAt(const TPointT<int>& point) const {
  for (int i = 0; i < ButtonCount(); ++i) {
    if (ButtonAt(i)->AbsoluteRect().ContainsPoint(point)) {
      return i;
    }
  }
  return -1;
}

// Neither the content nor the position is looked at, so an owner that wants only certain items has
// to check them itself.
template <class T>
bool TSwitchButtonField<T>::AcceptsDrop(int x, int y, TDragContent* content, int operation) {
  return mAcceptsDrops && IsEnabled();
}

template <class T>
void TSwitchButtonField<T>::OnDragEnter(int x, int y, TDragContent* content) {
  // A second entry of the same drag keeps the time the item has hovered so far.
  if (mDropHover) {
    return;
  }
  mDropHover = true;
  mDropStopwatch.Restart();
  mDropPosition = {x, y};
  StartTimer(kSwitchFieldTimerMs);
  Invalidate();
}

// Moving does not restart the stopwatch, which counts from the entry or from the last time it ran
// out. The redraw moves the highlight frame to the button now under the pointer.
template <class T>
void TSwitchButtonField<T>::OnDragMove(int x, int y, TDragContent* content) {
  if (mDropHover && mDropPosition != TPointT<int>{x, y}) {
    mDropPosition = {x, y};
    Invalidate();
  }
}

template <class T>
void TSwitchButtonField<T>::OnTimerTick() {
  if (!mDropHover || mDropStopwatch.ElapsedMilliseconds() <= kSwitchFieldHoverMs) {
    return;
  }
  // Restarted before the lookup, so time spent between buttons uses up an interval too. An item
  // held still selects its button again after each further interval, with a notification each
  // time.
  mDropStopwatch.Restart();
  const int index = ButtonIndexAt(mDropPosition);
  if (index >= 0) {
    Select(index, false);
  }
}

// Leaves mDropPosition alone, because OnDrop still looks up its button from it afterwards.
template <class T>
void TSwitchButtonField<T>::StopDropHover() {
  mDropHover = false;
  StopTimer();
}

template <class T>
void TSwitchButtonField<T>::OnDragLeave(int x, int y, TDragContent* content) {
  if (!mDropHover) {
    return;
  }
  StopDropHover();
  mDropPosition = {-1, -1};
  Invalidate();
}

template <class T>
void TSwitchButtonField<T>::OnDrop(int x, int y, TDragContent* content, int operation) {
  // Only a drag that entered the field may drop on it.
  if (!mDropHover) {
    return;
  }
  StopDropHover();
  // Uses the last hover position, the one the highlight was drawn for; x and y only go on to the
  // notification. A drop between buttons selects nothing but is still reported.
  const int index = ButtonIndexAt(mDropPosition);
  if (index >= 0) {
    Select(index, false);
  }
  mDropNotification(x, y, content, operation);
  Invalidate();
}

template <class T>
void TSwitchButtonField<T>::DrawOverlay(TSurface& port) {
  TButtonField::DrawOverlay(port);
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!mDropHover || !skin || !colours) {
    return;
  }
  const int index = ButtonIndexAt(mDropPosition);
  if (index < 0) {
    return;
  }
  const TRectT<int> button = ButtonAt(index)->AbsoluteRect();
  // Drawn one pixel inside the button on each side: a button of 40 × 18 gets a frame of 38 × 16.
  skin->DrawHighlightFrame(port, {button.mX + 1, button.mY + 1, button.mWidth - 2, button.mHeight - 2},
                           colours->mSelected_Button_Back.Value(), colours->mSelected_Button_Font.Value(), 2.0f,
                           0.25f);
}

template class TSwitchButtonField<int>;
template class TSwitchButtonField<float>;
template class TSwitchButtonField<bool>;
