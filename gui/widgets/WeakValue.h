#pragma once

// ValueOr: what a control shows of a value it holds weakly (a model value may die before the
// control does): its value while it lives, else the fallback.
//
//   int TChooser::CurrentValue() const { return ValueOr(mValue, -1); }

#include "base/core/WeakPtr.h"

template <class TObservableValue, class T>
T ValueOr(const TWeakPtr<TObservableValue>& weak, T fallback) {
  const TObservableValue* value = weak.Get();
  return value ? T(value->Value()) : fallback;
}
