#pragma once

// TValueControlBase<T> (T = int or float): what the sliders (SliderBase.h) and the rotary
// encoder share: the bound model value, held weakly and redrawn when it changes, its range,
// default and mode, the converter of drag positions (0–100 % until the owner sets another),
// the snap of a dragged value onto the default or the middle, and the hover flag, which
// follows the pointer when the control moves or shows. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"
#include "document/Serializable.h"
#include "gui/widgets/Control.h"

template <class T>
class TValueConverter;

template <class T>
class TValueControlBase : public TControl {
public:
  ~TValueControlBase() override;

  void OnMoved() override;
  void OnVisibilityChanged() override;

  TValue<T>* Value() const { return mValue.Get(); }
  const TRange<T>& Range() const { return mRange; }
  T DefaultValue() const { return mDefaultValue; }
  int Mode() const { return mMode; }
  bool IsHovered() const { return mHovered; }
  TValueConverter<T>* ValueConverter() const { return mConverter.Get(); }
  // Redraws.
  void SetValueConverter(TValueConverter<T>* converter);

  // Snap onto the default value while dragging.
  bool mSnapToDefault = false;

protected:
  TValueControlBase(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode);

  // Redraws on a change.
  void SetHovered(bool hovered);
  // A dragged value less than one position of the scale from the default (with
  // mSnapToDefault) or else from the middle of the range (mode 1) becomes that. Needs the
  // converter.
  T SnapDragged(T next, int scale) const;

private:
  TWeakPtr<TValue<T>> mValue;
  TRange<T> mRange;
  T mDefaultValue;
  int mMode;
  bool mHovered = false;
  TPtr<TValueConverter<T>> mConverter;
};

extern template class TValueControlBase<float>;
extern template class TValueControlBase<int>;
