/*
 * Builds a row of label, slider and value text around one value, laid out horizontally or
 * vertically. The slider supplies the current value, range and converter from which the text is
 * made, and notifiers on both the value and the slider's shown value refresh it. A slider width of
 * 0 or less swaps slider, text and dragger for a value box. The setters for widths end in Layout,
 * which places the children and then sizes the row from them.
 */
#include "gui/widgets/values/DeviceSlider.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"

#include <algorithm>

namespace {
constexpr int kDeviceSliderTextStyle = 27;
constexpr int kDeviceSliderRowHeight = 18;
}  // namespace

template <class T>
TDeviceSlider<T>::TLabelBackgroundView::TLabelBackgroundView(TDeviceSlider* row)
    : TBackgroundView(kDeviceSliderTextStyle), mRow(row) {}

template <class T>
TDeviceSlider<T>::TLabelBackgroundView::~TLabelBackgroundView() = default;

// A double click on the label sets the value back to the slider's default. It counts as handled
// even when the row or its value is gone.
template <class T>
bool TDeviceSlider<T>::TLabelBackgroundView::OnLeftDoubleClick(int x, int y, int modifiers) {
  if (TDeviceSlider* row = mRow.Get()) {
    if (TValue<T>* value = row->mSlider->Value()) {
      value->SetValue(row->mSlider->DefaultValue());
    }
  }
  return true;
}

// An orientation of 1 makes the row vertical, any other value horizontal. The slider comes first
// because the value box and the dragger take over its converter, and the text and layout calls
// come last because they need all children.
template <class T>
TDeviceSlider<T>::TDeviceSlider(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode, int orientation)
    : mVertical(orientation == 1), mValue(value) {
  mSlider = new TSlider<T>(value, range, defaultValue, mode);
  mSlider->mShownValue.template AddDidChangeNotifier<&TDeviceSlider::RefreshValueText>(this);
  mSlider->mChangeNotification = TDelegate<void(bool)>(this, &TDeviceSlider::OnSliderEdited);
  mValueBox = new TValueBox<T>(value, range);
  mValueBox->SetValueConverter(mSlider->ValueConverter());
  mValueBox->mTextStyle = 0;
  mValueBox->mFontStyle = 0;
  // The value box stands in for the slider, so it stays hidden until SetSliderWidth gets a width
  // of 0 or less.
  mValueBox->SetVisible(false);
  mValueEditor = new TValueDragger<T>(value, range, mSlider->ValueConverter(), 2);
  if (value) {
    value->template AddDidChangeNotifier<&TDeviceSlider::RefreshValueText>(this);
  }
  mLabel = new TLabelBackgroundView(this);
  mValueView = new TBackgroundView(kDeviceSliderTextStyle);
  InsertChild(mLabel.Get(), ChildCount());
  InsertChild(mSlider.Get(), ChildCount());
  InsertChild(mValueBox.Get(), ChildCount());
  InsertChild(mValueView.Get(), ChildCount());
  InsertChild(mValueEditor.Get(), ChildCount());
  RefreshValueText();
  Layout();
}

template <class T>
TDeviceSlider<T>::~TDeviceSlider() {
  // The slider is reference-counted and could outlive this row, so its notifier is removed
  // explicitly. The value is held weakly and is asked only if it still exists.
  mSlider->mShownValue.template RemoveDidChangeNotifier<&TDeviceSlider::RefreshValueText>(this);
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TDeviceSlider::RefreshValueText>(this);
  }
}

template <class T>
void TDeviceSlider<T>::OnSliderEdited(bool rightButton) {
  OnValueEdited(rightButton);
}

template <class T>
TString TDeviceSlider<T>::ValueText() const {
  TValueConverter<T>* converter = mSlider->ValueConverter();
  return converter ? converter->ValueToString(mSlider->CurrentValue(), mSlider->Range()) : TString();
}

template <class T>
void TDeviceSlider<T>::RefreshValueText() {
  if (!IsVisibleInTree()) {
    // Hidden rows format nothing: the text is made when the row shows again.
    mValueTextStale = true;
    return;
  }
  mValueTextStale = false;
  mValueView->SetText(ValueText());
}

template <class T>
void TDeviceSlider<T>::OnVisibilityChanged() {
  if (mValueTextStale && IsVisibleInTree()) {
    RefreshValueText();
  }
}

template <class T>
void TDeviceSlider<T>::OnEnabledChanged() {
  const bool enabled = IsEnabled();
  mValueEditor->SetEnabled(enabled);
  mValueBox->SetEnabled(enabled);
  mSlider->SetEnabled(enabled);
  // The two background views take their state through a plain field, so each needs its own repaint
  // request.
  mLabel->mEnabled = enabled;
  mLabel->Invalidate();
  mValueView->mEnabled = enabled;
  mValueView->Invalidate();
}

template <class T>
bool TDeviceSlider<T>::WantsMouseCapture(int x, int y, int modifiers) {
  // The row claims no capture over the label, which handles its own double click.
  if (mLabel->ContainsPoint(x, y)) {
    return false;
  }
  return TControl::WantsMouseCapture(x, y, modifiers);
}

// Width of whatever shows the value: the box when there is no slider, else the text view, or 0 if
// that is hidden. Layout must size the value box before it calls this.
template <class T>
int TDeviceSlider<T>::ValueFieldWidth() const {
  if (!mSlider->IsVisible() || mSliderWidth <= 0) {
    return mValueBox->Width();
  }
  return mValueView->IsVisible() ? mValueWidth : 0;
}

template <class T>
void TDeviceSlider<T>::Layout() {
  const int labelWidth = mLabelWidth;
  const int sliderWidth = mSliderWidth;
  const int valueWidth = mValueWidth;
  mLabel->SetPosition(0, 0);
  mLabel->SetSize(labelWidth, kDeviceSliderRowHeight);
  const bool sliderShown = mSlider->IsVisible();
  // With label 60, slider 100 and value 40 the text starts at 160 and the row is 200 wide. Without
  // the slider the value box sits at 60 and the width is 60 + 40 = 100. The dragger gets the same
  // rectangle as the text view.
  if (!mVertical) {
    mSlider->SetPosition(labelWidth, 0);
    mSlider->SetSize(sliderWidth, kDeviceSliderRowHeight);
    mValueBox->SetPosition(labelWidth, 0);
    mValueBox->SetSize(valueWidth, kDeviceSliderRowHeight);
    mValueView->SetPosition(labelWidth + sliderWidth, 0);
    mValueView->SetSize(valueWidth, kDeviceSliderRowHeight);
    mValueEditor->SetPosition(labelWidth + sliderWidth, 0);
    mValueEditor->SetSize(valueWidth, kDeviceSliderRowHeight);
    const int width = ValueFieldWidth() + (sliderShown ? sliderWidth : 0) + (mLabel->IsVisible() ? labelWidth : 0);
    SetSize(width, kDeviceSliderRowHeight);
  } else {
    // Here mSliderWidth is the slider's height. With label 60, slider 100 and value 40 the slider
    // is centred at x = (60 - 18) / 2 = 21 below the label, the text starts at y = 18 + 100 = 118,
    // and the row is 60 wide and 18 + 18 + 100 = 136 high.
    const int labelHeight = mLabel->Height();
    mSlider->SetPosition((std::max(labelWidth, valueWidth) - 18) / 2, labelHeight);
    mSlider->SetSize(18, sliderWidth);
    mValueBox->SetPosition(0, labelHeight);
    mValueBox->SetSize(valueWidth, kDeviceSliderRowHeight);
    // Read back from the slider, so the slider must already have its position and size.
    const int valueY = mSlider->Position().mY + mSlider->Height();
    mValueView->SetPosition(0, valueY);
    mValueView->SetSize(valueWidth, kDeviceSliderRowHeight);
    mValueEditor->SetPosition(0, valueY);
    mValueEditor->SetSize(valueWidth, kDeviceSliderRowHeight);
    SetSize(std::max(mValueView->Width(), mLabel->Width()),
            labelHeight + mValueView->Height() + (sliderShown ? sliderWidth : 0));
  }
}

template <class T>
void TDeviceSlider<T>::SetSliderWidth(int width) {
  // Picks the control that carries the mapping frame under the old width, so this has to come
  // before mSliderWidth changes.
  TControl* carrier = (mSlider->IsVisible() && mSliderWidth > 0) ? static_cast<TControl*>(mSlider.Get())
                                                                  : static_cast<TControl*>(mValueBox.Get());
  // Held by a counted pointer, because clearing the frame on both controls below could drop its
  // last other reference.
  const TPtr<TView> frame = carrier->MappingFrame();
  mSliderWidth = width;
  const bool sliderShown = width > 0;
  mSlider->SetVisible(sliderShown);
  mValueView->SetVisible(sliderShown);
  mValueEditor->SetVisible(sliderShown);
  mValueBox->SetVisible(!sliderShown);
  // The frame moves to the control that is shown now, and the other one is left without. If the
  // slider stays visible, it simply gets its frame back.
  if (frame) {
    mSlider->SetMappingFrame(nullptr);
    mValueBox->SetMappingFrame(nullptr);
    (sliderShown ? static_cast<TControl*>(mSlider.Get()) : static_cast<TControl*>(mValueBox.Get()))
        ->SetMappingFrame(frame.Get());
  }
  Layout();
}

template <class T>
void TDeviceSlider<T>::SetLabelWidth(int width) {
  mLabelWidth = width;
  // The tooltip test compares the text with the label's actual width, so the layout must run
  // first.
  Layout();
  UpdateLabelTooltip();
}

template <class T>
void TDeviceSlider<T>::SetValueWidth(int width) {
  mValueWidth = width;
  Layout();
}

template <class T>
void TDeviceSlider<T>::SetValueConverter(TValueConverter<T>* converter) {
  if (converter == mSlider->ValueConverter()) {
    return;
  }
  // Slider, value box and dragger must share one converter, or the same value would be shown and
  // entered in different forms.
  mSlider->SetValueConverter(converter);
  mValueBox->SetValueConverter(converter);
  mValueEditor->SetValueConverter(converter);
  RefreshValueText();
}

template <class T>
void TDeviceSlider<T>::SetLabelText(const TString& text) {
  mLabel->SetText(text);
  UpdateLabelTooltip();
}

template <class T>
void TDeviceSlider<T>::UpdateLabelTooltip() {
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(mLabel->mFontRole) : TPtr<TFont>();
  const TString& text = mLabel->Text();
  // The full text becomes the tooltip when it does not fit: a text 90 wide in a label of 60 gets
  // one. Otherwise the tooltip is emptied, which also removes an old one after the label has
  // grown.
  if (mLabel->IsVisible() && font && font->TextWidth(text) > mLabel->Width()) {
    mLabel->SetTooltip(text);
  } else {
    mLabel->SetTooltip(TString());
  }
}

// The members are defined in this source, so other sources can use the row for these two types; a
// further type needs its own line here.
template class TDeviceSlider<float>;
template class TDeviceSlider<int>;
