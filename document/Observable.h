#pragma once

// Observation. Every piece of state that can change and be watched is a TObservable; whoever
// watches is a TObserver (Observer.h) that attaches a notifier, one of its member functions
// bound to it, to the observable. Notifying the observable calls every notifier with a code:
//
//   0 kNotifierAttached  once, to a notifier just attached (directly, on the attaching thread)
//   1 kNotifierDetached  to a notifier being removed, and to every notifier when the
//                        observable dies, unless the observable received copied notifiers
//   2 kWillChange        before a change
//   3 kDidChange         after it
//
// Each notifier has a delivery mode, which decides between a direct call on the notifying
// thread and a notification command posted to the observer's role (TThreadCommunicator):
//
//   kDeliverInObserverRole  directly when the notifying thread acts for the observer's role,
//                           posted otherwise
//   kDeliverPosted          always posted, even from the observer's own role
//   kDeliverDirect          always directly
//
// The notifying thread's role here is its thread-manager role, with the engine mixer's audio
// slaves counting as the Audio role. An observer without a role (-1) has no queue: it is
// called directly whatever the mode. Without a thread system (no command communicator) every
// notification is direct as well.
//
// Notify holds the observable's lock for the whole delivery, so notifications of one
// observable are serialised and a notifier always runs with its observable locked; a notifier
// that notifies the same observable again gets no nested delivery. Notifiers run in attachment
// order; one attached during a delivery is called for it too, one removed during it is not,
// and no other is skipped.
//
//   class TMeter : public TObserver {
//   public:
//     TMeter() : TObserver(kThreadRoleGui) {}
//     void OnLevel(TObservable* sender, int code) { if (code == TObservable::kDidChange) Redraw(); }
//   };
//   level.AddNotifier(meter, &TMeter::OnLevel);   // calls OnLevel(&level, 0) at once
//   level.Bang();                                 // OnLevel 2, then 3
//
// A posted notification keeps a reference to its sender when the sender is also counted (the
// one-shot events of lists); any other sender is kept by address, and its owner flushes the
// queues concerned before destroying it.
//
// The lock guards against other threads; an observable that no other thread can reach yet
// takes none. Such are the observables a loading list makes for its new elements while nobody
// hears of their insertion (TUnpublishedLoad below): until the load's window closes they are
// reachable from the loading thread alone, which takes no lock for them.

#include "base/core/CriticalSection.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "document/Observer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDocumentNode;
class TXmlNode;

class TObservable : public TWeakReferenceable {
public:
  enum TNotificationCode : int {
    kNotifierAttached = TObserver::kNotifierAttachedCode,
    kNotifierDetached = 1,
    kWillChange = 2,
    kDidChange = TObserver::kDidChangeCode,
  };

  enum TNotifierMode : int {
    kDeliverInObserverRole = 0,
    kDeliverPosted = 1,
    kDeliverDirect = 2,
  };

  using TNotifierFunction = void (TObserver::*)(TObservable* sender, int code);

  // An observer's member function bound to the observer. Two are the same when observer and
  // function are.
  struct TBoundNotifier {
    TObserver* mObserver = nullptr;
    TNotifierFunction mFunction = nullptr;

    bool operator==(const TBoundNotifier& other) const = default;
    void Call(TObservable* sender, int code) const { (mObserver->*mFunction)(sender, code); }
  };

  template <class TObserverClass>
  static TBoundNotifier Bind(TObserverClass* observer, void (TObserverClass::*function)(TObservable*, int)) {
    return {observer, static_cast<TNotifierFunction>(function)};
  }

  TObservable();
  // A copy is a new observable: it starts without notifiers.
  TObservable(const TObservable& other);
  TObservable& operator=(const TObservable& other);
  // Sends code 1 to the remaining notifiers, last attached first (unless they were copied).
  ~TObservable() override;

  // Appends the notifier and calls it directly with code 0, whatever its mode and role.
  void AddNotifier(const TBoundNotifier& notifier, TNotifierMode mode = kDeliverInObserverRole);
  // The same without the call with code 0, for a notifier that does nothing with it and is
  // attached to very many observables (a document node's undo notifier, to every value of
  // every node a file makes). Hooks and bookkeeping are the same.
  void AddNotifierWithoutAttachCall(const TBoundNotifier& notifier, TNotifierMode mode = kDeliverInObserverRole);
  // Removes an attached notifier, calling it with code 1 first; a notifier that is not attached
  // is left alone (no call, no bookkeeping).
  void RemoveNotifier(const TBoundNotifier& notifier);
  bool HasNotifier(const TBoundNotifier& notifier) const;
  bool HasNotifiers() const;
  int NotifierCount() const;
  // The count, and whether the notifier is attached, in one look.
  int NotifierCount(const TBoundNotifier& notifier, bool& attached) const;

  template <class TObserverClass>
  void AddNotifier(TObserverClass* observer, void (TObserverClass::*function)(TObservable*, int),
                   TNotifierMode mode = kDeliverInObserverRole) {
    AddNotifier(Bind(observer, function), mode);
  }
  template <class TObserverClass>
  void RemoveNotifier(TObserverClass* observer, void (TObserverClass::*function)(TObservable*, int)) {
    RemoveNotifier(Bind(observer, function));
  }
  template <class TObserverClass>
  bool HasNotifier(TObserverClass* observer, void (TObserverClass::*function)(TObservable*, int)) const {
    return HasNotifier(Bind(observer, function));
  }

  // The notifier that calls the observer's Function (a member without arguments) after each
  // change and on no other code (TObserver::CallOnDidChange):
  //   level.AddDidChangeNotifier<&TMeter::Redraw>(meter);
  template <auto Function, class TObserverClass>
  static TBoundNotifier BindDidChange(TObserverClass* observer) {
    return {observer, &TObserver::CallOnDidChange<TObserverClass, Function>};
  }
  template <auto Function, class TObserverClass>
  void AddDidChangeNotifier(TObserverClass* observer, TNotifierMode mode = kDeliverInObserverRole) {
    AddNotifier(BindDidChange<Function>(observer), mode);
  }
  template <auto Function, class TObserverClass>
  void RemoveDidChangeNotifier(TObserverClass* observer) {
    RemoveNotifier(BindDidChange<Function>(observer));
  }
  template <auto Function, class TObserverClass>
  bool HasDidChangeNotifier(TObserverClass* observer) const {
    return HasNotifier(BindDidChange<Function>(observer));
  }

  // The same, calling Function also on the attach call (TObserver::CallOnAttachAndDidChange),
  // for an observer that takes the current state when it attaches and follows each change;
  // removed with RemoveNotifier(BindAttachAndDidChange<Function>(observer)).
  template <auto Function, class TObserverClass>
  void AddAttachAndDidChangeNotifier(TObserverClass* observer, TNotifierMode mode = kDeliverInObserverRole) {
    AddNotifier(BindAttachAndDidChange<Function>(observer), mode);
  }
  template <auto Function, class TObserverClass>
  static TBoundNotifier BindAttachAndDidChange(TObserverClass* observer) {
    return {observer, &TObserver::CallOnAttachAndDidChange<TObserverClass, Function>};
  }

  // Delivers the code to every notifier. An exception from a direct call ends the delivery and
  // reaches the caller; the observable is idle again then.
  void Notify(int code);
  // Notify(2), then Notify(3).
  void Bang();
  // Notify(2), the change, Notify(3), with the lock taken once for the three: how values change.
  // The change runs also when nobody is attached, and not when a notifier of code 2 throws.
  // Nothing is delivered when the only notifier is the one a TQuietNotifierScope of the calling
  // thread names.
  template <class TChange>
  void NotifyChange(const TChange& change) {
    NotifyAround(&CallChange<TChange>, &change);
  }

  // Appends copies of the source's notifiers (no code 0, no hooks) and stops this observable's
  // detach calls: a one-shot event observable carries the notifiers of a persistent one.
  void CopyNotifiersFrom(TObservable& source);
  // Drops every notifier of the observer, without calls or bookkeeping.
  void RemoveNotifiersOf(TObserver* observer);

  // The roles of the observers attached: bit r for role r, bit 7 for observers without one.
  uint32_t ObserverRoles() const;
  bool SendsDetachCalls() const;

  virtual bool IsObservableList() const { return false; }
  // Used when a document node registers the observable as a member.
  virtual void AttachToDocumentNode(TDocumentNode* node) {}
  virtual void AttachXmlNode(TXmlNode* node) {}
  // Hooks around AddNotifier and RemoveNotifier.
  virtual void OnNotifierAdded(TObserver* observer, int mode) {}
  virtual void OnNotifierRemoved(TObserver* observer) {}

private:
  friend class TObserver;
  friend class TUnpublishedLoad;
  class TNotificationCommand;
  class TDeliveryLock;

  struct TNotifier {
    TBoundNotifier mBound;
    TNotifierMode mMode;
  };
  // The notifiers in attachment order: the first in place (most observables have one, their
  // document node's), the rest on the heap. Indexes as a vector does; not copied with the
  // observable.
  class TNotifierList {
  public:
    // User-provided, so that const observables may be default-initialised.
    TNotifierList() noexcept {}
    ~TNotifierList();
    TNotifierList(const TNotifierList&) = delete;
    TNotifierList& operator=(const TNotifierList&) = delete;

    bool empty() const { return mSize == 0; }
    std::size_t size() const { return static_cast<std::size_t>(mSize); }
    TNotifier& operator[](int index) { return mData[index]; }
    const TNotifier& operator[](int index) const { return mData[index]; }
    TNotifier& back() { return mData[mSize - 1]; }
    TNotifier* begin() { return mData; }
    TNotifier* end() { return mData + mSize; }
    const TNotifier* begin() const { return mData; }
    const TNotifier* end() const { return mData + mSize; }
    void pop_back() { --mSize; }
    void push_back(const TNotifier& notifier);
    void reserve(std::size_t count);
    // Keeps the order of the others.
    void erase(int index);

  private:
    TNotifier* mData = mInPlace;
    int mSize = 0;
    int mCapacity = 1;
    TNotifier mInPlace[1];
  };

  template <class TChange>
  static void CallChange(const void* change) {
    (*static_cast<const TChange*>(change))();
  }
  void NotifyAround(void (*change)(const void*), const void* context);
  bool HasOnlyQuietNotifierLocked() const;
  // Delivers the code to the notifiers, the lock held and no delivery running: directly or
  // posted as Notify decides, with the calling thread's role and the role it notifies from.
  void DeliverLocked(int code, EThreadRole currentRole, EThreadRole senderRole);
  void Post(const TNotifier& notifier, int code, EThreadRole senderRole);
  void RemoveNotifiersOfLocked(TObserver* observer);
  // The lock to take: none while the observable belongs to the calling thread's open
  // unpublished load, its own otherwise.
  TCriticalSection* LockToTake() const;

  mutable TCriticalSection mLock;
  TNotifierList mNotifiers;
  // The notifier being delivered by a Notify in progress; -1 when idle.
  int mRunningIndex = -1;
  bool mDetachCalls = true;
  // The unpublished load that made the observable (0 for none); never changes.
  const uint32_t mLoad;
};

// An event without a value, signalled with Bang or Notify.
class TObservableBang : public TObservable {};

// An event observable for one single occurrence (a list insertion, removal or swap): it gets
// the notifiers of a persistent observable with CopyNotifiersFrom, is notified and released;
// posted notifications keep it alive until they have run. It dies on the GUI thread.
class TObservableOneShotBang : public TObservableBang, public TReferenceCountable {};

// Names a notifier that would do nothing with the value changes its creator is about to make
// on this thread (a loading document node's undo notifier, when nothing records the node's
// changes): a NotifyChange that would reach this notifier alone delivers nothing, neither
// directly nor posted. Notifiers that would do something are never named, so that leaving the
// deliveries out changes nothing. Scopes nest; each restores the one before.
class TQuietNotifierScope {
public:
  explicit TQuietNotifierScope(const TObservable::TBoundNotifier& notifier);
  ~TQuietNotifierScope();
  TQuietNotifierScope(const TQuietNotifierScope&) = delete;
  TQuietNotifierScope& operator=(const TQuietNotifierScope&) = delete;

private:
  TObservable::TBoundNotifier mNotifier;
  const TObservable::TBoundNotifier* mPrevious;
};

// TUnpublishedLoad: a window of a load on the calling thread in which what the load makes is
// reachable from this thread alone (a list loading elements whose insertion nobody hears of).
// The observables made within a TClaim of the innermost open window belong to it: while it is
// the innermost open window of the thread that made them, they take no lock. Once it closes,
// they lock as any other observable does, and the thread hands them on as it hands on anything
// (a queue, a lock, a thread's start), which orders what it wrote before for the receiver.
//
// Whatever may carry them to another thread before then publishes them: a notification posted
// to another role and a list insertion that somebody hears of (PublishAll). Every open window of
// the thread then takes a new number, so that all that was made in it locks from then on, and
// the deliveries running without their lock take it first. In builds with role assertions, an
// observable of a load that is still open on another thread ends the process when it is used.
//
//   const TUnpublishedLoad load;                  // a list's quiet read
//   { const TUnpublishedLoad::TClaim claim;  element = create(); }
//   element->mName.SetValue(...);                 // no lock
class TUnpublishedLoad {
public:
  TUnpublishedLoad();
  ~TUnpublishedLoad();
  TUnpublishedLoad(const TUnpublishedLoad&) = delete;
  TUnpublishedLoad& operator=(const TUnpublishedLoad&) = delete;

  // Observables made on this thread while a claim lives belong to the innermost open window
  // (to none outside one).
  class TClaim {
  public:
    TClaim();
    ~TClaim();
    TClaim(const TClaim&) = delete;
    TClaim& operator=(const TClaim&) = delete;

  private:
    uint32_t mPrevious;
  };

  // Whether the calling thread has a window open.
  static bool IsOpen();
  // Everything made in the calling thread's open windows locks from now on.
  static void PublishAll();

private:
  uint32_t mNumber;
  TUnpublishedLoad* mOuter;
};

// What GetNotificationSourceRole answers while the thread delivers no notification.
inline constexpr EThreadRole kNotificationSourceNone = static_cast<EThreadRole>(-2);

// The role on whose behalf the calling thread is delivering a notification: -1 when the thread
// has no role; kNotificationSourceNone (-2) when it delivers none; its own role during a
// direct delivery; the posting thread's role (-1 when that had none) during a posted delivery.
// Undo recording uses it to tell changes made on the GUI thread from those that arrive from
// elsewhere.
EThreadRole GetNotificationSourceRole();
// Asks the question as a notifier that the calling thread delivers to directly would: with the
// source role such a delivery sets. For deciding ahead what a notifier would make of a
// notification that is not sent (a loading list leaves out events that nobody would act on).
bool AnswerAsDirectDelivery(bool (*question)(const void* subject), const void* subject);
