#pragma once

// TRotaryEncoder<float>: the knob of device panels, 36 × 36, turned by vertical movement: one
// pixel up turns it by 1/250 of the range (1/6250 with Control), counted only once a movement
// passes the UI-scale threshold (ValueDragWarp.h), so slow movements add up. A double click
// without movement resets it to its default. With the warp preference on the pointer is hidden
// while turning, wraps within the knob's height and comes back where the press began; when it
// cannot be moved the plain movements count. Mode 1 makes the middle a snap point.
// GUI thread only.

#include "base/values/Range.h"
#include "gui/widgets/values/ValueControlBase.h"
#include "gui/widgets/values/ValueDragWarp.h"

#include <type_traits>

template <class T>
class TValueConverter;
template <class T>
class TValue;
class TObservable;

template <class T>
class TRotaryEncoder : public TValueControlBase<T> {
  static_assert(std::is_same_v<T, float>, "rotary encoders exist for float");

public:
  TRotaryEncoder(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);
  ~TRotaryEncoder() override;

  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  // ---- slots, in order
  // A user edit; true while the right button is held. Does nothing here.
  virtual void OnValueEdited(bool rightButton) {}

  // The drag value while holding the capture, else the model value.
  T CurrentValue() const;
  // The position of the value in the range, 0 for an empty range.
  float Fraction() const;
  using TValueControlBase<T>::Value;
  using TValueControlBase<T>::Range;
  using TValueControlBase<T>::DefaultValue;
  using TValueControlBase<T>::Mode;
  using TValueControlBase<T>::ValueConverter;

private:
  // The pointer in window coordinates; the event point without a window to ask.
  TPointT<int> PointerPosition(int x, int y) const;

  T mDragValue;
  bool mResetPending = false;
  bool mDragged = false;
  TPointT<int> mSavedPointer;
  TPointT<int> mPressPointer;
  TValueDragWarp mWarp;
};

extern template class TRotaryEncoder<float>;
