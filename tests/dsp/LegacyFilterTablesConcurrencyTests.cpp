#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/startup/DspLookupTables.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// The sets a reader may meet, built beforehand into memory of the test's own.
struct TExpectedLegacyTableSets {
  std::unique_ptr<TFilterBank1Tables::TRateTables> mBank1[2];
  std::unique_ptr<TFilterBank2Tables::TRateTables> mBank2[2];
};

constexpr int kConcurrencyRates[2] = {44100, 48000};

// Which expected set a published one is; -1 when it matches none of them.
template <class TTables>
int MatchingSet(const TTables* published, const std::unique_ptr<TTables> (&expected)[2]) {
  for (int k = 0; k < 2; ++k) {
    if (std::memcmp(published, expected[k].get(), sizeof(TTables)) == 0) {
      return k;
    }
  }
  return -1;
}

}  // namespace

TEST(LegacyFilterTablesConcurrencyTest, ReadersSeeOneWholeSetWhileTheRateChanges) {
  BuildDspLookupTables();
  TExpectedLegacyTableSets expected;
  for (int k = 0; k < 2; ++k) {
    expected.mBank1[k] = std::make_unique<TFilterBank1Tables::TRateTables>();
    TFilterBank1Tables::Build(*expected.mBank1[k], kConcurrencyRates[k]);
    expected.mBank2[k] = std::make_unique<TFilterBank2Tables::TRateTables>();
    TFilterBank2Tables::Build(*expected.mBank2[k], kConcurrencyRates[k]);
  }

  std::atomic<bool> readerStarted{false};
  std::atomic<bool> switchesDone{false};
  std::atomic<int> walks{0};
  int torn = 0;
  int seen48000 = 0;
  // The audio side: each walk, as an engine block, opens a read scope, loads each bank's pointer
  // once and reads the whole set through it; the switches free the sets that no open scope can
  // hold (the sanitizers see a walk through a freed set).
  const int64_t realtimeAllocations = AllocationTrap::RealtimeAllocationCount();
  std::thread reader([&] {
    AllocationTrap::TScopedRealtimeThread realtime;
    readerStarted.store(true);
    do {
      const TDspTableReadScope reading;
      const TFilterBank2Tables::TRateTables* bank2 = TFilterBank2Tables::Current();
      const TFilterBank1Tables::TRateTables* bank1 = TFilterBank1Tables::Current();
      const int bank2Set = MatchingSet(bank2, expected.mBank2);
      const int bank1Set = MatchingSet(bank1, expected.mBank1);
      torn += (bank2Set < 0 || bank1Set < 0) ? 1 : 0;
      seen48000 += bank2Set == 1 ? 1 : 0;
      walks.fetch_add(1);
    } while (!switchesDone.load());
  });
  while (!readerStarted.load()) {
    std::this_thread::yield();
  }
  // After a switch the reader finishes the walk it is in and one more, which began on the new set.
  const auto letTheReaderWalkTwice = [&] {
    const int start = walks.load();
    while (walks.load() < start + 2) {
      std::this_thread::yield();
    }
  };
  // The engine side: the first switch to 48000 Hz builds that rate's sets while the reader reads.
  for (int round = 0; round < 3; ++round) {
    BuildDspLookupTablesForSampleRate(48000.0);
    EXPECT_EQ(TFilterBank2Tables::Current()->mSampleRate, 48000.0f);
    letTheReaderWalkTwice();
    BuildDspLookupTablesForSampleRate(44100.0);
    EXPECT_EQ(TFilterBank1Tables::Current()->mSampleRate, 44100);
    letTheReaderWalkTwice();
  }
  switchesDone.store(true);
  reader.join();

  EXPECT_EQ(torn, 0) << "of " << walks.load() << " walks";
  EXPECT_GE(seen48000, 3);
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), realtimeAllocations);
  EXPECT_EQ(MatchingSet(TFilterBank2Tables::Current(), expected.mBank2), 0);
  // With the reader gone, the rate before goes too.
  EXPECT_TRUE(ReleaseUnusedDspLookupTables());
  EXPECT_EQ(TFilterBank1Tables::HeldSetCount(), 1);
  EXPECT_EQ(TFilterBank2Tables::HeldSetCount(), 1);
}
