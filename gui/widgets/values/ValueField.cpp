/*
 * Shows a model value as text on a background view, with a dragger on top that takes the input.
 * Changes of the model and the opening or closing of the dragger's text field both end in
 * RefreshText, which hands ShownText to the background. The text comes from the model, not from
 * the dragger's drag value, so it follows a drag only as the model is written.
 */
#include "gui/widgets/values/ValueField.h"

#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueDragger.h"

namespace {
constexpr int kValueFieldBackgroundStyle = 27;
}  // namespace

template <class T>
TValueField<T>::TValueField(TValue<T>* value, const TRange<T>& range, TValueConverter<T>* converter, int mode)
    : mValue(value), mRange(range), mConverter(converter) {
  mBackground = new TBackgroundView(kValueFieldBackgroundStyle);
  InsertChild(mBackground.Get(), ChildCount());
  mDragger = new TValueDragger<T>(value, range, converter, mode);
  mDragger->mEditNotification = TDelegate<void()>(this, &TValueField::OnDraggerEdit);
  InsertChild(mDragger.Get(), ChildCount());
  if (value) {
    value->template AddDidChangeNotifier<&TValueField::RefreshText>(this);
  }
  // OnResized uses both children without a null check, so the size is set only once they exist.
  SetSize(60, 18);
  RefreshText();
}

template <class T>
TValueField<T>::~TValueField() {
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TValueField::RefreshText>(this);
  }
}

template <class T>
void TValueField<T>::OnResized() {
  TControl::OnResized();
  mBackground->SetSize(Width(), Height());
  mDragger->SetSize(Width(), Height());
}

template <class T>
void TValueField<T>::OnEnabledChanged() {
  mDragger->SetEnabled(IsEnabled());
  mBackground->mEnabled = IsEnabled();
  mBackground->Invalidate();
}

template <class T>
void TValueField<T>::SetValueConverter(TValueConverter<T>* converter) {
  mConverter = converter;
  mDragger->SetValueConverter(converter);
  RefreshText();
}

template <class T>
bool TValueField<T>::IsEditing() const {
  return mDragger->IsEditing();
}

template <class T>
TString TValueField<T>::ShownText() const {
  const TValue<T>* value = mValue.Get();
  // The open text field shows the text itself, so the background goes blank until it closes;
  // without a value or converter there is nothing to format.
  if (IsEditing() || !value || !mConverter) {
    return TString();
  }
  return mConverter->ValueToString(value->Value(), mRange);
}

template <class T>
void TValueField<T>::RefreshText() {
  mBackground->SetText(ShownText());
}

template <class T>
void TValueField<T>::OnDraggerEdit() {
  // Refreshed before the owner is told, so the owner finds the background text already up to date.
  RefreshText();
  mEditNotification();
}

template class TValueField<float>;
