#pragma once

// TConstLinkedViewValue<T>: a model value that a view shows but does not change, reached
// through a getter. The view owns it (TLinkedViewValueBase) and refreshes it in its update
// pass; a refresh that reads a different value stores it and tells the notifiers: code 2
// before the change, code 3 after it. GUI thread only.

#include "gui/core/LinkedViewValueBase.h"

#include <functional>
#include <utility>
#include <vector>

template <class T>
class TConstLinkedViewValue : public TLinkedViewValueBase {
public:
  using TGetter = std::function<T()>;
  using TNotifier = std::function<void(int code)>;

  // Reads the value once; registers itself with the view, which owns it from then on.
  TConstLinkedViewValue(TView* view, TGetter getter)
      : TLinkedViewValueBase(view), mGetter(std::move(getter)) {
    mValue = mGetter ? mGetter() : T();
  }

  const T& Value() const { return mValue; }
  void AddNotifier(TNotifier notifier) { mNotifiers.push_back(std::move(notifier)); }

  void Refresh() override {
    if (!mGetter) {
      return;
    }
    T value = mGetter();
    if (value == mValue) {
      return;
    }
    Notify(2);
    mValue = std::move(value);
    Notify(3);
  }

private:
  void Notify(int code) {
    for (const TNotifier& notifier : mNotifiers) {
      notifier(code);
    }
  }

  TGetter mGetter;
  T mValue{};
  std::vector<TNotifier> mNotifiers;
};
