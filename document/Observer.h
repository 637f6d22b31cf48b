#pragma once

// TObserver: the base of everything that watches observables (TObservable, Observable.h).
//
// An observer lives in one thread role, given at construction (ThreadRole.h: 2 Audio for the
// player's objects, 3 GUI for documents and views, -1 for none). Notifications raised on a
// thread of another role reach it as commands posted to its role, so it sees them on its own
// thread; an observer without a role has no queue and is called on the notifying thread.
//
// Lifetime: observers are counted. The last release detaches the observer from everything it
// observes; from then on it is dying and is called no more. When notifications to it are still
// queued it stays in memory until the last of them has run (and skipped it), and is deleted
// then; observers are always deleted on the GUI thread when the thread system runs.
//
// Locks. The observer lock is held while the observer detaches itself from its observables,
// and it takes each observable's lock inside; an observable that dies waits for it, so that
// no observable can vanish under a detaching observer. The book of observed observables has a
// lock of its own that is held for the bookkeeping only, never while taking another lock, so
// that observables may record themselves while they hold their own lock.

#include "base/core/CriticalSection.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/ThreadRole.h"
#include "document/ObservedBook.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class TObservable;

class TObserver : public TReferenceCountable {
public:
  explicit TObserver(EThreadRole role);
  // Removes the notifiers of this observer from everything it still observes.
  ~TObserver() override;
  TObserver(const TObserver&) = delete;
  TObserver& operator=(const TObserver&) = delete;

  // The thread role the observer lives in; -1 for none.
  EThreadRole Role() const { return mRole; }

  // One notifier more or less on the observable (the observable's own operations call these).
  void RegisterObservable(TObservable* observable);
  void UnregisterObservable(TObservable* observable);
  // The number of this observer's notifiers on the observable, as booked.
  int ObservedCount(TObservable* observable) const;
  // Room in the book for that many more observables (an observer about to watch many).
  void ReserveObserved(int count);

  // Detaches from every observable without detach calls. Called by the last release, it makes
  // the observer dying and answers whether it may be deleted now: true only when no posted
  // notification to it is still pending (otherwise the last one deletes it). Called on a live
  // observer it only detaches and answers whether nothing is pending.
  bool DetachAllAndCheckIdle();
  bool MayBeDeletedNow() override { return DetachAllAndCheckIdle(); }

  // False without a role; else whether the queue from the observer's role to itself is held
  // (TQueueFlushHold).
  bool IsQueueFlushHeld() const;

  // Posted notifications to this observer that have not finished executing.
  int32_t InFlightNotificationCount() const;

  // The code an observable notifies after a change (TObservable::kDidChange).
  static constexpr int kDidChangeCode = 3;
  // The code a notifier just attached is called with (TObservable::kNotifierAttached).
  static constexpr int kNotifierAttachedCode = 0;

  // A notifier that calls the observer's member function after each change and ignores every
  // other code: what TObservable::AddDidChangeNotifier binds, so that a view that only redraws
  // or relayouts after a change needs no handler of its own. Each class and function make one
  // notifier, so the same pair added twice is the same notifier.
  template <class TObserverClass, auto Function>
  void CallOnDidChange(TObservable*, int code) {
    if (code == kDidChangeCode) {
      (static_cast<TObserverClass*>(this)->*Function)();
    }
  }
  // The same, called also when attached: what TObservable::AddAttachAndDidChangeNotifier binds,
  // for an observer that takes the current state at once and follows each change after.
  template <class TObserverClass, auto Function>
  void CallOnAttachAndDidChange(TObservable*, int code) {
    if (code == kNotifierAttachedCode || code == kDidChangeCode) {
      (static_cast<TObserverClass*>(this)->*Function)();
    }
  }

private:
  friend class TObservable;

  // A posted notification was made / finished. True from the finish when the observer is
  // dying and this was the last one: the caller deletes the observer then.
  void BeginPostedNotification() { mPending.fetch_add(1, std::memory_order_acq_rel); }
  bool FinishPostedNotification() { return mPending.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  // Removes this observer's notifiers from every booked observable, under the observer lock.
  // Built beside the observables (Observable.cpp), which this file does not include.
  void DetachFromAllObservables();
  // A dying observable dropped one of this observer's notifiers: waits for a running detach
  // and books the notifier off.
  void ForgetDyingObservable(TObservable* observable);

  // The book of observed observables and how many notifiers each holds for this observer.
  // Under mBookLock.
  TObservedBook mBook;

  TCriticalSection mLock;
  mutable std::mutex mBookLock;
  // Posted notifications in flight, plus one while the observer is alive: whoever takes the
  // count to 0 (the last release or the last notification) deletes the observer, and only one
  // of them can.
  std::atomic<int32_t> mPending{1};
  std::atomic<bool> mDying{false};
  const EThreadRole mRole;
};
