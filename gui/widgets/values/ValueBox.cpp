/*
 * Shows a number as text that can be dragged, with a pair of arrows to step it. The box draws the
 * text itself; the dragger lies over the text area and handles dragging. Both use the same
 * converter and range, so the setters here must update the two together. Drags come in through
 * OnDraggerChanged and arrow presses through Step, and both end in OnValueEdited, while changes of
 * the value from anywhere cause a redraw.
 */
#include "gui/widgets/values/ValueBox.h"

#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/values/ValueDragger.h"

#include <algorithm>
#include <type_traits>

namespace {

// Makes the converter used until the owner sets another. Ints show as decimal when decimal is
// non-zero, otherwise as hexadecimal with at least two digits, so 10 reads 0A.
template <class T>
TValueConverter<T>* ValueBoxDefaultConverter(const TRange<T>& range, int decimal) {
  if constexpr (std::is_same_v<T, int>) {
    if (decimal != 0) {
      return new TValueConverter<int>(range, TString(), TString(), TString(u"%d"), TString(u"%d"));
    }
    auto* converter = new TValueConverter<int>(range, TString(), TString(), TString(u"%02X"), TString(u"%X"));
    converter->mSmallStep = 1;
    // A large step moves the second hexadecimal digit: 2A becomes 3A.
    converter->mLargeStep = 16;
    return converter;
  } else {
    auto* converter = new TValueConverter<float>(range, TString(), TString(), TString(u"%02.0f"), TString(u"%f"));
    // Only spans above 10 get steps of 1 and 10; a range of 0 to 10 keeps the converter's own
    // steps, as does a reversed range, whose span is negative.
    if (range.Max() - range.Min() > 10.0f) {
      converter->SetSteps(1.0f, 10.0f);
    }
    return converter;
  }
}

// std::clamp needs its lower bound first, so the ends are sorted: a range from 10 down to 0 still
// clamps to 0 to 10.
template <class T>
T ValueBoxClamp(T value, const TRange<T>& range) {
  return std::clamp(value, std::min(range.Min(), range.Max()), std::max(range.Min(), range.Max()));
}

}  // namespace

template <class T>
TValueBox<T>::TValueBox(TValue<T>* value, const TRange<T>& range, int decimal)
    : mValue(value), mRange(range), mDecimal(std::is_same_v<T, float> ? 1 : decimal) {
  if (value) {
    value->template AddDidChangeNotifier<&TValueBox::Invalidate>(this);
  }
  // Created before the dragger, which is handed the same converter.
  mConverter = ValueBoxDefaultConverter(range, mDecimal);
  mDragger = new TValueDragger<T>(value, range, mConverter.Get(), 1);
  mDragger->mChangeNotification = TDelegate<void(bool)>(this, &TValueBox::OnDraggerChanged);
  InsertChild(mDragger.Get(), ChildCount());
  mArrows = new TIncDecButtonPair();
  mArrows->SetRowBackgroundStyle(0);
  mArrows->IncrementArrow()->mLeftPressAction = [this] { StepUpFine(); };
  mArrows->IncrementArrow()->mRightPressAction = [this] { StepUpCoarse(); };
  mArrows->DecrementArrow()->mLeftPressAction = [this] { StepDownFine(); };
  mArrows->DecrementArrow()->mRightPressAction = [this] { StepDownCoarse(); };
  InsertChild(mArrows.Get(), ChildCount());
  SetSize(60, 18);
}

template <class T>
TValueBox<T>::~TValueBox() {
  // The value is held weakly and may already be gone; if not, it must stop calling this box.
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TValueBox::Invalidate>(this);
  }
}

// A drag reports through OnValueEdited only; mStepNotification is for the arrows.
template <class T>
void TValueBox<T>::OnDraggerChanged(bool coarse) {
  OnValueEdited(coarse);
}

// Without a converter the box draws an empty text and the arrows do nothing.
template <class T>
void TValueBox<T>::SetValueConverter(TValueConverter<T>* converter) {
  if (converter == mConverter.Get()) {
    return;
  }
  mConverter = converter;
  mDragger->SetValueConverter(converter);
  Invalidate();
}

template <class T>
void TValueBox<T>::SetRange(const TRange<T>& range) {
  mRange = range;
  mDragger->SetRange(range);
  Invalidate();
}

template <class T>
T TValueBox<T>::CurrentValue() const {
  return mDragger->CurrentValue();
}

// The converter returns distances, which are added or subtracted here. If it gives 16 for a value
// of 250 in the range 0 to 255, the sum of 266 is cut to 255.
template <class T>
void TValueBox<T>::Step(TStepCode code) {
  TValue<T>* value = mValue.Get();
  if (!value || !mConverter) {
    return;
  }
  const T current = CurrentValue();
  T next = current;
  switch (code) {
    case kStepUpFine:
      next = current + mConverter->StepUp(current, mRange);
      break;
    case kStepUpCoarse:
      next = current + mConverter->LargeStepUp(current, mRange);
      break;
    case kStepDownFine:
      next = current - mConverter->StepDown(current, mRange);
      break;
    case kStepDownCoarse:
      next = current - mConverter->LargeStepDown(current, mRange);
      break;
  }
  value->SetValue(ValueBoxClamp(next, mRange));
  // Sent after the write, and also when the value was already at the end of its range and stayed
  // the same.
  mStepNotification(int(code));
  OnValueEdited(code == kStepUpCoarse || code == kStepDownCoarse);
}

template <class T>
void TValueBox<T>::StepUpFine() {
  Step(kStepUpFine);
}
template <class T>
void TValueBox<T>::StepUpCoarse() {
  Step(kStepUpCoarse);
}
template <class T>
void TValueBox<T>::StepDownFine() {
  Step(kStepDownFine);
}
template <class T>
void TValueBox<T>::StepDownCoarse() {
  Step(kStepDownCoarse);
}

template <class T>
void TValueBox<T>::OnResized() {
  TControl::OnResized();
  const int width = Width();
  const int height = Height();
  const int pairWidth = mArrows->Width();
  // Hidden arrows take no room: the dragger fills the box apart from a border of one pixel.
  if (!mArrows->IsVisible()) {
    mDragger->SetPosition(1, 1);
    mDragger->SetSize(width - 2, height - 2);
  } else if (width - pairWidth < height) {
    // Too narrow for the arrows beside the text: they go under it.
    mArrows->SetPosition((width - pairWidth) / 2, height - 18);
    mArrows->SetSize(pairWidth, 14);
    mDragger->SetPosition(1, 1);
    mDragger->SetSize(width - 2, height - 14 - 2);
  } else {
    // With arrows 28 wide, a box of 60 × 18 has 32 pixels left, not less than its height, so they
    // stay beside the text; the dragger starts at 29 and is 30 wide, which keeps one pixel free at
    // the right.
    mArrows->SetPosition(1, (height - 18) / 2);
    mArrows->SetSize(pairWidth, 18);
    mDragger->SetPosition(pairWidth + 1, 1);
    mDragger->SetSize(width - pairWidth - 2, height - 2);
  }
}

template <class T>
void TValueBox<T>::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  TRectT<int> textRect = mDragger->AbsoluteRect();
  // Takes back the one-pixel inset from OnResized, so with the arrows hidden the text area is the
  // whole box.
  textRect = {textRect.mX - 1, textRect.mY - 1, textRect.mWidth + 2, textRect.mHeight + 2};
  const TString text = mConverter ? mConverter->ValueToString(CurrentValue(), mRange) : TString();
  skin->DrawValueField(port, AbsoluteRect(), textRect, text, mTextStyle, mFontStyle, IsEnabled());
}

// The dragger covers the text area, so the box's cursor has to be set on it to show there; -1
// gives the dragger its own cursor back.
template <class T>
void TValueBox<T>::OnMouseCursorChanged(int shape) {
  mDragger->SetCursor(shape != -1 ? shape : mDragger->OwnCursor());
}

template <class T>
void TValueBox<T>::OnEnabledChanged() {
  const bool enabled = IsEnabled();
  mArrows->SetEnabled(enabled);
  mDragger->SetEnabled(enabled);
  // A cursor set on the box is applied to the dragger again on enabling; with -1 the dragger's
  // cursor is left alone.
  if (enabled && Cursor() != -1) {
    mDragger->SetCursor(Cursor());
  }
}

template class TValueBox<float>;
template class TValueBox<int>;
