#pragma once

// FollowObservable: attaches an observer's notifier to an observable, or removes it again, as a
// flag says: the one switch of the views that start and stop following their sources with the
// same call (Watch(true) when they attach, Watch(false) when they leave). GUI thread.

#include "document/Observable.h"

#include <initializer_list>

template <class TObserverClass>
void FollowObservable(TObservable& observable, bool follow, TObserverClass* observer,
                      void (TObserverClass::*function)(TObservable*, int),
                      TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  if (follow) {
    observable.AddNotifier(observer, function, mode);
  } else {
    observable.RemoveNotifier(observer, function);
  }
}

// The same for every observable of the list, in order.
template <class TObserverClass, class TObservableList>
void FollowObservables(const TObservableList& observables, bool follow, TObserverClass* observer,
                       void (TObserverClass::*function)(TObservable*, int),
                       TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  for (TObservable* observable : observables) {
    FollowObservable(*observable, follow, observer, function, mode);
  }
}
template <class TObserverClass>
void FollowObservables(std::initializer_list<TObservable*> observables, bool follow, TObserverClass* observer,
                       void (TObserverClass::*function)(TObservable*, int),
                       TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  FollowObservables<TObserverClass, std::initializer_list<TObservable*>>(observables, follow, observer, function,
                                                                         mode);
}
