#pragma once

// TValueBox<T> (T = int or float): a framed number box, a pair of arrow buttons and a value
// dragger (mode 1) side by side, drawn by the skin's value-field look. The right arrow steps up
// and the left one down, by the converter's small step on a left click and its large step on a
// right click; the result is clamped to the range. A box narrower than its arrows plus its
// height puts the arrows under the text.
//
// Default converters (unit and prefix empty): int boxes "%d" with steps 1 and 10, or, built as
// hexadecimal, "%02X" read with "%X", steps 1 and 16; float boxes "%02.0f" read with "%f",
// the converter's steps, or 1 and 10 over a range wider than 10.
//
// Subclasses hear of the user's drags and arrow steps through OnValueEdited.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"
#include "gui/widgets/Control.h"

template <class T>
class TValueConverter;
template <class T>
class TValue;
template <class T>
class TValueDragger;
class TIncDecButtonPair;
class TObservable;

template <class T>
class TValueBox : public TControl {
public:
  enum TStepCode : int {
    kStepUpFine = 0,
    kStepUpCoarse = 1,
    kStepDownFine = 2,
    kStepDownCoarse = 3,
  };

  // Float boxes: decimal is ignored (always 1). Int boxes: zero makes a hexadecimal box.
  TValueBox(TValue<T>* value, const TRange<T>& range, int decimal = 1);
  ~TValueBox() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override { return false; }
  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnMouseCursorChanged(int shape) override;
  void OnEnabledChanged() override;

  // ---- slots, in order
  // A user edit; true for coarse ones (right button, large steps). Does nothing here.
  virtual void OnValueEdited(bool coarse) {}
  virtual void StepUpFine();
  virtual void StepUpCoarse();
  virtual void StepDownFine();
  virtual void StepDownCoarse();

  // Replaces the converter of the box and its dragger, then redraws; nothing for the current.
  void SetValueConverter(TValueConverter<T>* converter);
  TValueConverter<T>* ValueConverter() const { return mConverter.Get(); }
  // The dragger's drag value while it drags, else the model value.
  T CurrentValue() const;
  const TRange<T>& Range() const { return mRange; }
  // Replaces the range of the box and its dragger (steps, drags and typed values), then
  // redraws; the model value is left alone.
  void SetRange(const TRange<T>& range);
  int Decimal() const { return mDecimal; }
  TValueDragger<T>* Dragger() const { return mDragger.Get(); }
  TIncDecButtonPair* ArrowPair() const { return mArrows.Get(); }

  // Handed to the skin: the text alignment and the font role of the text.
  int mTextStyle = 0;
  int mFontStyle = 4;
  // Called after each arrow step with its step code.
  TDelegate<void(int)> mStepNotification;

private:
  void Step(TStepCode code);
  void OnDraggerChanged(bool coarse);

  TPtr<TIncDecButtonPair> mArrows;
  TPtr<TValueDragger<T>> mDragger;
  TWeakPtr<TValue<T>> mValue;
  TRange<T> mRange;
  int mDecimal;
  TPtr<TValueConverter<T>> mConverter;
};

extern template class TValueBox<float>;
extern template class TValueBox<int>;
