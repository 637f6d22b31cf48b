#include "document/ObservedBook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>

namespace {

// Addresses the book only compares and hashes, never follows: spaced like objects of one
// allocation size, so that many share their low bits.
TObservable* FakeObservable(int index) {
  return reinterpret_cast<TObservable*>(static_cast<uintptr_t>(0x10000) + static_cast<uintptr_t>(index) * 64);
}

int CountIn(TObservedBook& book, TObservable* observable) {
  const int* count = book.Find(observable);
  return count ? *count : 0;
}

// Every booked count matches the reference, nothing else is booked, and the counts agree.
void ExpectBookMatches(TObservedBook& book, const std::map<TObservable*, int>& reference, int universe) {
  ASSERT_EQ(book.Count(), static_cast<int>(reference.size()));
  EXPECT_EQ(book.IsEmpty(), reference.empty());
  for (int i = 0; i < universe; ++i) {
    TObservable* observable = FakeObservable(i);
    const auto found = reference.find(observable);
    ASSERT_EQ(CountIn(book, observable), found == reference.end() ? 0 : found->second) << "observable " << i;
  }
}

TEST(ObservedBookTest, RandomAddsAndErasesKeepEveryCountOfThousandsOfObservables) {
  constexpr int kUniverse = 5000;
  TObservedBook book;
  std::map<TObservable*, int> reference;
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> pick(0, kUniverse - 1);
  for (int round = 0; round < 6; ++round) {
    // Growing phases add more than they erase, shrinking ones the other way round: entries
    // come and go in place and in the table, which grows, and probes cross the holes that
    // erasing leaves.
    const int addPercent = round % 2 == 0 ? 80 : 20;
    for (int step = 0; step < 20000; ++step) {
      TObservable* observable = FakeObservable(pick(random));
      if (static_cast<int>(random() % 100) < addPercent) {
        book.Add(observable);
        ++reference[observable];
      } else {
        book.Erase(observable);
        reference.erase(observable);
      }
    }
    ExpectBookMatches(book, reference, kUniverse);
  }
}

TEST(ObservedBookTest, TakingAnyAndErasingItEmptiesTheBookOnceEach) {
  constexpr int kObservables = 3000;
  TObservedBook book;
  for (int i = 0; i < kObservables; ++i) {
    book.Add(FakeObservable(i));
    if (i % 3 == 0) {
      book.Add(FakeObservable(i));
    }
  }
  EXPECT_EQ(CountIn(book, FakeObservable(0)), 2);
  EXPECT_EQ(CountIn(book, FakeObservable(1)), 1);
  std::set<TObservable*> taken;
  while (TObservable* observable = book.Any()) {
    ASSERT_TRUE(taken.insert(observable).second) << "an erased observable came back";
    ASSERT_LE(taken.size(), static_cast<std::size_t>(kObservables));
    book.Erase(observable);
  }
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(kObservables));
  EXPECT_TRUE(book.IsEmpty());
  // Emptied, the book takes observables again in both places.
  for (int i = 0; i < 10; ++i) {
    book.Add(FakeObservable(i));
  }
  EXPECT_EQ(book.Count(), 10);
  EXPECT_EQ(CountIn(book, FakeObservable(9)), 1);
  EXPECT_EQ(CountIn(book, FakeObservable(10)), 0);
}

TEST(ObservedBookTest, AReservedBookKeepsWhatItHeldAndTakesMore) {
  TObservedBook book;
  std::map<TObservable*, int> reference;
  for (int i = 0; i < 30; ++i) {
    book.Add(FakeObservable(i));
    ++reference[FakeObservable(i)];
  }
  book.Reserve(2000);
  ExpectBookMatches(book, reference, 2000);
  for (int i = 0; i < 2000; i += 2) {
    book.Add(FakeObservable(i));
    ++reference[FakeObservable(i)];
  }
  book.Reserve(10);
  ExpectBookMatches(book, reference, 2000);
}

TEST(ObservedBookTest, ErasingWhatIsNotBookedChangesNothing) {
  TObservedBook book;
  book.Erase(FakeObservable(1));
  EXPECT_TRUE(book.IsEmpty());
  EXPECT_EQ(book.Any(), nullptr);
  for (int i = 0; i < 40; ++i) {
    book.Add(FakeObservable(i));
  }
  book.Erase(FakeObservable(40));
  book.Erase(FakeObservable(-1));
  EXPECT_EQ(book.Count(), 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(CountIn(book, FakeObservable(i)), 1);
  }
}


// A whole book handed over at once: the other book holds every entry with its count, in place
// and in the table, walks them once each, and this one is empty and takes observables again.
TEST(ObservedBookTest, SwappingHandsOverEveryEntryAndTheWalkMeetsEachOnce) {
  for (const int count : {0, 3, 4, 5, 300}) {
    SCOPED_TRACE(count);
    TObservedBook book;
    std::map<TObservable*, int> reference;
    for (int i = 0; i < count; ++i) {
      book.Add(FakeObservable(i));
      ++reference[FakeObservable(i)];
      if (i % 4 == 1) {
        book.Add(FakeObservable(i));
        ++reference[FakeObservable(i)];
      }
    }
    TObservedBook taken;
    taken.Swap(book);
    EXPECT_TRUE(book.IsEmpty());
    ExpectBookMatches(taken, reference, count + 10);
    std::map<TObservable*, int> walked;
    taken.ForEachObservable([&](TObservable* observable) { ++walked[observable]; });
    ASSERT_EQ(walked.size(), reference.size());
    for (const auto& [observable, times] : walked) {
      EXPECT_EQ(times, 1);
      EXPECT_EQ(reference.count(observable), 1u);
    }
    for (int i = 0; i < 6; ++i) {
      book.Add(FakeObservable(1000 + i));
    }
    EXPECT_EQ(book.Count(), 6);
    EXPECT_EQ(CountIn(book, FakeObservable(1003)), 1);
    EXPECT_EQ(CountIn(book, FakeObservable(0)), 0);
  }
}

}  // namespace
