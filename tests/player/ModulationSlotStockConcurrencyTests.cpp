// The modulation slot stock while voices on several threads claim and retire storages and the
// editing thread raises the capacity again and again.

#include "player/modulation/ModulationSlotStock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Four threads empty one batch together; the results are then merged to show that no storage was
// handed out twice and none was lost.
TEST(ModulationSlotStockConcurrencyTest, ClaimsFromManyThreadsTakeEachStorageOnceAndNeverMoreThanTheBatch) {
  TPtr<TModulationSlotStock> stock(new TModulationSlotStock());
  std::vector<TModulationSlotStorage*> own;
  for (int index = 0; index < 40; ++index) {
    own.push_back(stock->MakeStorage());
  }
  // A need of 30 is rounded up to 32, a multiple of four. The batch holds one larger storage for
  // each of the 40 made before, hence 40 unclaimed.
  stock->Ensure(30);
  ASSERT_EQ(stock->Capacity(), 32);
  ASSERT_EQ(stock->UnclaimedCount(), 40);
  std::vector<std::vector<TModulationSlotStorage*>> claimed(4);
  std::vector<std::thread> threads;
  for (std::vector<TModulationSlotStorage*>& mine : claimed) {
    threads.emplace_back([&stock, &mine] {
      // Claim returns null once the batch is empty, which ends the loop. Each thread writes only
      // to its own vector, so the vectors need no lock.
      while (TModulationSlotStorage* storage = stock->Claim(30)) {
        mine.push_back(storage);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::vector<TModulationSlotStorage*> all;
  for (const std::vector<TModulationSlotStorage*>& mine : claimed) {
    all.insert(all.end(), mine.begin(), mine.end());
  }
  ASSERT_EQ(all.size(), 40u);
  std::vector<TModulationSlotStorage*> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  // A storage claimed twice would stand next to itself after sorting. Together with the count of
  // 40, no match means each was taken exactly once.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(stock->Claim(1), nullptr);
  // Each voice gives its old storage back and keeps the claimed one.
  for (std::size_t index = 0; index < own.size(); ++index) {
    EXPECT_EQ(all[index]->Capacity(), 32);
    // Retire only sets the old storage aside; FreeRetired below releases all 40 in one go.
    stock->Retire(own[index]);
  }
  stock->FreeRetired();
  for (TModulationSlotStorage* storage : all) {
    stock->FreeStorage(storage);
  }
  EXPECT_EQ(stock->LiveStorageCount(), 0);
}

// Voices keep up with a capacity that rises while they claim: each ends with a storage of the
// last capacity, and every storage given up is freed exactly once (the sanitizers see the rest).
TEST(ModulationSlotStockConcurrencyTest, VoicesFollowACapacityRisingWhileTheyClaim) {
  TPtr<TModulationSlotStock> stock(new TModulationSlotStock());
  constexpr int kVoicesPerThread = 16;
  constexpr int kThreads = 3;
  std::vector<std::vector<TModulationSlotStorage*>> voices(kThreads);
  for (std::vector<TModulationSlotStorage*>& mine : voices) {
    for (int voice = 0; voice < kVoicesPerThread; ++voice) {
      mine.push_back(stock->MakeStorage());
    }
  }
  std::atomic<bool> grown{false};
  std::vector<std::thread> threads;
  for (std::vector<TModulationSlotStorage*>& mine : voices) {
    threads.emplace_back([&stock, &mine, &grown] {
      // The deadline turns a voice that never catches up into a failed check at the end instead of
      // a hanging test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      for (;;) {
        // Read before the pass, so a thread leaves only after a full pass that began when the
        // growth was over and found no voice behind.
        const bool last = grown.load();
        bool behind = false;
        // A reference to the pointer, so that the swap below changes the voice's entry in the
        // vector.
        for (TModulationSlotStorage*& storage : mine) {
          const int needed = stock->Capacity();
          if (storage->Capacity() < needed) {
            // A claim may come back empty while the capacity is rising. The voice then keeps its
            // old storage and tries again in the next pass; the old one is retired only once the
            // larger one is in hand.
            if (TModulationSlotStorage* larger = stock->Claim(needed)) {
              stock->Retire(storage);
              storage = larger;
            }
          }
          behind = behind || storage->Capacity() < TModulationSlotStock::kFullCapacity;
        }
        if ((last && !behind) || std::chrono::steady_clock::now() > deadline) {
          return;
        }
        std::this_thread::yield();
      }
    });
  }
  for (int slots = 8; slots <= TModulationSlotStock::kFullCapacity; slots += 8) {
    stock->Ensure(slots);
    std::this_thread::yield();
  }
  // Set after the last Ensure, so a thread that sees it also sees the final capacity.
  grown = true;
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(stock->Capacity(), TModulationSlotStock::kFullCapacity);
  for (const std::vector<TModulationSlotStorage*>& mine : voices) {
    for (TModulationSlotStorage* storage : mine) {
      EXPECT_EQ(storage->Capacity(), TModulationSlotStock::kFullCapacity);
      stock->FreeStorage(storage);
    }
  }
  // Only the 48 storages held at the end, 16 for each of three threads, are freed by hand, and the
  // count must still reach zero.
  EXPECT_EQ(stock->LiveStorageCount(), 0);
}
