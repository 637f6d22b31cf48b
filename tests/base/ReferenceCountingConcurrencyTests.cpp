/*
 * Lets threads race on strong pointers, weak pointers and strings, then checks the totals once the
 * threads are joined. Strong pointers are judged by gDestroyed and their reference counts, weak
 * ones by null results and an empty registry. The weak pointer tests create the registry before
 * the first weak pointer and delete it at the end. Objects, vectors and latches live in the test
 * body, so threads may use them by reference until they are joined.
 */
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Atomic because the destructors run on several threads. The tests that compare it set it to zero
// first.
std::atomic<int> gDestroyed{0};

// Serves both kinds of pointer. In the weak pointer tests no TPtr ever owns it, so those tests
// delete it themselves.
class TShared : public TReferenceCountable, public TWeakReferenceable {
public:
  ~TShared() override { gDestroyed.fetch_add(1); }
  int mValue = 42;
};

constexpr int kThreads = 8;

TEST(ReferenceCountingConcurrencyTest, EightThreadsCopyAndReleaseSharedPointers) {
  gDestroyed = 0;
  constexpr int kObjects = 64;
  constexpr int kRounds = 2000;
  std::vector<TPtr<TShared>> shared;
  for (int i = 0; i < kObjects; ++i) {
    shared.emplace_back(new TShared());
  }
  std::atomic<long> sum{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes t while the thread runs.
    threads.emplace_back([&, t] {
      long local = 0;
      std::vector<TPtr<TShared>> mine;
      for (int round = 0; round < kRounds; ++round) {
        // Since 7 and 64 share no factor, a thread visits all 64 objects in 64 rounds. Threads
        // also meet on the same objects: thread 7 starts with object 7, which thread 0 takes in
        // its round 1.
        TPtr<TShared> copy = shared[(round * 7 + t) % kObjects];
        local += copy->mValue;
        mine.push_back(copy);
        // Up to 16 copies stay alive, so a reference is dropped many rounds after it was taken.
        // Erasing the front also move-assigns the pointers behind it.
        if (mine.size() > 16) {
          mine.erase(mine.begin());
        }
        // The move hands over the reference without changing the count, and Reset then drops it.
        // The copy in the vector still holds the object.
        TPtr<TShared> moved(std::move(copy));
        moved.Reset();
      }
      sum.fetch_add(local);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(sum.load(), 42L * kThreads * kRounds);
  for (const TPtr<TShared>& pointer : shared) {
    // The threads' own vectors died with them, which leaves the reference held by this vector.
    EXPECT_EQ(pointer->ReferenceCount(), 1);
  }
  EXPECT_EQ(gDestroyed.load(), 0);
  shared.clear();
  EXPECT_EQ(gDestroyed.load(), kObjects);
}

TEST(ReferenceCountingConcurrencyTest, LastReleaseOnAnyThreadDeletesOnce) {
  gDestroyed = 0;
  constexpr int kObjects = 200;
  for (int i = 0; i < kObjects; ++i) {
    TPtr<TShared> object(new TShared());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // The capture takes its reference on the main thread, before the new thread starts, so the
      // object cannot die before the lambda runs. The local pointer adds a second reference on the
      // new thread.
      threads.emplace_back([copy = object] { TPtr<TShared> local(copy); });
    }
    // Dropped before the joins, so the main thread competes with the four others for the last
    // release.
    object.Reset();
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  // A double deletion would push the number above 200, a leak would leave it below.
  EXPECT_EQ(gDestroyed.load(), kObjects);
}

TEST(ReferenceCountingConcurrencyTest, WeakPointersGoNullWhenTheReferentDiesOnAnotherThread) {
  CreateWeakReferenceRegistry();
  constexpr int kReferents = 100;
  std::vector<TShared*> referents;
  std::vector<TWeakPtr<TShared>> watchers;
  // Room for all 300 pointers, so the vector does not grow and move them while it is filled.
  watchers.reserve(kReferents * 3);
  for (int i = 0; i < kReferents; ++i) {
    referents.push_back(new TShared());
    for (int k = 0; k < 3; ++k) {
      watchers.emplace_back(referents.back());
    }
  }
  // Other threads make and drop their own weak pointers while the referents die.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Stepping by the number of threads gives each referent to exactly one thread: thread 3
      // deletes 3, 11, 19 and so on up to 99.
      for (int i = t; i < kReferents; i += kThreads) {
        { TWeakPtr<TShared> transient(referents[i]); }
        delete referents[i];
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const TWeakPtr<TShared>& watcher : watchers) {
    EXPECT_EQ(watcher.Get(), nullptr);
  }
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
  // The watchers are null by now, but they are still destroyed while the registry exists.
  watchers.clear();
  DeleteWeakReferenceRegistry();
}

TEST(ReferenceCountingConcurrencyTest, ThreadsMakeMoveAndDropWeakPointersToOneReferentAtOnce) {
  CreateWeakReferenceRegistry();
  constexpr int kRounds = 1000;
  constexpr std::size_t kKept = 16;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A fresh referent each time, so that the threads race for its first record too.
    auto* referent = new TShared();
    // Holds the threads back until all eight have arrived, so that their first registrations
    // really collide.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        std::vector<TWeakPtr<TShared>> mine;
        for (int round = 0; round < kRounds; ++round) {
          mine.emplace_back(referent);
          if (mine.size() > kKept) {
            mine.erase(mine.begin());  // moves every pointer behind it
          }
        }
        EXPECT_EQ(mine.back().Get(), referent);
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    // The vectors of the joined threads are gone, so a count other than zero would be a
    // registration lost or left over in the race.
    EXPECT_EQ(referent->WeakCount(), 0);
    TWeakPtr<TShared> last(referent);
    EXPECT_EQ(referent->WeakCount(), 1);
    delete referent;
    EXPECT_EQ(last.Get(), nullptr);
  }
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
  DeleteWeakReferenceRegistry();
}

TEST(ReferenceCountingConcurrencyTest, WeakPointersLetGoOnTheirThreadsWhileTheirReferentsDie) {
  CreateWeakReferenceRegistry();
  constexpr int kReferents = 200;
  std::vector<TShared*> referents;
  // One vector per thread: no vector is used by two threads, and the contention lies in the
  // records of the 200 referents, each watched by eight pointers.
  std::vector<std::vector<TWeakPtr<TShared>>> perThread(kThreads);
  for (int i = 0; i < kReferents; ++i) {
    referents.push_back(new TShared());
    for (auto& mine : perThread) {
      mine.emplace_back(referents.back());
    }
  }
  // Every thread drops its own pointers while the main thread deletes the referents.
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Threads drop from the back while the main thread deletes from the front, so the two sides
      // meet somewhere in between. A pointer may thus be let go before, during or after its
      // referent's death.
      while (!perThread[t].empty()) {
        perThread[t].pop_back();
      }
    });
  }
  start.arrive_and_wait();
  for (TShared* referent : referents) {
    delete referent;
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(WeakReferenceRegistrySize(), 0);
  DeleteWeakReferenceRegistry();
}

TEST(ReferenceCountingConcurrencyTest, StringsSharedBetweenThreadsStayIntact) {
  const TString original(u"a string shared by many threads");
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        TString copy(original);
        copy.AppendChar(u'!');  // copy on write: never touches the shared buffer
        // A write into the shared buffer would show here as a wrong length or a changed beginning.
        if (!copy.StartsWith(original) || copy.Length() != original.Length() + 1) {
          mismatches.fetch_add(1);
        }
        TString empty;
        empty = copy.SubString(0, 0);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(original, u"a string shared by many threads");
  // Back to one once all copies are gone: no reference was lost or left over.
  EXPECT_EQ(original.Buffer()->ReferenceCount(), 1);
}

}  // namespace
