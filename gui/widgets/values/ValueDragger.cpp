/*
 * Turns mouse, wheel and typed input into clamped changes of one model value. A drag runs from
 * OnCaptureStarted through OnMouseDrag to OnCaptureReleased; typing runs from StartTyping to
 * OnEditorEditing. Steps and parsed text both go through SetValue, which clamps, updates the drag
 * value and tells the listener while a drag runs, and then writes the model. Outside a drag
 * mDragValue is ignored and CurrentValue reads the model.
 */
#include "gui/widgets/values/ValueDragger.h"

#include "base/core/AssignIfChanged.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/WeakValue.h"
#include "gui/widgets/text/TextField.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

constexpr int kValueDraggerDragCursor = 11;
constexpr int kValueDraggerTextCursor = 10;
// The text field's look: the value field's, so that it covers the shown text.
constexpr int kValueDraggerEditorStyle = 20;

template <class T>
T ValueDraggerClamp(T value, const TRange<T>& range) {
  // std::clamp needs its low bound first, so a range given as 100 to 0 is put in order here.
  const T low = std::min(range.Min(), range.Max());
  const T high = std::max(range.Min(), range.Max());
  return std::clamp(value, low, high);
}

template <class T>
T ValueDraggerMiddle(const TRange<T>& range) {
  return range.Min() + (range.Max() - range.Min()) / T(2);
}

}  // namespace

template <class T>
TValueDragger<T>::TValueDragger(TValue<T>* value, const TRange<T>& range, TValueConverter<T>* converter, int mode)
    : mValue(value), mRange(range), mConverter(converter), mMode(mode) {
  mDragValue = CurrentValue();
  SetCursor(OwnCursor());
}

template <class T>
TValueDragger<T>::~TValueDragger() = default;

template <class T>
int TValueDragger<T>::OwnCursor() const {
  if (!IsEnabled()) {
    return -1;
  }
  switch (mMode) {
    case kDragAndType:
      return kValueDraggerDragCursor;
    case kClickToType:
      return kValueDraggerTextCursor;
    default:
      return -1;
  }
}

template <class T>
void TValueDragger<T>::OnEnabledChanged() {
  SetCursor(OwnCursor());
}

template <class T>
void TValueDragger<T>::SetValueConverter(TValueConverter<T>* converter) {
  mConverter = converter;
}

template <class T>
void TValueDragger<T>::SetRange(const TRange<T>& range) {
  mRange = range;
  Invalidate();
}

template <class T>
bool TValueDragger<T>::IsDragging() const {
  return mMode == kDragAndType && HasMouseCapture();
}

template <class T>
bool TValueDragger<T>::IsEditing() const {
  return mEditor && mEditor->IsEditing();
}

template <class T>
T TValueDragger<T>::CurrentValue() const {
  if (IsDragging()) {
    return mDragValue;
  }
  return ValueOr(mValue, mRange.Min());
}

template <class T>
void TValueDragger<T>::SetValue(T value, bool coarse) {
  value = ValueDraggerClamp(value, mRange);
  if (IsDragging()) {
    // Only the redraw depends on a change: the notification goes out even when the value stays the
    // same, as when a drag pushes on against the end of the range. It comes before the model is
    // written, so a listener should read CurrentValue, which already gives the new value.
    if (AssignIfChanged(mDragValue, value)) {
      Invalidate();
    }
    mChangeNotification(coarse);
  }
  if (TValue<T>* model = mValue.Get()) {
    model->SetValue(value);
  }
}

template <class T>
bool TValueDragger<T>::WantsMouseCapture(int x, int y, int modifiers) {
  return TControl::WantsMouseCapture(x, y, modifiers) && mMode != kShowOnly && !IsEditing();
}

template <class T>
void TValueDragger<T>::OnCaptureStarted(int x, int y, int modifiers) {
  if (mMode != kDragAndType) {
    return;
  }
  const TValue<T>* value = mValue.Get();
  mDragValue = value ? value->Value() : mRange.Min();
  // mSavedPointer stays fixed for the whole drag as the place to warp back to, while mDragAnchor
  // is renewed after each step.
  mSavedPointer = MouseWindowPosition();
  mDragAnchor = {x, y};
  mWarp.Begin(*this);
  mChangeNotification((modifiers & kMouseRightHeld) != 0);
}

template <class T>
bool TValueDragger<T>::OnMouseDrag(int x, int y, int modifiers) {
  if (!IsDragging() || !mConverter) {
    return false;
  }
  const bool coarse = (modifiers & kMouseRightHeld) != 0;
  const bool fine = (modifiers & kMouseControl) != 0 && !coarse;
  int threshold = ValueDragThreshold();
  // A tenth of a step could be lost in an int, so the distance grows instead: a threshold of 2
  // becomes 16, and a step then needs 17 pixels.
  if constexpr (std::is_same_v<T, int>) {
    if (fine) {
      threshold = ScaledValueDragThreshold(threshold, 8);
    }
  }
  const int delta = mDragAnchor.mY - y;
  // The anchor stays put here, so small movements add up: with a threshold of 2, three upward
  // events of one pixel each give a step on the third.
  if (threshold == kNoValueDragStep || std::abs(delta) <= threshold) {
    return true;
  }
  const T current = CurrentValue();
  T step = coarse ? mConverter->LargeStepDown(current, mRange) : mConverter->StepDown(current, mRange);
  if constexpr (std::is_same_v<T, float>) {
    if (fine) {
      step *= 0.1f;
    }
  }
  if (delta < 0) {
    step = -step;
  }
  T next = ValueDraggerClamp(T(current + step), mRange);
  // Snap points: the ends and the middle, when a step lands within half a step of them.
  const double halfStep = std::abs(double(step)) / 2.0;
  // With an int range of 0 to 100 and a step of 10, 43 goes to 53, which is 3 from the middle and
  // under the half step of 5, so it becomes 50. The next such step lands on 60, too far away to be
  // pulled back.
  for (const T target : {mRange.Min(), mRange.Max(), ValueDraggerMiddle(mRange)}) {
    if (std::abs(double(next) - double(target)) < halfStep) {
      next = target;
      break;
    }
  }
  SetValue(next, coarse);
  if (mWarp.IsActive()) {
    mDragAnchor = mWarp.WarpTo(*this, mSavedPointer);
    if (mWarp.IsRefused()) {
      // The pointer stays where the hand put it: measure plain movements from here.
      mDragAnchor = {x, y};
    }
  } else {
    mDragAnchor = {x, y};
  }
  return true;
}

template <class T>
void TValueDragger<T>::OnCaptureReleased(int x, int y, int modifiers) {
  if (mMode != kDragAndType) {
    return;
  }
  // The model's value is read here, not mDragValue, so where the two differ the model's wins.
  // SetValue still clamps it, as the range may have changed during the drag.
  if (const TValue<T>* value = mValue.Get()) {
    SetValue(value->Value(), false);
  }
  if (mWarp.IsActive()) {
    mWarp.WarpTo(*this, mSavedPointer);
    mWarp.End(*this);
  }
  Invalidate();
}

template <class T>
bool TValueDragger<T>::IsOverMappingFrame(int x, int y) const {
  const TView* frame = MappingFrame();
  return frame && frame->ContainsPoint(x, y);
}

template <class T>
bool TValueDragger<T>::OnWheelUp(int x, int y, int modifiers) {
  if (mMode != kDragAndType || !IsEnabled() || IsOverMappingFrame(x, y) || !mConverter) {
    return false;
  }
  const T current = CurrentValue();
  // The right button changes only the flag, not the step, and the flag reaches a listener only
  // during a drag.
  SetValue(T(current + mConverter->StepUp(current, mRange)), (modifiers & kMouseRightHeld) != 0);
  return true;
}

template <class T>
bool TValueDragger<T>::OnWheelDown(int x, int y, int modifiers) {
  if (mMode != kDragAndType || !IsEnabled() || IsOverMappingFrame(x, y) || !mConverter) {
    return false;
  }
  // The up step both ways, so that a wheel up and down come back to the same value.
  const T current = CurrentValue();
  SetValue(T(current - mConverter->StepUp(current, mRange)), (modifiers & kMouseRightHeld) != 0);
  return true;
}

template <class T>
bool TValueDragger<T>::OnLeftButtonDown(int x, int y, int modifiers) {
  if (mMode == kClickToType && !(modifiers & kMouseRightHeld)) {
    StartTyping(x, y, modifiers);
  }
  return mMode != kShowOnly;
}

template <class T>
bool TValueDragger<T>::OnLeftDoubleClick(int x, int y, int modifiers) {
  if (mMode == kDragAndType || mMode == kDoubleClickToType) {
    StartTyping(x, y, modifiers);
    return true;
  }
  return OnLeftButtonDown(x, y, modifiers);
}

template <class T>
void TValueDragger<T>::StartTyping(int x, int y, int modifiers) {
  if (mMode == kShowOnly || !IsEnabled() || IsOverMappingFrame(x, y) || mEditor || !mConverter) {
    return;
  }
  mFinishedEditor = nullptr;
  // Read before the capture is released below, so typing that interrupts a drag starts from the
  // drag value.
  mEditorText.SetValue(mConverter->ValueToString(CurrentValue(), mRange));
  TPtr<TTextField> editor = new TTextField(&mEditorText, kValueDraggerEditorStyle);
  mEditor = editor;
  editor->SetSize(Width(), Height());
  InsertChild(editor.Get(), ChildCount());
  if (HasMouseCapture()) {
    ReleaseMouseCapture(x, y, modifiers);
  }
  editor->SetEditingCallback([this](TTextField& field) { OnEditorEditing(field); });
  editor->BeginEditing();
  mEditNotification();
}

template <class T>
void TValueDragger<T>::OnEditorEditing(TTextField& field) {
  // A report counts only once editing is over and only for the current field. As mEditor is
  // cleared before RemoveChild, a repeated report from the same field ends here.
  if (field.IsEditing() || &field != mEditor.Get()) {
    return;
  }
  // Removing the child, writing the model or calling the listener may drop the last other
  // reference to this dragger; this one holds it until the end.
  const TPtr<TValueDragger<T>> keep = this;
  mFinishedEditor = mEditor;
  mEditor = nullptr;
  RemoveChild(&field);
  const TString text = mEditorText.Value();
  if (!text.IsEmpty() && mConverter) {
    T parsed = CurrentValue();
    if (mConverter->StringToValue(parsed, text, mRange)) {
      SetValue(parsed, false);
    }
  }
  // Sent last, and for empty or rejected text too, so the listener finds the text field closed and
  // any new value already set.
  mEditNotification();
}

TValueDragger<float>* FindValueDraggerAt(TView* view, const TPointT<int>& point) {
  if (!view) {
    return nullptr;
  }
  // The view itself is tested before its children. One that misses the point still has its
  // children searched, and so does an int dragger, which fails the cast.
  if (auto* dragger = dynamic_cast<TValueDragger<float>*>(view); dragger && view->ContainsPoint(point.mX, point.mY)) {
    return dragger;
  }
  for (const TPtr<TView>& child : view->Children()) {
    if (TValueDragger<float>* found = FindValueDraggerAt(child.Get(), point)) {
      return found;
    }
  }
  return nullptr;
}

template class TValueDragger<float>;
template class TValueDragger<int>;
