#pragma once

// Linked view values: a model quantity that the model exposes only through a getter (and, for
// editable ones, a setter) shown to widgets as an ordinary observable value. The linked value
// keeps a cached copy; the owning view's update pass (TView::RefreshLinkedValues) re-reads the
// getter and, when the result differs from the cache, notifies code 2, stores it and notifies
// code 3. Writes go through the setter and read the accepted value back through the getter.
//
//   new TLinkedViewValue<float>(view, {voice, &TVoice::Volume}, {voice, &TVoice::SetVolume});
//
// The view given to the constructor owns the linked value and deletes it when it dies; others
// refer to it through a raw pointer or a TWeakPtr. Equality: floats and doubles by bit pattern
// (0.0 and -0.0 differ, a NaN equals the same NaN), strings by text, everything else by ==.
// Linked values are never serialised: ToString gives "", FromString changes nothing.
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "document/Serializable.h"
#include "gui/core/LinkedViewValueBase.h"

#include <cstring>
#include <type_traits>

template <class T>
bool LinkedViewValuesEqual(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  } else {
    return a == b;
  }
}

// What both kinds share: a linked value is plain, unsaved text, and refreshes its cache alike.
template <class TBase>
class TLinkedViewValueSerialization : public TBase {
public:
  bool IsPlainText() const override { return true; }
  TString ToString() const override { return TString(); }
  void FromString(const TString&) override {}
  bool IsXmlFragment() const override { return false; }

protected:
  // Reads the getter; when the result differs from the cache, notifies 2, stores it and
  // notifies 3.
  template <class T, class TGetter>
  void RefreshCache(const TGetter& getter, T& cache) {
    T value = getter();
    if (LinkedViewValuesEqual(value, cache)) {
      return;
    }
    this->Notify(TObservable::kWillChange);
    cache = static_cast<T&&>(value);
    this->Notify(TObservable::kDidChange);
  }
};

template <class T>
class TConstLinkedViewValue : public TLinkedViewValueSerialization<TConstValue<T>>,
                              public TLinkedViewValueBase {
public:
  using TGetter = TDelegate<T()>;

  // Registers with the view, which owns the value from then on; reads the getter once.
  TConstLinkedViewValue(TView* view, TGetter getter);

  const T* ValuePtr() const override { return &mValue; }
  void Refresh() override;

private:
  TGetter mGetter;
  T mValue{};
};

template <class T>
class TLinkedViewValue : public TLinkedViewValueSerialization<TValue<T>>, public TLinkedViewValueBase {
public:
  using TGetter = TDelegate<T()>;
  using TSetter = TDelegate<void(T)>;

  // Registers with the view, which owns the value from then on; reads the getter once.
  TLinkedViewValue(TView* view, TGetter getter, TSetter setter);

  const T* ValuePtr() const override { return &mValue; }
  // Nothing when the value equals the cache; else notifies 2, calls the setter, caches what
  // the getter then gives (a clamped or refused value too) and notifies 3.
  void SetValue(const T& value) override;
  // The same without the equality test.
  void SetValueAlways(const T& value) override;
  // The setter and the read-back without notifications.
  void SetValueSilently(const T& value) override;
  void Refresh() override;

private:
  TGetter mGetter;
  TSetter mSetter;
  T mValue{};
};

extern template class TConstLinkedViewValue<bool>;
extern template class TConstLinkedViewValue<int>;
extern template class TConstLinkedViewValue<float>;
extern template class TConstLinkedViewValue<double>;
extern template class TConstLinkedViewValue<TString>;
extern template class TConstLinkedViewValue<TPointT<int>>;
extern template class TConstLinkedViewValue<TColor>;
extern template class TLinkedViewValue<bool>;
extern template class TLinkedViewValue<int>;
extern template class TLinkedViewValue<float>;
extern template class TLinkedViewValue<double>;
extern template class TLinkedViewValue<TString>;
extern template class TLinkedViewValue<TPointT<int>>;
extern template class TLinkedViewValue<TColor>;

// ---- the const linked value

template <class T>
TConstLinkedViewValue<T>::TConstLinkedViewValue(TView* view, TGetter getter)
    : TLinkedViewValueBase(view), mGetter(getter), mValue(mGetter()) {}

template <class T>
void TConstLinkedViewValue<T>::Refresh() {
  this->RefreshCache(mGetter, mValue);
}

// ---- the editable linked value

template <class T>
TLinkedViewValue<T>::TLinkedViewValue(TView* view, TGetter getter, TSetter setter)
    : TLinkedViewValueBase(view), mGetter(getter), mSetter(setter), mValue(mGetter()) {}

template <class T>
void TLinkedViewValue<T>::SetValue(const T& value) {
  if (LinkedViewValuesEqual(value, mValue)) {
    return;
  }
  SetValueAlways(value);
}

template <class T>
void TLinkedViewValue<T>::SetValueAlways(const T& value) {
  this->Notify(TObservable::kWillChange);
  SetValueSilently(value);
  this->Notify(TObservable::kDidChange);
}

template <class T>
void TLinkedViewValue<T>::SetValueSilently(const T& value) {
  mSetter(T(value));
  mValue = mGetter();
}

template <class T>
void TLinkedViewValue<T>::Refresh() {
  this->RefreshCache(mGetter, mValue);
}
