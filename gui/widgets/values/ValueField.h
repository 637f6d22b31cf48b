#pragma once

// TValueField<float>: a value shown as plain text on a background (style 27) with a value
// dragger over it, for panels where a framed box would be too heavy. While the dragger's text
// field edits, the background shows no text; after each edit the field's edit notification
// runs. GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"
#include "gui/widgets/Control.h"

#include <type_traits>

template <class T>
class TValueConverter;
template <class T>
class TValue;
template <class T>
class TValueDragger;
class TBackgroundView;
class TObservable;

template <class T>
class TValueField : public TControl {
  static_assert(std::is_same_v<T, float>, "value fields exist for float");

public:
  // Sized 60 × 18; the dragger has the mode.
  TValueField(TValue<T>* value, const TRange<T>& range, TValueConverter<T>* converter, int mode);
  ~TValueField() override;

  void OnResized() override;
  void OnEnabledChanged() override;

  // Replaces the converter of the field and its dragger and refreshes the text.
  void SetValueConverter(TValueConverter<T>* converter);
  TValueConverter<T>* ValueConverter() const { return mConverter.Get(); }
  bool IsEditing() const;
  // The text shown: empty while editing, else the model value's text.
  TString ShownText() const;
  TValueDragger<T>* Dragger() const { return mDragger.Get(); }
  TBackgroundView* Background() const { return mBackground.Get(); }

  // Called after each edit of the text field (when it opens and when it closes).
  TDelegate<void()> mEditNotification;

private:
  void RefreshText();
  void OnDraggerEdit();

  TWeakPtr<TValue<T>> mValue;
  TRange<T> mRange;
  TPtr<TValueConverter<T>> mConverter;
  TPtr<TValueDragger<T>> mDragger;
  TPtr<TBackgroundView> mBackground;
};

extern template class TValueField<float>;
