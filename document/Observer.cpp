#include "document/Observer.h"

#include "base/threads/ThreadCommunicator.h"
#include "document/Observable.h"

TObserver::TObserver(EThreadRole role) : mRole(role) {}

TObserver::~TObserver() { DetachFromAllObservables(); }

int* TObserver::FindObservedLocked(TObservable* observable) {
  for (int i = 0; i < mInPlaceCount; ++i) {
    if (mInPlaceObserved[i].mObservable == observable) {
      return &mInPlaceObserved[i].mCount;
    }
  }
  if (!mMoreObserved || mMoreObserved->empty()) {
    return nullptr;
  }
  const auto found = mMoreObserved->find(observable);
  return found == mMoreObserved->end() ? nullptr : &found->second;
}

void TObserver::EraseObservedLocked(TObservable* observable) {
  for (int i = 0; i < mInPlaceCount; ++i) {
    if (mInPlaceObserved[i].mObservable == observable) {
      mInPlaceObserved[i] = mInPlaceObserved[--mInPlaceCount];
      mInPlaceObserved[mInPlaceCount] = {};
      return;
    }
  }
  if (mMoreObserved) {
    mMoreObserved->erase(observable);
  }
}

void TObserver::RegisterObservable(TObservable* observable) {
  std::lock_guard<std::mutex> book(mBookLock);
  if (int* count = FindObservedLocked(observable)) {
    ++*count;
  } else if (mInPlaceCount < kInPlaceObservedCount) {
    mInPlaceObserved[mInPlaceCount++] = {observable, 1};
  } else {
    if (!mMoreObserved) {
      mMoreObserved = std::make_unique<std::unordered_map<TObservable*, int>>();
    }
    mMoreObserved->emplace(observable, 1);
  }
}

void TObserver::UnregisterObservable(TObservable* observable) {
  std::lock_guard<std::mutex> book(mBookLock);
  int* count = FindObservedLocked(observable);
  if (count && --*count <= 0) {
    EraseObservedLocked(observable);
  }
}

int TObserver::ObservedCount(TObservable* observable) const {
  std::lock_guard<std::mutex> book(mBookLock);
  const int* count = const_cast<TObserver*>(this)->FindObservedLocked(observable);
  return count ? *count : 0;
}

void TObserver::EraseObservable(TObservable* observable) {
  std::lock_guard<std::mutex> book(mBookLock);
  EraseObservedLocked(observable);
}

void TObserver::ForgetDyingObservable(TObservable* observable) {
  TCriticalSection::TScopedLock life(mLock);
  UnregisterObservable(observable);
}

void TObserver::DetachFromAllObservables() {
  TCriticalSection::TScopedLock life(mLock);
  for (;;) {
    TObservable* observable;
    {
      std::lock_guard<std::mutex> book(mBookLock);
      if (IsBookEmptyLocked()) {
        break;
      }
      observable = mInPlaceCount > 0 ? mInPlaceObserved[0].mObservable : mMoreObserved->begin()->first;
    }
    // Still alive: a dying observable books itself off under the observer lock, which is held.
    observable->DetachObserver(this);
  }
}

bool TObserver::DetachAllAndCheckIdle() {
  DetachFromAllObservables();
  if (ReferenceCount() >= 0) {
    return mPending.load(std::memory_order_acquire) == 1;
  }
  if (mDying.exchange(true, std::memory_order_acq_rel)) {
    return false;
  }
  // Drops the alive share: 0 means nothing is in flight and the caller deletes now; otherwise
  // the notification that takes the count to 0 deletes the observer.
  return mPending.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

bool TObserver::IsQueueFlushHeld() const {
  if (!IsThreadRole(mRole)) {
    return false;
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  return communicator && communicator->Queue(mRole, mRole).IsHeld();
}

int32_t TObserver::InFlightNotificationCount() const {
  const int32_t pending = mPending.load(std::memory_order_acquire);
  return mDying.load(std::memory_order_acquire) ? pending : pending - 1;
}
