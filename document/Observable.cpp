#include "document/Observable.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// For each role, the role on whose behalf this thread is delivering a notification while it
// acts in that role. Per thread: two instances may each have a thread in the same role.
thread_local EThreadRole tSourceRoles[kThreadRoleCount] = {
    kNotificationSourceNone, kNotificationSourceNone, kNotificationSourceNone, kNotificationSourceNone,
    kNotificationSourceNone, kNotificationSourceNone, kNotificationSourceNone};

// The notifier that the innermost TQuietNotifierScope of this thread names; null outside one.
// Read by every value change: in the static block, no lookup of the module's block.
__attribute__((tls_model("initial-exec"))) thread_local const TObservable::TBoundNotifier* tQuietNotifier =
    nullptr;

// The calling thread's innermost open unpublished load and its number (0 when none), and the
// number that observables made now take (0 outside a claim). Read by every observable
// operation: in the static block, no lookup of the module's block.
__attribute__((tls_model("initial-exec"))) thread_local TUnpublishedLoad* tInnermostLoad = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local uint32_t tOpenLoad = 0;
__attribute__((tls_model("initial-exec"))) thread_local uint32_t tClaimingLoad = 0;

// Numbers are never given twice, so that a number of a closed or renumbered window matches no
// thread's open one.
std::atomic<uint32_t> gNextUnpublishedLoad{1};

uint32_t NewUnpublishedLoadNumber() {
  uint32_t number = 0;
  while (number == 0) {
    number = gNextUnpublishedLoad.fetch_add(1, std::memory_order_relaxed);
  }
  return number;
}

// The windows open on every thread, for the check of builds with role assertions: an observable
// of a window open on another thread is used unlocked there.
class TOpenUnpublishedLoads {
public:
  void Opened(uint32_t number) {
    const std::lock_guard<std::mutex> lock(mLock);
    mOpen.emplace_back(number, pthread_self());
    mCount.fetch_add(1, std::memory_order_relaxed);
  }
  void Closed(uint32_t number) {
    const std::lock_guard<std::mutex> lock(mLock);
    std::erase_if(mOpen, [number](const auto& open) { return open.first == number; });
    mCount.fetch_sub(1, std::memory_order_relaxed);
  }
  void Renumbered(uint32_t before, uint32_t after) {
    const std::lock_guard<std::mutex> lock(mLock);
    for (auto& open : mOpen) {
      if (open.first == before) {
        open.first = after;
      }
    }
  }
  void CheckNotOpenElsewhere(uint32_t number) {
    if (mCount.load(std::memory_order_relaxed) == 0) {
      return;
    }
    const std::lock_guard<std::mutex> lock(mLock);
    for (const auto& open : mOpen) {
      if (open.first == number && !pthread_equal(open.second, pthread_self())) {
        std::fprintf(stderr, "an observable of a load that another thread has not published yet is used\n");
        std::abort();
      }
    }
  }

private:
  std::mutex mLock;
  std::vector<std::pair<uint32_t, pthread_t>> mOpen;
  std::atomic<int> mCount{0};
};

TOpenUnpublishedLoads& OpenUnpublishedLoads() {
  static TOpenUnpublishedLoads* const loads = new TOpenUnpublishedLoads();
  return *loads;
}

// Sets the calling thread's source entry for its role for the scope's lifetime.
class TScopedSourceRole {
public:
  explicit TScopedSourceRole(EThreadRole source) : TScopedSourceRole(CurrentThreadRole(), source) {}
  // For a caller that knows the thread's role already.
  TScopedSourceRole(EThreadRole current, EThreadRole source) : mRole(current) {
    if (IsThreadRole(mRole)) {
      mPrevious = tSourceRoles[mRole];
      tSourceRoles[mRole] = source;
    }
  }
  ~TScopedSourceRole() {
    if (IsThreadRole(mRole)) {
      tSourceRoles[mRole] = mPrevious;
    }
  }
  TScopedSourceRole(const TScopedSourceRole&) = delete;
  TScopedSourceRole& operator=(const TScopedSourceRole&) = delete;

private:
  EThreadRole mRole;
  EThreadRole mPrevious = kNotificationSourceNone;
};

// The calling thread's role (none for audio slaves, as CurrentThreadRole) and the role a
// notification raised on it comes from (audio slaves count as Audio), in one look.
struct TObservableThreadRoles {
  EThreadRole mCurrent = kThreadRoleNone;
  EThreadRole mSender = kThreadRoleNone;
};

TObservableThreadRoles ObservableThreadRoles() {
  TThreadManager* manager = TThreadManager::Instance();
  if (!manager) {
    return {};
  }
  int32_t role = -1;
  int32_t slaveIndex = -1;
  manager->CurrentRoleAndSlave(role, slaveIndex);
  TObservableThreadRoles roles;
  roles.mCurrent = slaveIndex == -1 ? static_cast<EThreadRole>(role) : kThreadRoleNone;
  roles.mSender = role == kThreadRoleAudio && slaveIndex != -1 ? kThreadRoleAudio : roles.mCurrent;
  return roles;
}

// `current`: the calling thread's role (CurrentThreadRole).
void DeliverDirectly(const TObservable::TBoundNotifier& notifier, TObservable* sender, int code,
                     EThreadRole current) {
  const TScopedSourceRole source(current, current);
  notifier.Call(sender, code);
}

void DeliverDirectly(const TObservable::TBoundNotifier& notifier, TObservable* sender, int code) {
  DeliverDirectly(notifier, sender, code, CurrentThreadRole());
}

// Deletes an observer whose last reference and last notification are gone: on the GUI thread
// when the thread system runs.
void DeleteObserver(TObserver* observer) {
  if (observer->DeleteInGuiThread() && PostDeletionToGuiRole(observer)) {
    return;
  }
  delete observer;
}

}  // namespace

EThreadRole GetNotificationSourceRole() {
  const EThreadRole role = CurrentThreadRole();
  return IsThreadRole(role) ? tSourceRoles[role] : kThreadRoleNone;
}

bool AnswerAsDirectDelivery(bool (*question)(const void* subject), const void* subject) {
  const TScopedSourceRole source(CurrentThreadRole());
  return question(subject);
}

// --- the posted notification --------------------------------------------------------------

class TObservable::TNotificationCommand : public TCommand {
public:
  TNotificationCommand(TObservable* sender, int code, const TBoundNotifier& notifier, EThreadRole senderRole,
                       const TReferenceCountable* countedSender)
      : mSender(sender),
        mCountedSender(countedSender),
        mNotifier(notifier),
        mCode(code),
        mSenderRole(senderRole) {
    mNotifier.mObserver->BeginPostedNotification();
    if (mCountedSender) {
      mCountedSender->AddReference();
    }
  }

  // Runs whether or not the command was executed (a discarded queue releases it too), so that
  // neither the sender's reference nor the observer's in-flight count can leak.
  ~TNotificationCommand() override {
    if (mCountedSender) {
      mCountedSender->Release();
    }
    TObserver* observer = mNotifier.mObserver;
    if (observer->FinishPostedNotification()) {
      DeleteObserver(observer);
    }
  }

  void Execute() override {
    if (mNotifier.mObserver->ReferenceCount() < 0) {
      return;
    }
    const TScopedSourceRole source(mSenderRole);
    mNotifier.Call(mSender, mCode);
  }

private:
  TObservable* mSender;
  const TReferenceCountable* mCountedSender;
  TBoundNotifier mNotifier;
  int mCode;
  EThreadRole mSenderRole;
};

// --- the lock of a delivery ---------------------------------------------------------------------

// Holds the observable's lock for a delivery, unless the observable belongs to the calling
// thread's open unpublished load. Those that hold none are listed for the thread (deliveries
// nest, and end in the reverse order), so that a publication takes their locks before anything
// of theirs reaches another thread.
class TObservable::TDeliveryLock {
public:
  explicit TDeliveryLock(const TObservable& observable) : mSection(observable.LockToTake()) {
    if (mSection) {
      mSection->Enter();
      return;
    }
    mObservable = &observable;
    mNext = sUnlocked;
    sUnlocked = this;
  }
  ~TDeliveryLock() {
    if (mObservable) {
      sUnlocked = mNext;
    }
    if (mSection) {
      mSection->Leave();
    }
  }
  TDeliveryLock(const TDeliveryLock&) = delete;
  TDeliveryLock& operator=(const TDeliveryLock&) = delete;

  // No other thread can hold these locks yet: entering them waits for nothing.
  static void LockAllUnlocked() {
    for (TDeliveryLock* delivery = sUnlocked; delivery; delivery = delivery->mNext) {
      if (!delivery->mSection) {
        delivery->mSection = &delivery->mObservable->mLock;
        delivery->mSection->Enter();
      }
    }
  }

private:
  TCriticalSection* mSection;
  const TObservable* mObservable = nullptr;
  TDeliveryLock* mNext = nullptr;
  static thread_local TDeliveryLock* sUnlocked;
};

__attribute__((tls_model(
    "initial-exec"))) thread_local TObservable::TDeliveryLock* TObservable::TDeliveryLock::sUnlocked =
    nullptr;

TCriticalSection* TObservable::LockToTake() const {
  if (mLoad != 0) {
    if (mLoad == tOpenLoad) {
      return nullptr;
    }
    if constexpr (kThreadRoleAssertionsActive) {
      OpenUnpublishedLoads().CheckNotOpenElsewhere(mLoad);
    }
  }
  return &mLock;
}

// --- unpublished loads ------------------------------------------------------------------------

TUnpublishedLoad::TUnpublishedLoad() : mNumber(NewUnpublishedLoadNumber()), mOuter(tInnermostLoad) {
  if constexpr (kThreadRoleAssertionsActive) {
    OpenUnpublishedLoads().Opened(mNumber);
  }
  tInnermostLoad = this;
  tOpenLoad = mNumber;
}

TUnpublishedLoad::~TUnpublishedLoad() {
  if constexpr (kThreadRoleAssertionsActive) {
    OpenUnpublishedLoads().Closed(mNumber);
  }
  tInnermostLoad = mOuter;
  tOpenLoad = mOuter ? mOuter->mNumber : 0;
}

TUnpublishedLoad::TClaim::TClaim() : mPrevious(tClaimingLoad) { tClaimingLoad = tOpenLoad; }

TUnpublishedLoad::TClaim::~TClaim() { tClaimingLoad = mPrevious; }

bool TUnpublishedLoad::IsOpen() { return tInnermostLoad != nullptr; }

void TUnpublishedLoad::PublishAll() {
  TObservable::TDeliveryLock::LockAllUnlocked();
  for (TUnpublishedLoad* load = tInnermostLoad; load; load = load->mOuter) {
    const uint32_t number = NewUnpublishedLoadNumber();
    if constexpr (kThreadRoleAssertionsActive) {
      OpenUnpublishedLoads().Renumbered(load->mNumber, number);
    }
    load->mNumber = number;
  }
  tOpenLoad = tInnermostLoad ? tInnermostLoad->mNumber : 0;
  // A claim that is running keeps the old number: what it makes from now on locks too.
}

// --- the notifier list -----------------------------------------------------------------------

static_assert(std::is_trivially_copyable_v<TObservable::TBoundNotifier>);

TObservable::TNotifierList::~TNotifierList() {
  if (mData != mInPlace) {
    ::operator delete(mData);
  }
}

void TObservable::TNotifierList::reserve(std::size_t count) {
  if (count <= static_cast<std::size_t>(mCapacity)) {
    return;
  }
  auto* data = static_cast<TNotifier*>(::operator new(count * sizeof(TNotifier)));
  std::copy(mData, mData + mSize, data);
  if (mData != mInPlace) {
    ::operator delete(mData);
  }
  mData = data;
  mCapacity = static_cast<int>(count);
}

void TObservable::TNotifierList::push_back(const TNotifier& notifier) {
  if (mSize == mCapacity) {
    // The notifier may live in the list itself: copied before the move. Out of place, room
    // for four at once: an observable with a second notifier mostly gets a third (an element
    // of a list is watched by its list and by its node twice), and each growth allocates.
    const TNotifier copy = notifier;
    reserve(mData == mInPlace ? 4 : static_cast<std::size_t>(mCapacity) * 2);
    mData[mSize++] = copy;
    return;
  }
  mData[mSize++] = notifier;
}

void TObservable::TNotifierList::erase(int index) {
  std::copy(mData + index + 1, mData + mSize, mData + index);
  --mSize;
}

// --- TObservable ----------------------------------------------------------------------------

TObservable::TObservable() : mLoad(tClaimingLoad) {}

TObservable::TObservable(const TObservable& other) : TWeakReferenceable(other), mLoad(tClaimingLoad) {}

TObservable& TObservable::operator=(const TObservable& other) {
  TWeakReferenceable::operator=(other);
  return *this;
}

TObservable::~TObservable() {
  for (;;) {
    TNotifier last;
    bool detachCall;
    {
      TCriticalSection::TScopedLock lock(LockToTake());
      if (mNotifiers.empty()) {
        break;
      }
      last = mNotifiers.back();
      mNotifiers.pop_back();
      detachCall = mDetachCalls;
    }
    TObserver* observer = last.mBound.mObserver;
    if (detachCall && observer->ReferenceCount() >= 0) {
      DeliverDirectly(last.mBound, this, kNotifierDetached);
    }
    observer->ForgetDyingObservable(this);
  }
}

void TObservable::AddNotifier(const TBoundNotifier& notifier, TNotifierMode mode) {
  AddNotifierWithoutAttachCall(notifier, mode);
  DeliverDirectly(notifier, this, kNotifierAttached);
}

void TObservable::AddNotifierWithoutAttachCall(const TBoundNotifier& notifier, TNotifierMode mode) {
  {
    TCriticalSection::TScopedLock lock(LockToTake());
    mNotifiers.push_back({notifier, mode});
  }
  OnNotifierAdded(notifier.mObserver, mode);
  notifier.mObserver->RegisterObservable(this);
}

void TObservable::RemoveNotifier(const TBoundNotifier& notifier) {
  if (!HasNotifier(notifier)) {
    return;
  }
  OnNotifierRemoved(notifier.mObserver);
  if (SendsDetachCalls()) {
    DeliverDirectly(notifier, this, kNotifierDetached);
  }
  notifier.mObserver->UnregisterObservable(this);
  TCriticalSection::TScopedLock lock(LockToTake());
  for (int i = static_cast<int>(mNotifiers.size()) - 1; i >= 0; --i) {
    if (mNotifiers[i].mBound == notifier) {
      if (mRunningIndex != -1 && mRunningIndex >= i) {
        --mRunningIndex;
      }
      mNotifiers.erase(i);
      break;
    }
  }
}

bool TObservable::HasNotifier(const TBoundNotifier& notifier) const {
  TCriticalSection::TScopedLock lock(LockToTake());
  return std::any_of(mNotifiers.begin(), mNotifiers.end(),
                     [&](const TNotifier& entry) { return entry.mBound == notifier; });
}

bool TObservable::HasNotifiers() const {
  TCriticalSection::TScopedLock lock(LockToTake());
  return !mNotifiers.empty();
}

int TObservable::NotifierCount() const {
  TCriticalSection::TScopedLock lock(LockToTake());
  return static_cast<int>(mNotifiers.size());
}

int TObservable::NotifierCount(const TBoundNotifier& notifier, bool& attached) const {
  TCriticalSection::TScopedLock lock(LockToTake());
  attached = std::any_of(mNotifiers.begin(), mNotifiers.end(),
                         [&](const TNotifier& entry) { return entry.mBound == notifier; });
  return static_cast<int>(mNotifiers.size());
}

bool TObservable::SendsDetachCalls() const {
  TCriticalSection::TScopedLock lock(LockToTake());
  return mDetachCalls;
}

uint32_t TObservable::ObserverRoles() const {
  TCriticalSection::TScopedLock lock(LockToTake());
  uint32_t roles = 0;
  for (const TNotifier& entry : mNotifiers) {
    const EThreadRole role = entry.mBound.mObserver->Role();
    roles |= IsThreadRole(role) ? 1u << role : 1u << kThreadRoleCount;
  }
  return roles;
}

void TObservable::Notify(int code) {
  const TDeliveryLock lock(*this);
  if (mNotifiers.empty() || mRunningIndex != -1) {
    // Nothing attached, or a notifier of this observable notifies it again on this thread
    // (other threads wait on the lock): nested notifications are dropped.
    return;
  }
  const TObservableThreadRoles roles = ObservableThreadRoles();
  DeliverLocked(code, roles.mCurrent, roles.mSender);
}

TQuietNotifierScope::TQuietNotifierScope(const TObservable::TBoundNotifier& notifier)
    : mNotifier(notifier), mPrevious(tQuietNotifier) {
  tQuietNotifier = &mNotifier;
}

TQuietNotifierScope::~TQuietNotifierScope() { tQuietNotifier = mPrevious; }

bool TObservable::HasOnlyQuietNotifierLocked() const {
  return mNotifiers.size() == 1 && tQuietNotifier && mNotifiers[0].mBound == *tQuietNotifier;
}

void TObservable::NotifyAround(void (*change)(const void*), const void* context) {
  const TDeliveryLock lock(*this);
  if (mNotifiers.empty() || mRunningIndex != -1 || HasOnlyQuietNotifierLocked()) {
    change(context);
    return;
  }
  // The calling thread's roles stay what they are across the three steps.
  const TObservableThreadRoles roles = ObservableThreadRoles();
  DeliverLocked(kWillChange, roles.mCurrent, roles.mSender);
  change(context);
  if (!mNotifiers.empty() && mRunningIndex == -1) {
    DeliverLocked(kDidChange, roles.mCurrent, roles.mSender);
  }
}

void TObservable::DeliverLocked(int code, EThreadRole currentRole, EThreadRole senderRole) {
  // Asked only for a notifier that would be posted.
  int canPost = -1;
  // Idle again on every exit path, before the lock goes.
  struct TIdleAgain {
    int& mIndex;
    ~TIdleAgain() { mIndex = -1; }
  } idleAgain{mRunningIndex};
  for (mRunningIndex = 0; mRunningIndex < static_cast<int>(mNotifiers.size()); ++mRunningIndex) {
    // A copy: the notifier may change the list.
    const TNotifier entry = mNotifiers[mRunningIndex];
    TObserver* observer = entry.mBound.mObserver;
    if (observer->ReferenceCount() < 0) {
      continue;
    }
    const EThreadRole observerRole = observer->Role();
    bool direct = entry.mMode == kDeliverDirect ||
                  (entry.mMode == kDeliverInObserverRole && observerRole == senderRole) ||
                  !IsThreadRole(observerRole);
    if (!direct) {
      if (canPost < 0) {
        canPost = TThreadCommunicator::Instance() != nullptr ? 1 : 0;
      }
      direct = canPost == 0;
    }
    if (direct) {
      DeliverDirectly(entry.mBound, this, code, currentRole);
    } else {
      Post(entry, code, senderRole);
    }
  }
}

void TObservable::Post(const TNotifier& notifier, int code, EThreadRole senderRole) {
  // The notification may lead the other role to what the calling thread's loads made.
  if (TUnpublishedLoad::IsOpen()) {
    TUnpublishedLoad::PublishAll();
  }
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  const auto* counted = dynamic_cast<const TReferenceCountable*>(this);
  // Command memory of the calling role: no heap, no blocking lock on the audio thread. Null only
  // when command memory is exhausted; the notification is then refused (counted and logged by
  // the communicator) rather than delivered on the wrong thread.
  communicator->PostCommand(notifier.mBound.mObserver->Role(),
                            new TNotificationCommand(this, code, notifier.mBound, senderRole, counted));
}

void TObservable::Bang() {
  Notify(kWillChange);
  Notify(kDidChange);
}

void TObservable::CopyNotifiersFrom(TObservable& source) {
  if (&source == this) {
    return;
  }
  const auto copy = [&] {
    mDetachCalls = false;
    mNotifiers.reserve(mNotifiers.size() + source.mNotifiers.size());
    for (const TNotifier& entry : source.mNotifiers) {
      mNotifiers.push_back(entry);
      entry.mBound.mObserver->RegisterObservable(this);
    }
  };
  TCriticalSection* own = LockToTake();
  TCriticalSection* theirs = source.LockToTake();
  if (own && theirs) {
    std::scoped_lock locks(*own, *theirs);
    copy();
    return;
  }
  TCriticalSection::TScopedLock ownLock(own);
  TCriticalSection::TScopedLock theirLock(theirs);
  copy();
}

void TObservable::RemoveNotifiersOf(TObserver* observer) {
  TCriticalSection::TScopedLock lock(LockToTake());
  RemoveNotifiersOfLocked(observer);
}

void TObservable::RemoveNotifiersOfLocked(TObserver* observer) {
  if (mRunningIndex == -1) {
    int kept = 0;
    for (int i = 0; i < static_cast<int>(mNotifiers.size()); ++i) {
      if (mNotifiers[i].mBound.mObserver != observer) {
        mNotifiers[kept++] = mNotifiers[i];
      }
    }
    while (static_cast<int>(mNotifiers.size()) > kept) {
      mNotifiers.pop_back();
    }
    return;
  }
  for (int i = 0; i < static_cast<int>(mNotifiers.size());) {
    if (mNotifiers[i].mBound.mObserver == observer) {
      if (mRunningIndex >= i) {
        --mRunningIndex;
      }
      mNotifiers.erase(i);
    } else {
      ++i;
    }
  }
}

// The observer's detach from everything it observes, built beside the observables it detaches
// from so that the observer does not include them (Observer.h).
void TObserver::DetachFromAllObservables() {
  TCriticalSection::TScopedLock life(mLock);
  for (;;) {
    // The whole book at once: a node books every member it has, and looking up and erasing
    // each booked observable under the book lock cost more than the detach itself. What is
    // booked meanwhile (another thread attaching) is in the next round's book.
    TObservedBook taken;
    {
      std::lock_guard<std::mutex> book(mBookLock);
      if (mBook.IsEmpty()) {
        break;
      }
      mBook.Swap(taken);
    }
    // In the order of their addresses, not of the book's slots: the members of one node and
    // the elements of one list lie side by side, and a walk up through memory finds the next
    // ones on their way into the cache instead of missing each.
    // Gathered on the stack for the usual books; only a large one (a generator watching
    // thousands of samples) takes a block for the walk. Nothing is kept with the thread: an
    // observer may detach while the process exits, after the thread's own storage is gone (a
    // host that closes its plug-ins from an exit handler).
    constexpr int kOnStack = 256;
    TObservable* onStack[kOnStack];
    std::unique_ptr<TObservable*[]> onHeap;
    TObservable** observables = onStack;
    if (taken.Count() > kOnStack) {
      onHeap.reset(new TObservable*[static_cast<std::size_t>(taken.Count())]);
      observables = onHeap.get();
    }
    std::size_t gathered = 0;
    taken.ForEachObservable([&](TObservable* observable) { observables[gathered++] = observable; });
    std::sort(observables, observables + gathered);
    constexpr std::size_t kAhead = 4;
    const std::size_t count = gathered;
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) {
        // An observable spans up to three cache lines; its lock, notifiers and load number
        // are read.
        const char* ahead = reinterpret_cast<const char*>(observables[i + kAhead]);
        __builtin_prefetch(ahead, 1);
        __builtin_prefetch(ahead + 64, 1);
        __builtin_prefetch(ahead + sizeof(TObservable) - 1, 1);
      }
      // Each still alive: a dying observable books itself off under the observer lock, which
      // is held; once off the book, its booking off finds nothing to erase.
      observables[i]->RemoveNotifiersOf(this);
    }
  }
}

