/*
 * Keeps an observer's notifier counts and settles who deletes it at the end of its life. The final
 * release detaches first, then gives up the alive share in mPending. Whichever side takes that
 * count from 1 to 0 does the deleting.
 */
#include "document/Observer.h"

#include "base/threads/ThreadCommunicator.h"

TObserver::TObserver(EThreadRole role) : mRole(role) {}

TObserver::~TObserver() { DetachFromAllObservables(); }

void TObserver::RegisterObservable(TObservable* observable) {
  std::lock_guard<std::mutex> book(mBookLock);
  mBook.Add(observable);
}

void TObserver::UnregisterObservable(TObservable* observable) {
  std::lock_guard<std::mutex> book(mBookLock);
  int* count = mBook.Find(observable);
  // With a count of 2, the first call leaves 1 and the entry stays; the second reaches 0 and
  // erases it.
  if (count && --*count <= 0) {
    mBook.Erase(observable);
  }
}

int TObserver::ObservedCount(TObservable* observable) const {
  std::lock_guard<std::mutex> book(mBookLock);
  const int* count = const_cast<TObservedBook&>(mBook).Find(observable);
  return count ? *count : 0;
}

void TObserver::ReserveObserved(int count) {
  std::lock_guard<std::mutex> book(mBookLock);
  mBook.Reserve(mBook.Count() + count);
}

void TObserver::ForgetDyingObservable(TObservable* observable) {
  TCriticalSection::TScopedLock life(mLock);
  UnregisterObservable(observable);
}

bool TObserver::DetachAllAndCheckIdle() {
  DetachFromAllObservables();
  // Still referenced: the alive share stays, so a count of 1 means that nothing is pending.
  if (ReferenceCount() >= 0) {
    return mPending.load(std::memory_order_acquire) == 1;
  }
  // A second call must not drop the alive share again.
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
  // The alive share is not a notification: a count of 3 means 2 in flight while alive.
  return mDying.load(std::memory_order_acquire) ? pending : pending - 1;
}
