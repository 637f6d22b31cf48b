/*
 * Checks how an observable's notifications reach its observers: on which thread role a notifier
 * runs, when it is called directly or queued, and what is left when notifiers, observers or
 * observables go away, even in mid-delivery. Tests attach a recording, acting or change-counting
 * observer, notify in a chosen role through RunAs, and compare what was heard. Queued calls run
 * when a test pumps a role's queue, so checks placed before a pump see the state in between. The
 * numeric codes in the expectations are 0 for attach, 1 for detach, 2 for will-change and 3 for
 * did-change. The tests run on a thread that has the GUI role, so notifying a GUI observer from
 * there needs no pump unless the mode is posted.
 */
#include "document/Observable.h"

#include "base/core/Ptr.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Thread kinds a notification can come from: the roles, plus an audio slave of the engine mixer.
constexpr EThreadRole kAudioSlave = static_cast<EThreadRole>(100);

// Runs the function on this thread acting as the sender kind.
void RunAs(EThreadRole sender, const std::function<void()>& function) {
  // The test thread already has the GUI role, so that role is put aside first. An audio slave has
  // no thread role of its own, and without this step it would still look like the GUI thread. The
  // scoped objects give the old role back when the function returns or throws.
  const TScopedThreadRole roleless(kThreadRoleNone);
  if (sender == kAudioSlave) {
    const TScopedAudioSlave slave;
    function();
  } else {
    const TScopedThreadRole as(sender);
    function();
  }
}

// Takes a plain int because the tests loop over the modes as ints. A value that is neither of the
// first two reads as direct.
const char* ModeName(int mode) {
  return mode == TObservable::kDeliverInObserverRole ? "in observer role"
         : mode == TObservable::kDeliverPosted       ? "posted"
                                                     : "direct";
}

// The audio slave value is made up for these tests and is no real role, so it is caught before
// ThreadRoleName sees it.
std::string RoleText(EThreadRole role) { return role == kAudioSlave ? "audio slave" : ThreadRoleName(role); }

// Calls a member function of an observer on every notification, for notifiers that act.
class TActingObserver : public TObserver {
public:
  // The GUI role makes calls sent from the test thread arrive directly, so mCodes can be compared
  // without pumping.
  TActingObserver() : TObserver(kThreadRoleGui) {}
  void OnNotify(TObservable* sender, int code) {
    mCodes.push_back(code);
    // Codes 0 and 1 are recorded but do not run the action. An action may thus add or remove
    // notifiers, itself included, without the attach or detach call starting it again.
    if (mAction && code >= TObservable::kWillChange) {
      mAction(sender, code);
    }
  }
  // Empty by default, which makes a plain recorder. Tests may set or replace it after attaching,
  // as it is looked up on each call.
  std::function<void(TObservable*, int)> mAction;
  std::vector<int> mCodes;
};

// Keeps the arguments of each hook call in order, so a test can tell how often an attach or a
// removal was booked and with which mode.
class TCountingObservable : public TObservableBang {
public:
  void OnNotifierAdded(TObserver* observer, int mode) override { mAdded.push_back({observer, mode}); }
  void OnNotifierRemoved(TObserver* observer) override { mRemoved.push_back(observer); }
  std::vector<std::pair<TObserver*, int>> mAdded;
  std::vector<TObserver*> mRemoved;
};

using ObservableTest = ObservationTest;

TEST_F(ObservableTest, TheModeAndTheRolesDecideBetweenDirectAndPostedDelivery) {
  enum EDelivery { kDirect, kPosted };
  // One row of the table: a mode, the two roles involved and the expected way of delivery. The
  // mode is an int so that it can go to ModeName, and is cast back when attaching.
  struct TCase {
    int mMode;
    EThreadRole mObserverRole;
    EThreadRole mSender;
    EDelivery mDelivery;
  };
  const EThreadRole none = kThreadRoleNone, gui = kThreadRoleGui, audio = kThreadRoleAudio, midi = kThreadRoleMidi;
  const TCase cases[] = {
      // In the observer's role: directly only when the notifying thread acts for it.
      {TObservable::kDeliverInObserverRole, gui, gui, kDirect},
      {TObservable::kDeliverInObserverRole, gui, audio, kPosted},
      {TObservable::kDeliverInObserverRole, gui, midi, kPosted},
      {TObservable::kDeliverInObserverRole, gui, none, kPosted},
      {TObservable::kDeliverInObserverRole, gui, kAudioSlave, kPosted},
      {TObservable::kDeliverInObserverRole, audio, audio, kDirect},
      {TObservable::kDeliverInObserverRole, audio, kAudioSlave, kDirect},
      {TObservable::kDeliverInObserverRole, audio, gui, kPosted},
      {TObservable::kDeliverInObserverRole, audio, none, kPosted},
      // An observer without a role has no queue.
      {TObservable::kDeliverInObserverRole, none, gui, kDirect},
      {TObservable::kDeliverInObserverRole, none, none, kDirect},
      // Posted: even from the observer's own role.
      {TObservable::kDeliverPosted, gui, gui, kPosted},
      {TObservable::kDeliverPosted, gui, audio, kPosted},
      {TObservable::kDeliverPosted, audio, audio, kPosted},
      {TObservable::kDeliverPosted, audio, kAudioSlave, kPosted},
      {TObservable::kDeliverPosted, gui, none, kPosted},
      {TObservable::kDeliverPosted, none, gui, kDirect},
      // Direct: always on the notifying thread.
      {TObservable::kDeliverDirect, gui, audio, kDirect},
      {TObservable::kDeliverDirect, audio, gui, kDirect},
      {TObservable::kDeliverDirect, audio, none, kDirect},
      {TObservable::kDeliverDirect, gui, kAudioSlave, kDirect},
      {TObservable::kDeliverDirect, none, midi, kDirect},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ModeName(c.mMode)) + ", observer " + ThreadRoleName(c.mObserverRole) +
                 ", sender " + RoleText(c.mSender));
    TObservableBang observable;
    TPtr<TRecordingObserver> observer(new TRecordingObserver(c.mObserverRole));
    observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify,
                           static_cast<TObservable::TNotifierMode>(c.mMode));
    // Forgets the attach call, so the comparisons below see the one notification alone.
    observer->Clear();

    RunAs(c.mSender, [&] { observable.Notify(TObservable::kDidChange); });
    // Two roles are recorded for a call: the one the running thread has, and the one the
    // notification came from. They differ for an audio slave, whose thread has no role but whose
    // posted notifications count as coming from audio.
    const int senderThreadRole = c.mSender == kAudioSlave ? none : c.mSender;
    const int senderRole = c.mSender == kAudioSlave ? audio : c.mSender;
    if (c.mDelivery == kDirect) {
      // A direct call runs on the sender's own thread, so both roles are the sender's thread role.
      // From an audio slave to an audio observer that gives {&observable, 3, none, none}.
      const std::vector<TRecordedCall> expected = {{&observable, 3, senderThreadRole, senderThreadRole}};
      EXPECT_EQ(observer->Calls(), expected);
      EXPECT_FALSE(AnyCommandPending());
    } else {
      // Before the pump the notification exists only as an in-flight count of 1 on the observer.
      // After it, a slave's notification to a GUI observer reads {&observable, 3, gui, audio}.
      EXPECT_TRUE(observer->Calls().empty());
      EXPECT_EQ(observer->InFlightNotificationCount(), 1);
      PumpUntilIdle();
      // On the observer's thread, on behalf of the sender.
      const std::vector<TRecordedCall> expected = {{&observable, 3, c.mObserverRole, senderRole}};
      EXPECT_EQ(observer->Calls(), expected);
    }
    // Holds for both ways of delivery: a direct call was never in flight, and a posted one is
    // counted off once it ran.
    EXPECT_EQ(observer->InFlightNotificationCount(), 0);
    observable.RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  }
}

TEST_F(ObservableTest, AttachingCallsTheNotifierOnceDirectlyWithCodeZero) {
  for (int mode :
       {TObservable::kDeliverInObserverRole, TObservable::kDeliverPosted, TObservable::kDeliverDirect}) {
    SCOPED_TRACE(ModeName(mode));
    TObservableBang observable;
    // The observer has the audio role while the attaching thread is GUI, so a call that followed
    // the mode would be queued in the first two modes. The recorded GUI role shows that it was
    // not.
    TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleAudio));
    observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify,
                           static_cast<TObservable::TNotifierMode>(mode));
    const std::vector<TRecordedCall> expected = {{&observable, 0, kThreadRoleGui, kThreadRoleGui}};
    EXPECT_EQ(observer->Calls(), expected);
    // The second comparison after a pump shows that no further attach call was waiting in a queue.
    PumpUntilIdle();
    EXPECT_EQ(observer->Calls(), expected);
    EXPECT_TRUE(observable.HasNotifier(observer.Get(), &TRecordingObserver::OnNotify));
    // The handler is part of what identifies a notifier: the same observer with another member
    // function is a different one.
    EXPECT_FALSE(observable.HasNotifier(observer.Get(), &TRecordingObserver::OnOther));
    EXPECT_EQ(observer->ObservedCount(&observable), 1);
  }
}

// Without the attach call the notifier is booked and hooked all the same, hears the changes and
// hears code 1 when it is removed.
TEST_F(ObservableTest, ANotifierAttachedWithoutTheAttachCallHearsEverythingElse) {
  TCountingObservable observable;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  observable.AddNotifierWithoutAttachCall(TObservable::Bind(observer.Get(), &TRecordingObserver::OnNotify),
                                          TObservable::kDeliverInObserverRole);
  EXPECT_TRUE(observer->Calls().empty());
  ASSERT_EQ(observable.mAdded.size(), 1u);
  // The 0 is the mode handed to the hook, here kDeliverInObserverRole.
  EXPECT_EQ(observable.mAdded[0], std::make_pair(static_cast<TObserver*>(observer.Get()), 0));
  EXPECT_EQ(observer->ObservedCount(&observable), 1);
  observable.Bang();
  observable.RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  const std::vector<TRecordedCall> expected = {{&observable, 2, kThreadRoleGui, kThreadRoleGui},
                                               {&observable, 3, kThreadRoleGui, kThreadRoleGui},
                                               {&observable, 1, kThreadRoleGui, kThreadRoleGui}};
  EXPECT_EQ(observer->Calls(), expected);
  EXPECT_EQ(observer->ObservedCount(&observable), 0);
}

TEST_F(ObservableTest, BangDeliversWillChangeThenDidChange) {
  TObservableBang observable;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  observable.Bang();
  // The leading 0 is the attach call, which was not cleared here.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3}));
}

TEST_F(ObservableTest, ANotifierThatNotifiesItsObservableAgainGetsNoNestedDelivery) {
  TObservableBang observable;
  TPtr<TActingObserver> observer(new TActingObserver());
  int depth = 0;
  // Runs inside the delivery of code 2 and notifies the same observable with code 3.
  observer->mAction = [&](TObservable* sender, int) {
    ++depth;
    sender->Notify(TObservable::kDidChange);
  };
  observable.AddNotifier(observer.Get(), &TActingObserver::OnNotify);
  observable.Notify(TObservable::kWillChange);
  // The inner notification is dropped, not put off: the action ran once, and code 3 is missing
  // from the list even after the outer Notify has returned.
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(observer->mCodes, (std::vector<int>{0, 2}));
  // Idle again afterwards.
  observable.Notify(TObservable::kDidChange);
  EXPECT_EQ(observer->mCodes, (std::vector<int>{0, 2, 3}));
}

// Five notifiers; the second removes one of them while the delivery runs.
TEST_F(ObservableTest, RemovingANotifierDuringADeliveryStillCallsEveryLaterNotifierOnce) {
  struct TCase {
    const char* mName;
    // The index of the observer to remove. Observer 1 does the removing, so index 0 has been
    // called already, 1 is running, and 2 and 4 are still to come.
    int mRemoved;
    std::vector<int> mCalled;
  };
  // A removal can move later notifiers forward. When 1 removes itself from 0 1 2 3 4, notifier 2
  // takes its position, and a walk that simply went on to the next position would skip it.
  // Removing 0 shifts the list in the same way.
  const TCase cases[] = {
      {"itself", 1, {0, 1, 2, 3, 4}},
      {"an earlier one", 0, {0, 1, 2, 3, 4}},
      {"the first later one", 2, {0, 1, 3, 4}},
      {"the last one", 4, {0, 1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TObservableBang observable;
    std::vector<TPtr<TActingObserver>> observers;
    std::vector<int> called;
    for (int i = 0; i < 5; ++i) {
      observers.emplace_back(new TActingObserver());
      observers.back()->mAction = [&called, i](TObservable*, int) { called.push_back(i); };
      observable.AddNotifier(observers.back().Get(), &TActingObserver::OnNotify);
    }
    TActingObserver* removed = observers[c.mRemoved].Get();
    // Replaces the action of an observer that is already attached. The raw pointer stays valid
    // because the vector keeps a reference to each observer, so removal detaches it without ending
    // it.
    observers[1]->mAction = [&](TObservable* sender, int) {
      called.push_back(1);
      sender->RemoveNotifier(removed, &TActingObserver::OnNotify);
    };
    observable.Notify(TObservable::kDidChange);
    EXPECT_EQ(called, c.mCalled);
    // The detach code lands in mCodes but not in the called list, since codes below kWillChange do
    // not run the action.
    EXPECT_EQ(removed->mCodes.back(), 1) << "the removed notifier hears code 1";
    EXPECT_EQ(observable.NotifierCount(), 4);
    called.clear();
    // Where observer 1 is still attached, it asks for the same removal again. The notifier is gone
    // by then, so the request has no effect and the four that are left are each called.
    observable.Notify(TObservable::kDidChange);
    EXPECT_EQ(called.size(), 4u);
  }
}

TEST_F(ObservableTest, ANotifierAttachedDuringADeliveryHearsCodeZeroAndThenTheCode) {
  TObservableBang observable;
  TPtr<TActingObserver> first(new TActingObserver());
  TPtr<TActingObserver> late(new TActingObserver());
  first->mAction = [&](TObservable* sender, int) {
    // Attaches the late observer only if it is not there yet, so a further notification would not
    // add it twice.
    if (!sender->HasNotifier(late.Get(), &TActingObserver::OnNotify)) {
      sender->AddNotifier(late.Get(), &TActingObserver::OnNotify);
    }
  };
  observable.AddNotifier(first.Get(), &TActingObserver::OnNotify);
  observable.Notify(TObservable::kWillChange);
  // The 0 comes from the attach inside the action and the 2 from the delivery already under way,
  // which goes on to a notifier added behind the running one.
  EXPECT_EQ(late->mCodes, (std::vector<int>{0, 2}));
}

TEST_F(ObservableTest, RemovingSendsCodeOneAndRunsTheHooks) {
  TCountingObservable observable;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleAudio));
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify, TObservable::kDeliverPosted);
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnOther);
  ASSERT_EQ(observable.mAdded.size(), 2u);
  // The last number is the mode: 1 for the posted notifier, 0 for the second one, which was
  // attached with the default mode.
  EXPECT_EQ(observable.mAdded[0], std::make_pair(static_cast<TObserver*>(observer.Get()), 1));
  EXPECT_EQ(observable.mAdded[1], std::make_pair(static_cast<TObserver*>(observer.Get()), 0));
  // The count is per notifier, not per observer, so two handlers on one observable make 2.
  // Removing one of them must leave 1.
  EXPECT_EQ(observer->ObservedCount(&observable), 2);
  observer->Clear();

  observable.RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  EXPECT_EQ(observable.mRemoved, std::vector<TObserver*>{observer.Get()});
  // This notifier was attached as posted and its observer has the audio role, yet code 1 comes at
  // once on the GUI thread. No pump is needed before the check.
  const std::vector<TRecordedCall> expected = {{&observable, 1, kThreadRoleGui, kThreadRoleGui}};
  EXPECT_EQ(observer->Calls(), expected);
  EXPECT_EQ(observer->ObservedCount(&observable), 1);
  EXPECT_FALSE(observable.HasNotifier(observer.Get(), &TRecordingObserver::OnNotify));
  EXPECT_TRUE(observable.HasNotifiers());
}

// Removing a notifier that is not attached does nothing: in particular it does not book off
// another notifier of the same observer, which would let the observer die still attached.
TEST_F(ObservableTest, RemovingANotifierThatIsNotAttachedChangesNothing) {
  TCountingObservable observable;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  // Attaches the other handler of the same observer, so only the member function tells the request
  // below from an attached notifier.
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnOther);
  observer->Clear();
  observable.RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  EXPECT_TRUE(observer->Calls().empty());
  EXPECT_TRUE(observable.mRemoved.empty());
  EXPECT_EQ(observer->ObservedCount(&observable), 1);
  EXPECT_EQ(observable.NotifierCount(), 1);
}

// Also when the audio thread, which runs the last notification, has its command pool used up
// by then: the deletion cannot travel as a command, and still happens on the GUI thread.
TEST_F(ObservableTest, AnObserverReleasedWithQueuedNotificationsIsNeverCalledAndDiesOnTheGuiThread) {
  for (const auto [releasingRole, audioPoolUsedUp] :
       {std::pair{kThreadRoleGui, false}, std::pair{kThreadRoleFile, false}, std::pair{kThreadRoleGui, true}}) {
    SCOPED_TRACE(std::string(ThreadRoleName(releasingRole)) + (audioPoolUsedUp ? ", the audio pool used up" : ""));
    // A static count shared by all observers, set to zero so each pass judges its own deletion
    // alone.
    TObserverCensus::sDeletedOutsideGui = 0;
    TObservableBang observable;
    bool deleted = false;
    TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleAudio, &deleted));
    // Used to look at the observer after its last TPtr is gone. It may be followed only while the
    // deleted flag is false.
    TRecordingObserver* raw = observer.Get();
    observable.AddNotifier(raw, &TRecordingObserver::OnNotify);
    raw->Clear();
    // Three notifications posted from the GUI role to the Audio role.
    observable.Bang();
    observable.Notify(TObservable::kDidChange);
    // Two from the Bang, for will-change and did-change, and one from the single Notify.
    EXPECT_EQ(raw->InFlightNotificationCount(), 3);

    // The release detaches the observer at once in either role, but cannot delete it while the
    // three queued notifications still refer to it.
    RunAs(releasingRole, [&] { observer = nullptr; });
    EXPECT_FALSE(deleted) << "kept alive by the queued notifications";
    EXPECT_FALSE(observable.HasNotifiers()) << "detached by its release";
    EXPECT_TRUE(raw->Calls().empty());

    // The audio role runs the notifications: none calls the observer, the last posts its
    // deletion to the GUI role.
    std::vector<TPtr<TCommand>> ballast;
    // The returned commands are held until the end of the pass. Letting go of them earlier would
    // give the audio role free commands again, and the case would no longer be tested.
    if (audioPoolUsedUp) {
      ballast = UseUpTheAudioCommandPool();
    }
    // Pumps the audio queue alone, to see the step in between: the notifications have run without
    // calling the observer, and the deletion is still waiting for the GUI role.
    PumpRole(kThreadRoleAudio);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(raw->Calls().empty());
    PumpRole(kThreadRoleGui);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(TObserverCensus::sDeletedOutsideGui.load(), 0);
  }
}

TEST_F(ObservableTest, AnObserverReleasedWithoutQueuedNotificationsDiesAtOnceOnTheGuiThread) {
  TObservableBang observable;
  bool deleted = false;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleAudio, &deleted));
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  observer->Clear();
  // Nothing is in flight, since the attach call was direct, and the release happens on the GUI
  // thread. The assignment itself therefore detaches and deletes, with no pump before the checks.
  observer = nullptr;
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(observable.HasNotifiers());
}

// An observer without a role gets every notification directly, so nothing is queued for it
// and nothing keeps it alive.
TEST_F(ObservableTest, AnObserverWithoutARoleIsCalledDirectlyAndLeavesNothingInFlight) {
  for (int mode : {TObservable::kDeliverInObserverRole, TObservable::kDeliverPosted}) {
    SCOPED_TRACE(ModeName(mode));
    TObservableBang observable;
    bool deleted = false;
    TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleNone, &deleted));
    observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify,
                           static_cast<TObservable::TNotifierMode>(mode));
    // Sent from the audio role, so a roleless observer is called on whatever thread notifies, even
    // in posted mode.
    RunAs(kThreadRoleAudio, [&] { observable.Notify(TObservable::kDidChange); });
    EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 3}));
    EXPECT_EQ(observer->InFlightNotificationCount(), 0);
    EXPECT_FALSE(AnyCommandPending());
    observer = nullptr;
    EXPECT_TRUE(deleted);
  }
}

// A host may close its plug-ins from an exit handler, after a thread's own storage is gone: an
// observer that dies then still detaches from everything it watched.
TEST_F(ObservableTest, AnObserverDyingAfterItsThreadsStorageStillDetaches) {
  TObservableBang watched;
  bool deleted = false;
  std::thread([&] {
    // Holds the observer until the thread's storage is torn down. Thread-local objects are
    // destroyed in the reverse order of their construction, so the first one made is the last to
    // go.
    struct TLastToGo {
      TPtr<TRecordingObserver> mObserver;
      ~TLastToGo() { mObserver = nullptr; }
    };
    // Made before anything else of this thread, so it goes after everything else of it.
    static thread_local TLastToGo last;
    last.mObserver = TPtr<TRecordingObserver>(new TRecordingObserver(kThreadRoleNone, &deleted));
    last.mObserver->Clear();
    // An earlier detach on the same thread, which made whatever the detach keeps per thread.
    TObservableBang other;
    TPtr<TRecordingObserver> earlier(new TRecordingObserver(kThreadRoleNone));
    other.AddNotifier(earlier.Get(), &TRecordingObserver::OnNotify);
    // Released while the other observable still exists, so there is a real notifier to detach.
    earlier = nullptr;
    // This attachment outlives the thread's function. It is undone when the holder is destroyed at
    // thread exit, after the per-thread storage of the earlier detach.
    watched.AddNotifier(last.mObserver.Get(), &TRecordingObserver::OnNotify);
  }).join();
  // The detach took effect on the ending thread itself. Only the deletion is left for the GUI
  // queue, which is why the pump comes after this check.
  EXPECT_FALSE(watched.HasNotifiers());
  // Released on a thread without a role, they end on the GUI thread.
  PumpUntilIdle();
  EXPECT_TRUE(deleted);
}

TEST_F(ObservableTest, DestroyingAnObservableSendsCodeOneDirectlyLastAttachedFirst) {
  std::vector<TRecordingObserver*> order;
  TPtr<TRecordingObserver> first(new TRecordingObserver(kThreadRoleGui));
  TPtr<TRecordingObserver> second(new TRecordingObserver(kThreadRoleAudio));
  // Keeps the address beyond the inner scope. It serves as a key for ObservedCount and is not
  // followed once the observable is gone.
  TObservable* address;
  {
    TObservableBang observable;
    address = &observable;
    observable.AddNotifier(first.Get(), &TRecordingObserver::OnNotify);
    observable.AddNotifier(second.Get(), &TRecordingObserver::OnNotify, TObservable::kDeliverPosted);
    observable.AddNotifier(first.Get(), &TRecordingObserver::OnOther);
    first->Clear();
    second->Clear();
  }
  // OnOther reports code + 100: the last attached notifier hears code 1 first.
  EXPECT_EQ(first->Codes(), (std::vector<int>{101, 1}));
  // This observer has the audio role and a posted notifier, but the observable is dying, and a
  // queued call would reach its handler after the sender was gone.
  EXPECT_EQ(second->Codes(), std::vector<int>{1}) << "directly, whatever the mode";
  // The observers must forget the dead observable as well, or they would later try to detach from
  // an address that no longer holds one.
  EXPECT_EQ(first->ObservedCount(address), 0);
  EXPECT_EQ(second->ObservedCount(address), 0);
  EXPECT_FALSE(AnyCommandPending());
}

TEST_F(ObservableTest, CopiedNotifiersHearTheCopyButNoAttachOrDetachCall) {
  TObservableBang persistent;
  TPtr<TRecordingObserver> gui(new TRecordingObserver(kThreadRoleGui));
  TPtr<TRecordingObserver> audio(new TRecordingObserver(kThreadRoleAudio));
  persistent.AddNotifier(gui.Get(), &TRecordingObserver::OnNotify);
  persistent.AddNotifier(audio.Get(), &TRecordingObserver::OnNotify);
  gui->Clear();
  audio->Clear();
  {
    TObservableBang copy;
    copy.CopyNotifiersFrom(persistent);
    // The flag belongs to the object that received the copies. The source goes on sending detach
    // calls to its own notifiers.
    EXPECT_FALSE(copy.SendsDetachCalls());
    EXPECT_TRUE(persistent.SendsDetachCalls());
    EXPECT_EQ(copy.NotifierCount(), 2);
    // Copied notifiers are booked on the observer even though it hears no attach call, so the
    // observer and the copy can still let go of each other.
    EXPECT_EQ(gui->ObservedCount(&copy), 1);
    EXPECT_TRUE(gui->Calls().empty());
    // A copied notifier is delivered by role like an attached one: the GUI observer is called
    // directly, the audio observer through its queue with GUI as the source.
    copy.Notify(TObservable::kDidChange);
    PumpUntilIdle();
    EXPECT_EQ(gui->Calls(), (std::vector<TRecordedCall>{{&copy, 3, kThreadRoleGui, kThreadRoleGui}}));
    EXPECT_EQ(audio->Calls(), (std::vector<TRecordedCall>{{&copy, 3, kThreadRoleAudio, kThreadRoleGui}}));
  }
  EXPECT_EQ(gui->Codes(), std::vector<int>{3}) << "no detach call from the copy";
  // The death of the copy took away only its own booking. The notifier on the original stays.
  EXPECT_EQ(gui->ObservedCount(&persistent), 1);
}

TEST_F(ObservableTest, APostedNotificationKeepsACountedSenderAliveUntilItRan) {
  // A reference-counted sender that reports its own destruction through the flag, so the test can
  // see which pump ends it.
  struct TEvent : TObservableOneShotBang {
    bool* mDeleted;
    explicit TEvent(bool* deleted) : mDeleted(deleted) {}
    ~TEvent() override { *mDeleted = true; }
  };
  TObservableBang persistent;
  TPtr<TRecordingObserver> audio(new TRecordingObserver(kThreadRoleAudio));
  persistent.AddNotifier(audio.Get(), &TRecordingObserver::OnNotify);
  audio->Clear();
  bool deleted = false;
  TEvent* raw;
  {
    TPtr<TEvent> event(new TEvent(&deleted));
    raw = event.Get();
    event->CopyNotifiersFrom(persistent);
    event->Notify(TObservable::kWillChange);
  }
  EXPECT_FALSE(deleted);
  PumpRole(kThreadRoleAudio);
  ASSERT_EQ(audio->Calls().size(), 1u);
  // The recorded sender is the event, not the observable its notifiers were copied from.
  EXPECT_EQ(audio->Calls()[0].mSender, static_cast<TObservable*>(raw));
  // Released last on the audio thread: it dies on the GUI thread.
  EXPECT_FALSE(deleted);
  // The audio drain gave up the last reference, but the deletion itself waits in the GUI queue
  // until this pump.
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(deleted);
}

TEST_F(ObservableTest, TheNotificationSourceRoleTellsWhoTheDeliveryIsFor) {
  EXPECT_EQ(GetNotificationSourceRole(), -2) << "outside any delivery";
  // On a thread without a role the answer is -1 instead of -2, although no delivery runs here
  // either.
  RunAs(kThreadRoleNone, [] { EXPECT_EQ(GetNotificationSourceRole(), -1); });
  TObservableBang observable;
  TPtr<TRecordingObserver> gui(new TRecordingObserver(kThreadRoleGui));
  observable.AddNotifier(gui.Get(), &TRecordingObserver::OnNotify);
  gui->Clear();
  observable.Notify(TObservable::kDidChange);
  // This notification and the next are queued for the GUI role and run in the order they were
  // sent, both on the GUI thread. Only the source role in the records tells them apart.
  RunAs(kThreadRoleAudio, [&] { observable.Notify(TObservable::kDidChange); });
  RunAs(kThreadRoleNone, [&] { observable.Notify(TObservable::kDidChange); });
  PumpUntilIdle();
  const std::vector<TRecordedCall> expected = {
      {&observable, 3, kThreadRoleGui, kThreadRoleGui},
      {&observable, 3, kThreadRoleGui, kThreadRoleAudio},
      {&observable, 3, kThreadRoleGui, kThreadRoleNone},
  };
  EXPECT_EQ(gui->Calls(), expected);
  // After direct and posted deliveries alike, the value is back to what it was before them.
  EXPECT_EQ(GetNotificationSourceRole(), -2);
}

TEST_F(ObservableTest, ADirectNotifierThatThrowsEndsTheDeliveryAndLeavesTheObservableIdle) {
  TObservableBang observable;
  TPtr<TActingObserver> thrower(new TActingObserver());
  TPtr<TActingObserver> later(new TActingObserver());
  bool armed = true;
  // Throws for codes 2 and 3 while armed. The attach call does not run the action, so attaching
  // succeeds although the flag is already set.
  thrower->mAction = [&](TObservable*, int) {
    EXPECT_EQ(GetNotificationSourceRole(), kThreadRoleGui);
    if (armed) {
      throw std::runtime_error("notifier failed");
    }
  };
  observable.AddNotifier(thrower.Get(), &TActingObserver::OnNotify);
  observable.AddNotifier(later.Get(), &TActingObserver::OnNotify);
  EXPECT_THROW(observable.Notify(TObservable::kDidChange), std::runtime_error);
  EXPECT_EQ(later->mCodes, std::vector<int>{0}) << "later notifiers are not called";
  // The source role is put back on the way out of a throwing delivery too, or later code on this
  // thread would still seem to be inside one.
  EXPECT_EQ(GetNotificationSourceRole(), -2);
  armed = false;
  // Shows that the observable is not left marked as delivering: a notification sent during a
  // delivery is dropped, so in that state code 3 would not reach the later observer.
  observable.Notify(TObservable::kDidChange);
  EXPECT_EQ(later->mCodes, (std::vector<int>{0, 3}));
}

// A posted notifier that throws: the drain goes on, and the sender's reference and the
// observer's in-flight count are given back all the same.
TEST_F(ObservableTest, APostedNotifierThatThrowsStillFinishesItsNotification) {
  struct TThrowing : TObserver {
    TThrowing() : TObserver(kThreadRoleAudio) {}
    void OnNotify(TObservable*, int code) {
      // The attach call must pass without throwing, since it runs directly inside AddNotifier on
      // the test thread.
      if (code != 0) {
        throw std::runtime_error("posted notifier failed");
      }
    }
  };
  TObservableBang persistent;
  TPtr<TThrowing> observer(new TThrowing());
  persistent.AddNotifier(observer.Get(), &TThrowing::OnNotify);
  TPtr<TObservableOneShotBang> event(new TObservableOneShotBang());
  event->CopyNotifiersFrom(persistent);
  event->Notify(TObservable::kDidChange);
  // One reference is the test's own TPtr, the other belongs to the queued notification. The drain
  // must bring the count back to 1 even though the handler throws.
  EXPECT_EQ(event->ReferenceCount(), 2);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(observer->InFlightNotificationCount(), 0);
  EXPECT_EQ(event->ReferenceCount(), 1);
  EXPECT_EQ(GetNotificationSourceRole(), -2);
}

TEST_F(ObservableTest, DeletingAnObserverRemovesItsNotifiers) {
  TObservableBang a;
  TObservableBang b;
  auto* observer = new TRecordingObserver(kThreadRoleGui);
  a.AddNotifier(observer, &TRecordingObserver::OnNotify);
  b.AddNotifier(observer, &TRecordingObserver::OnNotify);
  b.AddNotifier(observer, &TRecordingObserver::OnOther);
  // Deleted directly, so its destructor has to detach it from two observables, one of which holds
  // two of its notifiers.
  delete observer;
  EXPECT_FALSE(a.HasNotifiers());
  EXPECT_FALSE(b.HasNotifiers());
}

// More observables than an observer books in place, and more notifiers than an observable
// keeps in place: every count is right, removals in any order keep the others, and whatever
// dies first lets go of the other.
TEST_F(ObservableTest, ManyObservablesAndNotifiersAreBookedAndLetGo) {
  constexpr int kCount = 11;
  std::vector<std::unique_ptr<TObservableBang>> observables;
  for (int i = 0; i < kCount; ++i) {
    observables.push_back(std::make_unique<TObservableBang>());
  }
  auto* observer = new TRecordingObserver(kThreadRoleGui);
  for (int i = 0; i < kCount; ++i) {
    observables[i]->AddNotifier(observer, &TRecordingObserver::OnNotify);
    // Observables 0, 3, 6 and 9 get a second notifier, so the expected counts are a mix of 1 and 2
    // and a count taken from the wrong entry shows up.
    if (i % 3 == 0) {
      observables[i]->AddNotifier(observer, &TRecordingObserver::OnOther);
    }
  }
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(observer->ObservedCount(observables[i].get()), i % 3 == 0 ? 2 : 1) << i;
  }
  // Off the middle, the first and the last: the entries moved into their places stay found.
  for (const int i : {5, 0, kCount - 1, 3}) {
    observables[i]->RemoveNotifier(observer, &TRecordingObserver::OnNotify);
  }
  // Observables 5 and 10 had one notifier and drop to 0. Observables 0 and 3 had two and keep the
  // one for OnOther.
  EXPECT_EQ(observer->ObservedCount(observables[5].get()), 0);
  EXPECT_EQ(observer->ObservedCount(observables[0].get()), 1);
  EXPECT_EQ(observer->ObservedCount(observables[3].get()), 1);
  EXPECT_EQ(observer->ObservedCount(observables[kCount - 1].get()), 0);
  for (const int i : {1, 2, 4, 6, 7, 8}) {
    EXPECT_EQ(observer->ObservedCount(observables[i].get()), i % 3 == 0 ? 2 : 1) << i;
  }
  // First the observables die before the observer, which must drop their entries and keep the one
  // for observable 2. Further down the observer dies first, and the remaining observables must end
  // up empty.
  observables[7].reset();
  observables[1].reset();
  EXPECT_EQ(observer->ObservedCount(observables[2].get()), 1);
  delete observer;
  for (const auto& observable : observables) {
    // Skips the two places that were reset above.
    if (observable) {
      EXPECT_FALSE(observable->HasNotifiers());
    }
  }

  // One observable with many notifiers of many observers, removed from the front.
  TObservableBang shared;
  std::vector<TPtr<TRecordingObserver>> observers;
  for (int i = 0; i < kCount; ++i) {
    observers.emplace_back(new TRecordingObserver(kThreadRoleGui));
    shared.AddNotifier(observers.back().Get(), &TRecordingObserver::OnNotify);
  }
  shared.RemoveNotifier(observers[0].Get(), &TRecordingObserver::OnNotify);
  shared.RemoveNotifiersOf(observers[4].Get());
  // One notifier was removed by observer and handler and one by observer alone, which leaves 9 of
  // 11.
  EXPECT_EQ(shared.NotifierCount(), kCount - 2);
  for (const auto& each : observers) {
    each->Clear();
  }
  shared.Notify(TObservable::kDidChange);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(observers[i]->Codes(), i == 0 || i == 4 ? std::vector<int>{} : std::vector<int>{3}) << i;
  }
}

TEST_F(ObservableTest, RemoveNotifiersOfDropsOneObserverDuringADeliveryWithoutSkippingOthers) {
  TObservableBang observable;
  TPtr<TActingObserver> first(new TActingObserver());
  TPtr<TRecordingObserver> victim(new TRecordingObserver(kThreadRoleGui));
  TPtr<TActingObserver> last(new TActingObserver());
  // The victim is attached on both sides of the acting observer: its first handler has run by the
  // time of the removal, its second has not.
  observable.AddNotifier(victim.Get(), &TRecordingObserver::OnNotify);
  observable.AddNotifier(first.Get(), &TActingObserver::OnNotify);
  observable.AddNotifier(victim.Get(), &TRecordingObserver::OnOther);
  observable.AddNotifier(last.Get(), &TActingObserver::OnNotify);
  victim->Clear();
  first->mAction = [&](TObservable* sender, int) { sender->RemoveNotifiersOf(victim.Get()); };
  observable.Notify(TObservable::kDidChange);
  // OnOther would have recorded 103. The list also has no 1, so unlike RemoveNotifier,
  // RemoveNotifiersOf drops an observer's notifiers without a detach call.
  EXPECT_EQ(victim->Codes(), std::vector<int>{3}) << "called once before its removal, then no more";
  EXPECT_EQ(last->mCodes, (std::vector<int>{0, 3}));
  // Four were attached, and both of the victim's went in the one call.
  EXPECT_EQ(observable.NotifierCount(), 2);
}

TEST_F(ObservableTest, AnObservableCopyStartsWithoutNotifiers) {
  TObservableBang original;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  original.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  TObservableBang copy(original);
  EXPECT_FALSE(copy.HasNotifiers());
  // A copy-constructed observable sends detach calls like a new one, unlike one filled through
  // CopyNotifiersFrom.
  EXPECT_TRUE(copy.SendsDetachCalls());
  // Assignment, like construction, leaves the notifiers behind. The observer would otherwise be
  // called by an observable it was not attached to.
  copy = original;
  EXPECT_FALSE(copy.HasNotifiers());
}

// An observer whose TObserver part is not at its start, so that reaching its own members from
// the notifier needs the pointer adjusted.
class TPaddingBase {
public:
  virtual ~TPaddingBase() = default;
  int mPadding[4] = {};
};
// The order of the base classes matters: TPaddingBase comes first and pushes the TObserver part
// away from the start of the object.
class TChangeCountingObserver : public TPaddingBase, public TObserver {
public:
  explicit TChangeCountingObserver(EThreadRole role) : TObserver(role) {}
  // Records a running number kept in the padding base. Calls on the right object give 0, 1, 2 and
  // so on, while a wrongly adjusted pointer would read some other memory.
  void Changed() { mChanges.push_back(mPadding[0]++); }
  void OtherChange() { mOtherChanges++; }
  std::vector<int> mChanges;
  int mOtherChanges = 0;
};

TEST_F(ObservableTest, ADidChangeNotifierCallsItsFunctionOnEveryDidChangeAndOnNothingElse) {
  for (int mode :
       {TObservable::kDeliverInObserverRole, TObservable::kDeliverPosted, TObservable::kDeliverDirect}) {
    SCOPED_TRACE(ModeName(mode));
    TPtr<TChangeCountingObserver> observer(new TChangeCountingObserver(kThreadRoleAudio));
    // Makes sure that the two addresses really differ, as the test would prove nothing about
    // pointer adjustment otherwise.
    ASSERT_NE(static_cast<void*>(static_cast<TObserver*>(observer.Get())), static_cast<void*>(observer.Get()));
    {
      TObservableBang observable;
      observable.AddDidChangeNotifier<&TChangeCountingObserver::Changed>(
          observer.Get(), static_cast<TObservable::TNotifierMode>(mode));
      EXPECT_TRUE(observer->mChanges.empty()) << "the attach call does nothing";
      // The will-change alone and the first half of the Bang must call nothing. The did-change of
      // the Bang records 0 and the single one after it records 1.
      observable.Notify(TObservable::kWillChange);
      observable.Bang();
      observable.Notify(TObservable::kDidChange);
      PumpUntilIdle();
      EXPECT_EQ(observer->mChanges, (std::vector<int>{0, 1})) << "once per did-change, on the observer itself";
      EXPECT_EQ(observer->ObservedCount(&observable), 1);
    }
    // Run after the observable is gone, so a detach call that had been queued would show up here
    // as well.
    PumpUntilIdle();
    EXPECT_EQ(observer->mChanges.size(), 2u) << "nor on the detach call";
    EXPECT_EQ(observer->mOtherChanges, 0);
  }
}

// The observer and function name the notifier, as an observer and handler do.
TEST_F(ObservableTest, ADidChangeNotifierIsTheSameNotifierForTheSameObserverAndFunction) {
  TCountingObservable observable;
  TPtr<TChangeCountingObserver> observer(new TChangeCountingObserver(kThreadRoleGui));
  TPtr<TChangeCountingObserver> another(new TChangeCountingObserver(kThreadRoleGui));
  observable.AddDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddDidChangeNotifier<&TChangeCountingObserver::OtherChange>(observer.Get());
  observable.AddDidChangeNotifier<&TChangeCountingObserver::Changed>(another.Get());
  // Attaching the same observer and function twice is not merged: each attach is booked and runs
  // the hook.
  EXPECT_EQ(observable.mAdded.size(), 4u);
  EXPECT_EQ(observable.NotifierCount(), 4);
  // Binding the same observer and function twice gives equal notifiers. Removing and finding by
  // function depend on this, since each call binds anew.
  EXPECT_EQ(TObservable::BindDidChange<&TChangeCountingObserver::Changed>(observer.Get()),
            TObservable::BindDidChange<&TChangeCountingObserver::Changed>(observer.Get()));
  EXPECT_NE(TObservable::BindDidChange<&TChangeCountingObserver::Changed>(observer.Get()),
            TObservable::BindDidChange<&TChangeCountingObserver::OtherChange>(observer.Get()));
  observable.Bang();
  EXPECT_EQ(observer->mChanges.size(), 2u) << "added twice, called twice";
  EXPECT_EQ(observer->mOtherChanges, 1);
  EXPECT_EQ(another->mChanges.size(), 1u);

  // Takes off one of the two equal notifiers, so the function is still found and a second removal
  // is needed. The observer's count goes from 3 to 2.
  observable.RemoveDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  EXPECT_TRUE(observable.HasDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get()));
  EXPECT_EQ(observer->ObservedCount(&observable), 2);
  observable.RemoveDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  EXPECT_FALSE(observable.HasDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get()));
  EXPECT_TRUE(observable.HasDidChangeNotifier<&TChangeCountingObserver::OtherChange>(observer.Get()));
  EXPECT_TRUE(observable.HasDidChangeNotifier<&TChangeCountingObserver::Changed>(another.Get()));
  EXPECT_EQ(observable.mRemoved.size(), 2u);
  EXPECT_EQ(observer->ObservedCount(&observable), 1);
  observable.RemoveDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  EXPECT_EQ(observable.mRemoved.size(), 2u) << "one not attached is left alone";
  observable.Bang();
  EXPECT_EQ(observer->mChanges.size(), 2u);
  EXPECT_EQ(observer->mOtherChanges, 2);
  EXPECT_EQ(another->mChanges.size(), 2u);
}

// Attached, it runs at once whatever its mode; then as a did-change notifier does.
TEST_F(ObservableTest, AnAttachAndDidChangeNotifierCallsItsFunctionWhenAttachedAndOnEveryDidChange) {
  const auto notifierOf = [](TChangeCountingObserver* observer) {
    return TObservable::BindAttachAndDidChange<&TChangeCountingObserver::Changed>(observer);
  };
  for (int mode :
       {TObservable::kDeliverInObserverRole, TObservable::kDeliverPosted, TObservable::kDeliverDirect}) {
    SCOPED_TRACE(ModeName(mode));
    TPtr<TChangeCountingObserver> observer(new TChangeCountingObserver(kThreadRoleAudio));
    auto observable = std::make_unique<TObservableBang>();
    observable->AddAttachAndDidChangeNotifier<&TChangeCountingObserver::Changed>(
        observer.Get(), static_cast<TObservable::TNotifierMode>(mode));
    // The function has run before any pump although the observer has the audio role. Number 0
    // belongs to the attach, so the did-changes that follow record 1 and 2.
    EXPECT_EQ(observer->mChanges, std::vector<int>{0});
    // Only the two did-changes may call the function. The detach code is sent by hand here to show
    // that the code itself calls nothing, even with the notifier still attached.
    for (int code : {TObservable::kWillChange, TObservable::kDidChange, TObservable::kWillChange,
                     TObservable::kDidChange, TObservable::kNotifierDetached}) {
      observable->Notify(code);
    }
    PumpUntilIdle();
    EXPECT_EQ(observer->mChanges, (std::vector<int>{0, 1, 2})) << "then on each did-change, on the observer";
    observable->RemoveNotifier(notifierOf(observer.Get()));
    observable->AddNotifier(notifierOf(observer.Get()), static_cast<TObservable::TNotifierMode>(mode));
    observable.reset();
    PumpUntilIdle();
    // Three calls from before plus one for the new attach make 4. Both the removal and the
    // destruction of the observable would have added more if detach calls counted.
    EXPECT_EQ(observer->mChanges.size() + observer->mOtherChanges, 4u)
        << "the removal and the death call nothing, the new attach does";
  }
}

// Its own notifier: neither the did-change notifier of the same function nor another function's.
TEST_F(ObservableTest, AnAttachAndDidChangeNotifierIsTheSameNotifierForTheSameObserverAndFunction) {
  TPtr<TChangeCountingObserver> observer(new TChangeCountingObserver(kThreadRoleGui));
  TCountingObservable observable;
  const TObservable::TBoundNotifier changed =
      TObservable::BindAttachAndDidChange<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddAttachAndDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddAttachAndDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get());
  observable.AddAttachAndDidChangeNotifier<&TChangeCountingObserver::OtherChange>(observer.Get());
  EXPECT_EQ(observable.NotifierCount(), 4);
  // Two attaches of the same function make 2 calls. The did-change notifier for that function is
  // silent on attach, and the one for OtherChange counts into its own field.
  EXPECT_EQ(observer->mChanges.size(), 2u) << "each attach called, the did-change notifier's not";
  EXPECT_NE(changed, TObservable::BindDidChange<&TChangeCountingObserver::Changed>(observer.Get()));
  observable.Bang();
  // 2 from attaching plus 3 on the did-change: two from the equal notifiers and one from the
  // did-change notifier. OtherChange goes from 1 to 2.
  EXPECT_EQ(observer->mChanges.size(), 5u) << "added twice, called twice, and the did-change notifier once";
  EXPECT_EQ(observer->mOtherChanges, 2);

  observable.RemoveNotifier(changed);
  EXPECT_TRUE(observable.HasNotifier(changed));
  observable.RemoveNotifier(changed);
  EXPECT_FALSE(observable.HasNotifier(changed));
  EXPECT_TRUE(observable.HasDidChangeNotifier<&TChangeCountingObserver::Changed>(observer.Get()));
  EXPECT_EQ(observable.mRemoved.size(), 2u);
  observable.RemoveNotifier(changed);
  EXPECT_EQ(observable.mRemoved.size(), 2u) << "one not attached is left alone";
  EXPECT_EQ(observer->mChanges.size(), 5u) << "the detach calls run nothing";
  observable.Bang();
  // With both equal notifiers gone, only the did-change notifier still calls the function, which
  // takes the count from 5 to 6.
  EXPECT_EQ(observer->mChanges.size(), 6u);
  EXPECT_EQ(observer->mOtherChanges, 3);
}

TEST_F(ObservableTest, TheQueueFlushHoldOfTheObserversRoleIsSeen) {
  TPtr<TRecordingObserver> gui(new TRecordingObserver(kThreadRoleGui));
  TPtr<TRecordingObserver> roleless(new TRecordingObserver(kThreadRoleNone));
  EXPECT_FALSE(gui->IsQueueFlushHeld());
  {
    const TQueueFlushHold hold(kThreadRoleGui);
    EXPECT_TRUE(gui->IsQueueFlushHeld());
    // An observer without a role has no queue that could be held, so a hold on another role does
    // not show on it.
    EXPECT_FALSE(roleless->IsQueueFlushHeld());
  }
  EXPECT_FALSE(gui->IsQueueFlushHeld());
}

TEST_F(ObservableTest, PostingFromTheAudioRoleAllocatesNothingOnceThePoolsAreWarm) {
  TObservableBang observable;
  TPtr<TRecordingObserver> gui(new TRecordingObserver(kThreadRoleGui));
  observable.AddNotifier(gui.Get(), &TRecordingObserver::OnNotify);
  RunAs(kThreadRoleAudio, [&] {
    // Warm the audio role's command memory.
    for (int i = 0; i < 8; ++i) {
      // Nothing is pumped inside the loop, so eight notifications are pending at once. The
      // measured loop sends the same number and so needs no more commands than were made here.
      observable.Notify(TObservable::kDidChange);
    }
  });
  PumpUntilIdle();
  RunAs(kThreadRoleAudio, [&] {
    // Marks this thread as realtime for the allocation count, and only within this scope, so the
    // pump afterwards may allocate.
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::RealtimeAllocationCount();
    for (int i = 0; i < 8; ++i) {
      observable.Notify(TObservable::kDidChange);
    }
    EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  });
  PumpUntilIdle();
  // One attach call, eight notifications for warming up and eight measured ones: none was lost to
  // save an allocation.
  EXPECT_EQ(gui->Codes().size(), 17u);
}

// The audio thread drops the last reference of an observer that still observes: it neither
// detaches (which locks and frees) nor deletes there; the GUI role's drain does both, and the
// observer hears nothing in between. So also when the audio thread's command pool is used up
// and no command can take the end to the GUI role.
TEST_F(ObservableTest, AnObserverReleasedLastOnTheAudioRoleEndsOnTheGuiRole) {
  for (const bool audioPoolUsedUp : {false, true}) {
    SCOPED_TRACE(audioPoolUsedUp ? "the audio pool used up" : "the audio pool warm");
    TObserverCensus::sDeletedOutsideGui = 0;
    TObservableBang observable;
    bool deleted = false;
    // The raw pointer stays for reading the calls after the last reference is dropped. That is
    // valid until the GUI drain deletes the observer.
    auto* observer = new TRecordingObserver(kThreadRoleAudio, &deleted);
    TPtr<TRecordingObserver> held(observer);
    observable.AddNotifier(observer, &TRecordingObserver::OnNotify);
    RunAs(kThreadRoleAudio, [&] {
      // Warm the audio role's command memory.
      observable.Notify(TObservable::kDidChange);
    });
    PumpUntilIdle();
    // The attach call and the direct did-change from the audio role have been heard by now.
    // Nothing may be added after the release.
    const std::size_t heard = observer->Calls().size();
    std::vector<TPtr<TCommand>> ballast;
    if (audioPoolUsedUp) {
      ballast = UseUpTheAudioCommandPool();
    }
    RunAs(kThreadRoleAudio, [&] {
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      held = nullptr;
      EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
      // Still attached right after the release. The notification that follows therefore finds the
      // notifier, and must not call an observer that is already ending.
      EXPECT_EQ(observable.NotifierCount(), 1);
      observable.Notify(TObservable::kDidChange);
    });
    EXPECT_FALSE(deleted);
    EXPECT_EQ(observer->Calls().size(), heard);
    // Until this pump the observer is neither detached nor deleted. The drain does both, also in
    // the pass where no audio command was free to carry the request.
    PumpUntilIdle();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(observable.NotifierCount(), 0);
    EXPECT_EQ(TObserverCensus::sDeletedOutsideGui, 0);
  }
}

// The locks one look at the observable takes.
int64_t LocksOfALook(const TObservable& observable) {
  // The count is kept per thread, so locks taken by other threads do not disturb the difference.
  // HasNotifiers is called only for the lock it may take, not for its answer.
  const int64_t before = TCriticalSection::ThreadEnterCount();
  (void)observable.HasNotifiers();
  return TCriticalSection::ThreadEnterCount() - before;
}

// An observable made in a claim of an open unpublished load takes no lock on the loading
// thread; whatever may reach another thread, or the end of its window, gives it its lock back.
TEST_F(ObservableTest, AnUnpublishedLoadsObservableLocksOnceAnythingCouldHandItOn) {
  // The two observers stand for the two outcomes: a GUI observer is called directly on the loading
  // thread, a file observer needs a posted notification.
  const TPtr<TRecordingObserver> gui(new TRecordingObserver(kThreadRoleGui));
  const TPtr<TRecordingObserver> file(new TRecordingObserver(kThreadRoleFile));
  struct TCase {
    const char* mName;
    // Done inside the window after the observable was made; true when it publishes.
    std::function<bool(TObservableBang&)> mThen;
  };
  const std::vector<TCase> cases = {
      {"a direct delivery on this thread",
       [&](TObservableBang& made) {
         made.AddNotifier(gui.Get(), &TRecordingObserver::OnNotify);
         made.Bang();
         return false;
       }},
      {"a notification posted to another role",
       [&](TObservableBang& made) {
         made.AddNotifier(file.Get(), &TRecordingObserver::OnNotify);
         made.Bang();
         return true;
       }},
      {"an inner window", [](TObservableBang&) { return false; }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    // Declared outside the window so that both objects outlive it and can be looked at after the
    // load has ended.
    std::optional<TObservableBang> made;
    std::optional<TObservableBang> unclaimed;
    {
      const TUnpublishedLoad load;
      {
        // The claim is closed as soon as the observable is made. The second one is made in the
        // same load but outside any claim, and takes its lock from the start.
        const TUnpublishedLoad::TClaim claim;
        made.emplace();
      }
      unclaimed.emplace();
      EXPECT_EQ(LocksOfALook(*made), 0);
      EXPECT_EQ(LocksOfALook(*unclaimed), 1);
      const bool published = test.mThen(*made);
      // Once published, the observable locks for good. A direct delivery on this thread keeps it
      // free of locks.
      EXPECT_EQ(LocksOfALook(*made), published ? 1 : 0);
      {
        const TUnpublishedLoad inner;
        // While an inner load is open, an observable of the outer one takes its lock. When the
        // inner load closes, the outer state is back, as the next check shows.
        EXPECT_EQ(LocksOfALook(*made), 1);
      }
      EXPECT_EQ(LocksOfALook(*made), published ? 1 : 0);
    }
    EXPECT_EQ(LocksOfALook(*made), 1);
    PumpUntilIdle();
    // Each case attached at most one of the two observers. Removing a notifier that is not
    // attached does nothing, so both can be asked for in every pass.
    made->RemoveNotifier(gui.Get(), &TRecordingObserver::OnNotify);
    made->RemoveNotifier(file.Get(), &TRecordingObserver::OnNotify);
  }
  // The posted notification arrived whole.
  EXPECT_EQ(file->Codes(), (std::vector<int>{0, 2, 3, 1}));
}

// Builds with role assertions stop a thread that uses what another thread's open unpublished
// load made: that thread takes no lock for it.
TEST_F(ObservableTest, AnotherThreadStopsAtAnObservableOfAnOpenUnpublishedLoad) {
  if (!kThreadRoleAssertionsActive) {
    GTEST_SKIP() << "role assertions are compiled out of this build";
  }
  // In this style the child process starts the test program afresh and runs up to the death check,
  // so it does not rely on forking a process that already has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const TUnpublishedLoad load;
        std::optional<TObservableBang> made;
        {
          const TUnpublishedLoad::TClaim claim;
          made.emplace();
        }
        std::thread([&] { (void)made->HasNotifiers(); }).join();
      },
      "an observable of a load that another thread has not published yet is used");
}

// A plain TEST without the fixture, so no thread system has been set up. The mode asks for posting
// and the observer has a role, but with no queue to post to each call comes directly and nothing
// stays in flight.
TEST(ObservableWithoutThreadsTest, EveryNotificationIsDirectWithoutAThreadSystem) {
  TObservableBang observable;
  TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleAudio));
  observable.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify, TObservable::kDeliverPosted);
  observable.Bang();
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(observer->InFlightNotificationCount(), 0);
}

}  // namespace
