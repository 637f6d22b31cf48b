#pragma once

// TSliderBase<T> (T = int or float): what every slider look shares: the bound value, dragging
// along the knob track, snapping, reset by double click, hover and the notification of user
// edits. Looks (Sliders.h) give the slider rectangle, the knob length and the drawing.
//
// Dragging is absolute with the warp preference off: a press on the knob keeps it under the
// same spot of the pointer, a press beside it makes it jump there. With the preference on it is
// relative: the pointer is hidden, each threshold distance (ValueDragWarp.h) moves the value by
// one unit of a scale of max(track, 250) positions (25 times finer with Control; int sliders of
// a span up to 249 move one per threshold, one per eight with Control), and the pointer is put
// back on the knob after each step. When the pointer cannot be moved, the plain movements count.
//
// While it holds the capture the slider shows its own value (the shown value, which owners may
// observe to follow a drag). Mode 1 makes the middle of the range a snap point of relative drags.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/values/Range.h"
#include "base/values/Rect.h"
#include "document/ObservableValue.h"
#include "gui/widgets/values/ValueControlBase.h"
#include "gui/widgets/values/ValueDragWarp.h"

template <class T>
class TValueConverter;
class TObservable;

template <class T>
class TSliderBase : public TValueControlBase<T> {
public:
  ~TSliderBase() override;

  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;

  // ---- slots, in order
  virtual bool IsVertical() const { return this->Width() < this->Height(); }
  // In window coordinates.
  virtual TRectT<int> SliderRect() const { return this->AbsoluteRect(); }
  // The slider rectangle shortened by the knob length, half at each end, along the slider.
  virtual TRectT<int> KnobTrackRect() const;
  virtual int KnobLength() const { return 0; }
  // A user edit; true while the right button is held. Does nothing here.
  virtual void OnValueEdited(bool rightButton) {}

  // The shown value while holding the capture, else the model value (clamped reads are the
  // caller's; the minimum without a model value).
  T CurrentValue() const;
  // Clamped; while holding the capture the shown value follows (redraw); then the model.
  void SetValue(T value);
  // The change notification, then OnValueEdited.
  void NotifyEdit(bool rightButton);

  using TValueControlBase<T>::Value;
  using TValueControlBase<T>::Range;
  using TValueControlBase<T>::DefaultValue;
  using TValueControlBase<T>::Mode;
  using TValueControlBase<T>::ValueConverter;
  bool IsRelativeDragActive() const { return mRelativeDrag; }

  // The value shown during a drag.
  TObservableBaseType<T> mShownValue;
  // Release sets the default value, whatever was dragged (spring-back).
  bool mReturnToDefaultOnRelease = false;
  // Called on every user edit; true while the right button is held.
  TDelegate<void(bool)> mChangeNotification;

protected:
  TSliderBase(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);

  // The track's length along the slider.
  int TrackLength() const;

private:
  void AbsoluteDrag(int x, int y, int modifiers);
  void RelativeDrag(int x, int y, int modifiers);
  // Puts the pointer on the knob's centre; the saved point becomes where it is then (the
  // event point when the pointer cannot be moved).
  void WarpToKnob(int x, int y);

  bool mResetPending = false;
  bool mRelativeDrag = false;
  TPointT<int> mSavedPointer;
  TPointT<int> mGrabOffset;
  TValueDragWarp mWarp;
};

extern template class TSliderBase<float>;
extern template class TSliderBase<int>;
