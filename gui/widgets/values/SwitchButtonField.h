#pragma once

// TSwitchButtonField<T> (T = int, float or bool): a row or column of push buttons of which the
// one whose index is the value shows pressed (floats round half up: 1.5 presses button 2); a
// value outside the indices leaves all raised. A click on button i sets the value to i.
//
// The bool field has two buttons, 0 for false and 1 for true, and exactly one of them is
// always pressed; its buttons share their borders (spacing 0).
//
// It is also a drop target (when mAcceptsDrops is set): a dragged item held over a button for
// more than half a second selects that button, as a drop on it does; while an item hovers, the
// button under it wears the skin's highlight frame.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/values/Point.h"
#include "gui/widgets/buttons/ButtonField.h"

#include <type_traits>

class TDragContent;
class TObservable;
class TObservableEnumBase;
template <class T>
class TValue;

template <class T>
class TSwitchButtonField : public TButtonField {
public:
  enum TClickCode : int {
    kLeftClick = 0,
    kRightClick = 1,
  };

  TSwitchButtonField(TValue<T>* value, int count, bool vertical);
  // A row with the enumeration's value names as texts, bound to the enumeration (int fields;
  // the others get the texts but no value).
  explicit TSwitchButtonField(TObservableEnumBase* value);
  // Two adjacent buttons, labelled "1" and "2" until the owner names them.
  explicit TSwitchButtonField(TValue<bool>* value)
    requires std::is_same_v<T, bool>;
  ~TSwitchButtonField() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnter(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnTimerTick() override;
  void DrawOverlay(TSurface& port) override;
  void OnResized() override;
  void OnButtonsChanged() override;

  // ---- slots, in order
  // Pressed states, then shapes.
  virtual void UpdateButtons();
  // The row's or column's end looks on the first and last button, the plain one between.
  virtual void UpdateShapes();
  virtual void UpdatePressedStates();

  // The index the value selects (-1 without a value).
  int SelectedIndex() const;
  // The button under a point in window coordinates, or -1.
  int ButtonIndexAt(const TPointT<int>& point) const;
  bool IsDropHovering() const { return mDropHover; }

  // After a click has set the value: 0 left, 1 right click.
  TDelegate<void(int)> mChangeNotification;
  // After a drop has selected its button.
  TDelegate<void(int, int, TDragContent*, int)> mDropNotification;
  // Whether dragged items may hover and drop on the field.
  bool mAcceptsDrops = false;

private:
  void Select(int index, bool rightClick);
  void StopDropHover();
  void Bind(TValue<T>* value);

  TWeakPtr<TValue<T>> mValue;
  bool mDropHover = false;
  TPointT<int> mDropPosition{-1, -1};
  TStopwatch mDropStopwatch;
};

extern template class TSwitchButtonField<int>;
extern template class TSwitchButtonField<float>;
extern template class TSwitchButtonField<bool>;
