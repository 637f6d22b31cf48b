#pragma once

// FollowObservable: attaches a notifier (an observer's handler, or a bound one such as
// TObservable::BindDidChange's) to an observable, or removes it again, as a flag says: the one
// switch of the views that start and stop following their sources with the same call
// (Watch(true) when they attach, Watch(false) when they leave). GUI thread.

#include "document/Observable.h"

#include <initializer_list>

inline void FollowObservable(TObservable& observable, bool follow, const TObservable::TBoundNotifier& notifier,
                             TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  if (follow) {
    observable.AddNotifier(notifier, mode);
  } else {
    observable.RemoveNotifier(notifier);
  }
}
template <class TObserverClass>
void FollowObservable(TObservable& observable, bool follow, TObserverClass* observer,
                      void (TObserverClass::*function)(TObservable*, int),
                      TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  FollowObservable(observable, follow, TObservable::Bind(observer, function), mode);
}

// The same for every observable of the list, in order.
template <class TObservableList>
void FollowObservables(const TObservableList& observables, bool follow, const TObservable::TBoundNotifier& notifier,
                       TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  for (TObservable* observable : observables) {
    FollowObservable(*observable, follow, notifier, mode);
  }
}
inline void FollowObservables(std::initializer_list<TObservable*> observables, bool follow,
                              const TObservable::TBoundNotifier& notifier,
                              TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  FollowObservables<std::initializer_list<TObservable*>>(observables, follow, notifier, mode);
}
template <class TObserverClass, class TObservableList>
void FollowObservables(const TObservableList& observables, bool follow, TObserverClass* observer,
                       void (TObserverClass::*function)(TObservable*, int),
                       TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  FollowObservables(observables, follow, TObservable::Bind(observer, function), mode);
}
template <class TObserverClass>
void FollowObservables(std::initializer_list<TObservable*> observables, bool follow, TObserverClass* observer,
                       void (TObserverClass::*function)(TObservable*, int),
                       TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole) {
  FollowObservables(observables, follow, TObservable::Bind(observer, function), mode);
}
