#include "document/Observable.h"

#include "base/core/Ptr.h"
#include "base/globals/GlobalStorage.h"
#include "tests/document/ObservationTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
  // Runs `body(index)` on one thread per sender role, each acting in its role and draining its
  // queues after every step; once all bodies are done, every queue is run empty (the GUI
  // role's by this thread) before the threads end.
  void RunSenders(const std::function<void(int senderIndex)>& body) {
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kSenderRoles.size(); ++i) {
      threads.emplace_back([&, i] {
        const TScopedThreadRole role(kSenderRoles[i]);
        body(static_cast<int>(i));
        ++finished;
        while (!stop.load()) {
          Communicator().ProcessCommands();
          std::this_thread::yield();
        }
        Communicator().ProcessCommands();
      });
    }
    while (finished.load() < static_cast<int>(threads.size()) || AnyCommandPending()) {
      Communicator().ProcessCommands();
      std::this_thread::yield();
    }
    stop = true;
    for (std::thread& thread : threads) {
      thread.join();
    }
    PumpUntilIdle();
  }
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
  std::vector<TPtr<TTallyObserver>> handover;
  std::atomic<bool> sendersDone{false};
  std::atomic<int> sendersRunning{static_cast<int>(kSenderRoles.size())};

  // A thread without a role makes observers and hands them to the senders, keeping at most
  // eight alive in the handover so that the load stays bounded.
  std::atomic<int> made{0};
  std::thread maker([&] {
    while (made.load() < 400 && !sendersDone.load()) {
      {
        std::lock_guard<std::mutex> lock(handoverLock);
        if (handover.size() >= 8) {
          continue;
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
      }
      if (i % 32 == 0) {
        Communicator().ProcessCommands();
      }
    }
    if (--sendersRunning == 0) {
      sendersDone = true;
    }
  });
  maker.join();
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
  RunSenders([&](int sender) {
    for (int i = 0; i < 1500; ++i) {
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
