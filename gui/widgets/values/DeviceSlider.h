#pragma once

// TDeviceSlider<T> (T = float or int): the row of one device parameter: a name label, a slider
// (TSlider<T>) and the value as text that a click opens for typing (a value dragger in mode
// 2 over the text). With a slider width of 0 or less a compact value box takes the slider's
// place and the value text goes. Vertical rows stack label, slider and value.
//
// The value text is formatted only while the row is shown: changes that arrive while it is
// hidden mark it stale, and it is formatted when the row shows again. A double click on the
// name resets the parameter to the slider's default. Device rows override OnValueEdited (every
// user edit of the slider, with the right-button flag) and Layout.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Range.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/statics/StaticViews.h"

template <class T>
class TSlider;
template <class T>
class TValueBox;
template <class T>
class TValueDragger;
template <class T>
class TValueConverter;
template <class T>
class TValue;
class TObservable;

template <class T>
class TDeviceSlider : public TControl {
public:
  // The name label: a double click resets the row's parameter.
  class TLabelBackgroundView : public TBackgroundView {
  public:
    explicit TLabelBackgroundView(TDeviceSlider* row);
    ~TLabelBackgroundView() override;
    bool OnLeftDoubleClick(int x, int y, int modifiers) override;

  private:
    TWeakPtr<TDeviceSlider> mRow;
  };

  // Orientation 1 is vertical, any other horizontal.
  TDeviceSlider(TValue<T>* value, const TRange<T>& range, T defaultValue = T(0), int mode = 0, int orientation = 0);
  ~TDeviceSlider() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnVisibilityChanged() override;
  void OnEnabledChanged() override;

  // ---- slots, in order
  // The converter's text of the slider's current value.
  virtual TString ValueText() const;
  // A user edit of the slider; true while the right button is held. Does nothing here.
  virtual void OnValueEdited(bool rightButton) {}
  virtual void Layout();

  // 0 or less hides the slider and the value text and shows the value box instead.
  void SetSliderWidth(int width);
  int SliderWidth() const { return mSliderWidth; }
  void SetLabelWidth(int width);
  int LabelWidth() const { return mLabelWidth; }
  void SetValueWidth(int width);
  // The width the value takes in the row: the value box's while the slider is hidden or has
  // no length, else the value text's while it is shown, else 0.
  int ValueFieldWidth() const;
  // Nothing for the slider's current converter; else the slider's, the box's and the editor's.
  void SetValueConverter(TValueConverter<T>* converter);
  void SetLabelText(const TString& text);
  // The full name as the label's tooltip when it does not fit the label, else none.
  void UpdateLabelTooltip();

  bool IsVertical() const { return mVertical; }
  TLabelBackgroundView* Label() const { return mLabel.Get(); }
  TSlider<T>* Slider() const { return mSlider.Get(); }
  TValueBox<T>* ValueBox() const { return mValueBox.Get(); }
  TBackgroundView* ValueView() const { return mValueView.Get(); }
  TValueDragger<T>* ValueEditor() const { return mValueEditor.Get(); }
  bool IsValueTextStale() const { return mValueTextStale; }
  // Formats the value text again (the converter's text may change without the value: a
  // plug-in that reloaded its state, another sample rate); only marks it stale while hidden.
  void RefreshValueText();

private:
  void OnSliderEdited(bool rightButton);

  bool mVertical;
  int mLabelWidth = 60;
  int mSliderWidth = 180;
  int mValueWidth = 60;
  TPtr<TLabelBackgroundView> mLabel;
  TPtr<TValueBox<T>> mValueBox;
  TPtr<TSlider<T>> mSlider;
  TPtr<TBackgroundView> mValueView;
  TPtr<TValueDragger<T>> mValueEditor;
  TWeakPtr<TValue<T>> mValue;
  bool mValueTextStale = false;
};

extern template class TDeviceSlider<float>;
extern template class TDeviceSlider<int>;
