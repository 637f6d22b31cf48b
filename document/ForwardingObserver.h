#pragma once

// TForwardingObserver<TOwner>: an observer in the GUI role that passes every notification it
// receives on to a function of its owner. Objects that are not observers themselves (an
// observable list watching its elements) observe through one.

#include "base/threads/ThreadManager.h"
#include "document/Observable.h"

template <class TOwner>
class TForwardingObserver : public TObserver {
public:
  using TCallback = void (*)(TOwner* owner, TObservable* sender, int code);

  TForwardingObserver(TOwner* owner, TCallback callback)
      : TObserver(kThreadRoleGui), mOwner(owner), mCallback(callback) {}

  void Observe(TObservable& observable) {
    observable.AddNotifier(this, &TForwardingObserver::Forward, TObservable::kDeliverInObserverRole);
  }
  void StopObserving(TObservable& observable) {
    observable.RemoveNotifier(this, &TForwardingObserver::Forward);
  }

  void Forward(TObservable* sender, int code) { mCallback(mOwner, sender, code); }

private:
  TOwner* mOwner;
  TCallback mCallback;
};
