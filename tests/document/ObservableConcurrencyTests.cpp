#include "document/Observable.h"

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
// Long enough for the ThreadSanitizer build on a loaded machine, well short of ctest's time-out:
// a run that has not settled by then is stuck, and fails saying so.
constexpr auto kSettleTime = std::chrono::seconds(240);
// How long a serving thread waits on its condition before it looks at its queues again: a post
// wakes nobody.
constexpr auto kQueueLookInterval = std::chrono::microseconds(200);

// The roles the notifying threads play; the test thread is the GUI thread.
constexpr std::array<EThreadRole, 4> kSenderRoles = {kThreadRoleMidi, kThreadRoleAudio, kThreadRoleGuiIdle,
                                             kThreadRoleFile};

// Counts, per source role, the notifications it received with code 3, and every change call
// made on a thread of another role than its own.
class TTallyObserver : public TObserver {
public:
  explicit TTallyObserver(EThreadRole role) : TObserver(role) { ++TObserverCensus::sAlive; }
  ~TTallyObserver() override {
    --TObserverCensus::sAlive;
    if (CurrentThreadRole() != kThreadRoleGui) {
      ++TObserverCensus::sDeletedOutsideGui;
    }
  }

  void OnNotify(TObservable*, int code) {
    // Code 0 comes directly on the attaching thread; changes come on the observer's own.
    if (code != TObservable::kNotifierAttached && Role() != kThreadRoleNone &&
        CurrentThreadRole() != Role()) {
      ++mWrongThread;
    }
    const int source = GetNotificationSourceRole();
    if (code == TObservable::kDidChange) {
      ++mBySource[source >= 0 ? source : kThreadRoleCount];
    }
  }

  int From(EThreadRole role) const { return mBySource[role].load(); }
  std::atomic<int> mWrongThread{0};

private:
  std::array<std::atomic<int>, kThreadRoleCount + 1> mBySource{};
};

class ObservableConcurrencyTest : public ObservationTest {
protected:
  // Runs `body(index)` on one thread per sender role, each acting in its role and serving its
  // queues once its body is done; once all bodies are done and no queue holds a command (the
  // GUI role's served by this thread meanwhile), the threads drain once more and end. Fails
  // when that has not come within the settling time.
  void RunSenders(const std::function<void(int senderIndex)>& body) {
    int finished = 0;
    bool stop = false;
    mDeadline = TClock::now() + kSettleTime;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kSenderRoles.size(); ++i) {
      threads.emplace_back([&, i] {
        const TScopedThreadRole role(kSenderRoles[i]);
        body(static_cast<int>(i));
        {
          const std::lock_guard<std::mutex> guard(mLock);
          ++finished;
        }
        mChanged.notify_all();
        // Stopped by the test thread at the latest once its deadline passed.
        ServeUntil(TClock::time_point::max(), [&] { return stop; });
        Communicator().ProcessCommands();
      });
    }
    const bool settled = ServeUntil(mDeadline, [&] {
      return finished == static_cast<int>(threads.size()) && !AnyCommandPending();
    });
    {
      const std::lock_guard<std::mutex> guard(mLock);
      stop = true;
    }
    mChanged.notify_all();
    for (std::thread& thread : threads) {
      thread.join();
    }
    ASSERT_TRUE(settled) << "the senders or their queues were still busy after " << kSettleTime.count() << " s";
    PumpUntilIdle();
  }

  // For a sender's body: serves the sender's role until the condition holds. False when the
  // run's deadline came first.
  bool ServeWhileAwaiting(const std::function<bool()>& condition) {
    return ServeUntil(mDeadline, condition);
  }

  // Serves the calling thread's role until `done` holds (looked at under mLock, which whoever
  // changes what it reads holds, notifying mChanged): runs the role's commands whenever one is
  // queued and otherwise waits on mChanged for a look interval. False when the deadline came
  // first.
  bool ServeUntil(TClock::time_point deadline, const std::function<bool()>& done) {
    const EThreadRole role = CurrentThreadRole();
    std::unique_lock<std::mutex> guard(mLock);
    while (!done()) {
      if (TClock::now() >= deadline) {
        return false;
      }
      if (RolePending(role)) {
        guard.unlock();
        Communicator().ProcessCommands();
        guard.lock();
      } else {
        mChanged.wait_for(guard, kQueueLookInterval);
      }
    }
    return true;
  }

  static bool RolePending(EThreadRole role) {
    for (int sender = kThreadRoleNone; sender < kThreadRoleCount; ++sender) {
      if (Communicator().Queue(ThreadRoleFromNumber(sender), role).IsPending()) {
        return true;
      }
    }
    return false;
  }

private:
  std::mutex mLock;
  std::condition_variable mChanged;
  TClock::time_point mDeadline;
};

TEST_F(ObservableConcurrencyTest, NotificationsFromFourRolesAtOnceReachEachObserverOnItsOwnThread) {
  constexpr int kNotificationsPerSender = 2000;
  TObservableBang observables[2];
  struct TAttached {
    TPtr<TTallyObserver> mObserver;
    TObservable::TNotifierMode mMode;
  };
  std::vector<TAttached> attached;
  for (EThreadRole role : {kThreadRoleMidi, kThreadRoleAudio, kThreadRoleGui, kThreadRoleGuiIdle, kThreadRoleFile}) {
    attached.push_back({TPtr<TTallyObserver>(new TTallyObserver(role)), TObservable::kDeliverInObserverRole});
  }
  attached.push_back({TPtr<TTallyObserver>(new TTallyObserver(kThreadRoleGui)), TObservable::kDeliverPosted});
  attached.push_back(
      {TPtr<TTallyObserver>(new TTallyObserver(kThreadRoleNone)), TObservable::kDeliverInObserverRole});
  for (TObservableBang& observable : observables) {
    for (const TAttached& a : attached) {
      observable.AddNotifier(a.mObserver.Get(), &TTallyObserver::OnNotify, a.mMode);
    }
  }

  RunSenders([&](int sender) {
    for (int i = 0; i < kNotificationsPerSender; ++i) {
      observables[(i + sender) % 2].Notify(TObservable::kDidChange);
      if (i % 16 == 0) {
        Communicator().ProcessCommands();
      }
    }
  });

  // The audio thread never grows its command pool: what it posts while its pool and reserve
  // are used up is refused and counted, not lost unseen. Every other sender's notifications
  // all arrive, and so do the audio thread's direct deliveries.
  int postedFromAudio = 0;
  int arrivedFromAudio = 0;
  for (const TAttached& a : attached) {
    SCOPED_TRACE(ThreadRoleName(a.mObserver->Role()));
    EXPECT_EQ(a.mObserver->mWrongThread.load(), 0);
    EXPECT_EQ(a.mObserver->InFlightNotificationCount(), 0);
    // Direct or posted, each delivery is on behalf of the role that notified.
    for (EThreadRole role : kSenderRoles) {
      const bool postedByAudio = role == kThreadRoleAudio && IsThreadRole(a.mObserver->Role()) &&
                                 (a.mObserver->Role() != kThreadRoleAudio || a.mMode == TObservable::kDeliverPosted);
      if (postedByAudio) {
        postedFromAudio += kNotificationsPerSender;
        arrivedFromAudio += a.mObserver->From(role);
      } else {
        EXPECT_EQ(a.mObserver->From(role), kNotificationsPerSender) << "from " << ThreadRoleName(role);
      }
    }
  }
  EXPECT_EQ(arrivedFromAudio + Communicator().RefusedPostCount(), postedFromAudio);
}

TEST_F(ObservableConcurrencyTest, ObserversReleasedWhileNotificationsAreInFlightDieOnceOnTheGuiThread) {
  TObserverCensus::sAlive = 0;
  TObserverCensus::sDeletedOutsideGui = 0;
  TObservableBang observable;
  std::mutex handoverLock;
  // Notified when the handover has room again and when the senders are done.
  std::condition_variable handoverChanged;
  std::vector<TPtr<TTallyObserver>> handover;
  bool sendersDone = false;
  std::atomic<int> sendersRunning{static_cast<int>(kSenderRoles.size())};

  // A thread without a role makes observers and hands them to the senders, keeping at most
  // eight alive in the handover so that the load stays bounded: it waits for room.
  std::atomic<int> made{0};
  std::atomic<bool> makerTimedOut{false};
  std::thread maker([&] {
    const TClock::time_point deadline = TClock::now() + kSettleTime;
    while (made.load() < 400) {
      {
        std::unique_lock<std::mutex> lock(handoverLock);
        if (!handoverChanged.wait_until(lock, deadline, [&] { return handover.size() < 8 || sendersDone; })) {
          makerTimedOut = true;
          return;
        }
        if (sendersDone) {
          return;
        }
      }
      const int index = made++;
      TPtr<TTallyObserver> observer(new TTallyObserver(kSenderRoles[index % kSenderRoles.size()]));
      observable.AddNotifier(
          observer.Get(), &TTallyObserver::OnNotify,
          index % 3 == 0 ? TObservable::kDeliverPosted : TObservable::kDeliverInObserverRole);
      std::lock_guard<std::mutex> lock(handoverLock);
      handover.push_back(observer);
    }
  });

  RunSenders([&](int sender) {
    for (int i = 0; i < 3000; ++i) {
      observable.Notify(i % 2 ? TObservable::kDidChange : TObservable::kWillChange);
      // Some observers die on the sender threads, while their notifications are queued.
      if (i % 8 == sender) {
        TPtr<TTallyObserver> released;
        {
          std::lock_guard<std::mutex> lock(handoverLock);
          if (!handover.empty()) {
            released = handover.back();
            handover.pop_back();
          }
        }
        handoverChanged.notify_one();
      }
      if (i % 32 == 0) {
        Communicator().ProcessCommands();
      }
    }
    if (--sendersRunning == 0) {
      {
        const std::lock_guard<std::mutex> lock(handoverLock);
        sendersDone = true;
      }
      handoverChanged.notify_all();
    }
  });
  maker.join();
  EXPECT_FALSE(makerTimedOut.load()) << "the handover stayed full for " << kSettleTime.count() << " s";
  handover.clear();
  PumpUntilIdle();
  EXPECT_EQ(TObserverCensus::sAlive.load(), 0);
  EXPECT_EQ(TObserverCensus::sDeletedOutsideGui.load(), 0);
  EXPECT_FALSE(observable.HasNotifiers());
}

// One-shot events take copies of a persistent observable's notifiers on one thread while
// observers of it attach and die on others: the copy books itself with observers that are
// detaching at that moment.
TEST_F(ObservableConcurrencyTest, CopyingNotifiersWhileObserversDetachNeitherDeadlocksNorLosesTrack) {
  TObserverCensus::sAlive = 0;
  TObservableBang persistent;
  std::atomic<int> delivered{0};
  std::atomic<int> stalled{0};
  // The observers released on the senders die on the GUI thread, each detaching from the
  // persistent observable and every copy booked with it: the senders make a new one only while
  // few wait for their death, so that a GUI thread the machine holds back meets a bounded
  // backlog instead of one whose detaching grows with its square.
  constexpr int kMostAwaitingDeath = 48;
  RunSenders([&](int sender) {
    for (int i = 0; i < 1500; ++i) {
      if (sender != 0 &&
          !ServeWhileAwaiting([] { return TObserverCensus::sAlive.load() < kMostAwaitingDeath; })) {
        ++stalled;
        break;
      }
      if (sender == 0) {
        TPtr<TObservableOneShotBang> event(new TObservableOneShotBang());
        event->CopyNotifiersFrom(persistent);
        event->Notify(TObservable::kDidChange);
        ++delivered;
      } else {
        TPtr<TTallyObserver> observer(new TTallyObserver(kSenderRoles[sender]));
        persistent.AddNotifier(observer.Get(), &TTallyObserver::OnNotify);
        if (i % 4 == 0) {
          Communicator().ProcessCommands();
        }
      }
    }
  });
  EXPECT_EQ(stalled.load(), 0) << "the GUI thread let no observer die for " << kSettleTime.count() << " s";
  EXPECT_EQ(delivered.load(), 1500);
  EXPECT_EQ(TObserverCensus::sAlive.load(), 0);
  EXPECT_FALSE(persistent.HasNotifiers());
}

// Two instances each have a thread in the Audio role: what one delivers never shows in the
// other's notification source.
TEST_F(ObservableConcurrencyTest, TheNotificationSourceOfOneThreadIsNotSeenByAnother) {
  struct TChecker : TObserver {
    std::atomic<int> mMismatches{0};
    TChecker() : TObserver(kThreadRoleAudio) {}
    void OnNotify(TObservable*, int) {
      if (GetNotificationSourceRole() != kThreadRoleAudio) {
        ++mMismatches;
      }
    }
  };
  const int32_t second = CreateGlobalStorage();
  // Made and released here, on the GUI thread.
  TPtr<TChecker> checkers[2] = {TPtr<TChecker>(new TChecker()), TPtr<TChecker>(new TChecker())};
  std::atomic<int> outsideMismatches{0};
  auto run = [&](int32_t storage, TChecker* checker) {
    const TGlobalStorageScope scope(storage);
    const TScopedThreadRole audio(kThreadRoleAudio);
    TObservableBang observable;
    observable.AddNotifier(checker, &TChecker::OnNotify, TObservable::kDeliverDirect);
    for (int i = 0; i < 20000; ++i) {
      observable.Notify(TObservable::kDidChange);
      if (GetNotificationSourceRole() != -2) {
        ++outsideMismatches;
      }
    }
  };
  std::thread first(run, 0, checkers[0].Get());
  std::thread other(run, second, checkers[1].Get());
  first.join();
  other.join();
  EXPECT_EQ(checkers[0]->mMismatches.load(), 0);
  EXPECT_EQ(checkers[1]->mMismatches.load(), 0);
  EXPECT_EQ(outsideMismatches.load(), 0);
  DestroyGlobalStorage(second);
}

}  // namespace

// An observable of an unpublished load that notifies another role is published before the
// notification leaves: the other role, changing its notifiers from its own thread, meets the
// loading thread's changes under the lock while the load's window is still open.
TEST_F(ObservableConcurrencyTest, AnUnpublishedObservablePostedToAnotherRoleLocksBeforeItArrives) {
  struct TRetouching : TObserver {
    std::atomic<int> mHeard{0};
    TRetouching() : TObserver(kThreadRoleFile) {}
    void OnNotify(TObservable* sender, int code) {
      if (code == TObservable::kDidChange) {
        sender->AddNotifierWithoutAttachCall(TObservable::Bind(this, &TRetouching::OnOther));
        sender->RemoveNotifier(this, &TRetouching::OnOther);
        ++mHeard;
      }
    }
    void OnOther(TObservable*, int) {}
  };
  constexpr int kRounds = 400;
  const TPtr<TRetouching> remote(new TRetouching());
  const TPtr<TRecordingObserver> local(new TRecordingObserver(kThreadRoleGui));
  std::optional<TObservableBang> made;
  {
    TServingRoleThread files(kThreadRoleFile);
    const TUnpublishedLoad load;
    {
      const TUnpublishedLoad::TClaim claim;
      made.emplace();
    }
    made->AddNotifier(remote.Get(), &TRetouching::OnNotify);
    for (int i = 0; i < kRounds; ++i) {
      made->Notify(TObservable::kDidChange);
      made->AddNotifierWithoutAttachCall(TObservable::Bind(local.Get(), &TRecordingObserver::OnNotify));
      made->RemoveNotifier(local.Get(), &TRecordingObserver::OnNotify);
    }
    files.Stop();
  }
  EXPECT_EQ(remote->mHeard.load(), kRounds);
  made->RemoveNotifier(remote.Get(), &TRetouching::OnNotify);
}
