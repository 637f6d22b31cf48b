#pragma once

// TValueDragger<T> (T = int or float): the text area of value boxes and fields. It draws
// nothing itself; it turns vertical drags, the wheel and clicks into changes of a model value:
//  - mode 0 only shows; mode 1 drags (up raises), wheels and types after a double click;
//    mode 2 types after a single left click; mode 3 types only after a double click;
//  - a drag step needs a movement beyond the UI-scale threshold (ValueDragWarp.h) and gives at
//    most one converter step per event: the small step, the large one with the right button
//    held, a tenth of the small one (float) or eight times the distance (int) with Control;
//    steps that land within half a step of the range's ends or middle snap onto them;
//  - while it drags it shows its own drag value, so owners draw the value the hand sets even
//    before the model has it; with warping on the pointer is hidden and stays where the drag
//    began;
//  - typing opens a text field as its child over the whole dragger; the text is parsed by the
//    converter starting from the current value, and text the converter rejects changes nothing.
//
// The model value is held weakly: a dragger whose value died shows and sets nothing.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "document/ObservableValue.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/values/ValueDragWarp.h"

template <class T>
class TValueConverter;
template <class T>
class TValue;
class TTextField;

template <class T>
class TValueDragger : public TControl {
public:
  enum TMode : int {
    kShowOnly = 0,
    kDragAndType = 1,
    kClickToType = 2,
    kDoubleClickToType = 3,
  };

  TValueDragger(TValue<T>* value, const TRange<T>& range, TValueConverter<T>* converter, int mode);
  ~TValueDragger() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnEnabledChanged() override;

  // The drag value while dragging, else the model value (the range's minimum without one).
  T CurrentValue() const;
  // Clamped to the range; while dragging the drag value follows and the change notification
  // gets the flag; then the model value.
  void SetValue(T value, bool coarse);
  // Holds the capture in mode 1.
  bool IsDragging() const;
  // A text field is open and editing.
  bool IsEditing() const;
  TTextField* Editor() const { return mEditor.Get(); }
  // Opens the text field (nothing when one exists, when disabled or in mode 0).
  void StartTyping(int x, int y, int modifiers);

  TValue<T>* Value() const { return mValue.Get(); }
  const TRange<T>& Range() const { return mRange; }
  // Later drags, steps and typed values keep to the new range; the model value is left alone.
  void SetRange(const TRange<T>& range);
  TValueConverter<T>* ValueConverter() const { return mConverter.Get(); }
  void SetValueConverter(TValueConverter<T>* converter);
  int Mode() const { return mMode; }
  // The cursor of the mode (11 drag, 10 text, else none), or none when disabled.
  int OwnCursor() const;

  // Text alignment handed to the text field.
  int mEditorAlignment = 0;
  // Called when the text field opens and again when it closes.
  TDelegate<void()> mEditNotification;
  // Called on every change made while dragging; true while the right button is held.
  TDelegate<void(bool)> mChangeNotification;

private:
  void OnEditorEditing(TTextField& field);
  bool IsOverMappingFrame(int x, int y) const;

  TWeakPtr<TValue<T>> mValue;
  TRange<T> mRange;
  TPtr<TValueConverter<T>> mConverter;
  int mMode;
  TPtr<TTextField> mEditor;
  // A finished text field, kept until the next edit: it is still running when it reports.
  TPtr<TTextField> mFinishedEditor;
  TObservableBaseType<TString> mEditorText;
  T mDragValue{};
  TPointT<int> mSavedPointer;
  TPointT<int> mDragAnchor;
  TValueDragWarp mWarp;
};

// Depth-first from the view through its children, in child order: the first float dragger
// that contains the point (window coordinates), or null.
TValueDragger<float>* FindValueDraggerAt(TView* view, const TPointT<int>& point);

extern template class TValueDragger<float>;
extern template class TValueDragger<int>;
