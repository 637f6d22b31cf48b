#include "player/song/PlayerTimeStretcherPool.h"

#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerTimeStretcher.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <rubberband/RubberBandStretcher.h>

#include <vector>

namespace {

const std::u16string kStretchersWarning =
    u"Running out of preallocated time stretchers. Doing a forced emergency alloc...";

}  // namespace

class PlayerTimeStretcherPoolTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    Devices().mSampleRate = 44100;
  }
  TPlayerTimeStretcherPool& Pool() const { return TPlayerEngine::Instance()->PlayerSong().TimeStretcherPool(); }
  // An engine whose pool holds what a song that stretches starts with: made on this (the GUI)
  // role, appended on the Audio role.
  void MakeStretchingEngine() {
    MakeEngine();
    Pool().PrepareStretchers(TPlayerTimeStretcherPool::kInitialStretchers);
    PumpRole(kThreadRoleAudio);
  }
  TPlayerTimeStretcher* Take(int rate) const {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return Pool().TakeStretcher(rate);
  }
  void Return(TPlayerTimeStretcher* stretcher) const {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Pool().ReturnStretcher(stretcher);
  }
  // The stretching engine's whole first stock taken, and the refill that the takes asked for
  // appended.
  std::vector<TPlayerTimeStretcher*> TakeTheStock(int rate) const {
    std::vector<TPlayerTimeStretcher*> taken;
    for (int index = 0; index < TPlayerTimeStretcherPool::kInitialStretchers; ++index) {
      taken.push_back(Take(rate));
    }
    PumpRole(kThreadRoleGui);
    PumpRole(kThreadRoleAudio);
    return taken;
  }
};

TEST_F(PlayerTimeStretcherPoolTest, ASongWithoutStretchingMakesNoStretchers) {
  MakeEngine();
  EXPECT_EQ(Pool().StretcherCount(), 0);
}

TEST_F(PlayerTimeStretcherPoolTest, PreparingCountsWhatIsOnItsWayAndAllocatesNothingOnTheAudioRole) {
  MakeEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  Pool().PrepareStretchers(4);
  Pool().PrepareStretchers(6);
  Pool().PrepareStretchers(6);
  EXPECT_EQ(Pool().StretcherCount(), 0);
  const int64_t allocations = AudioRoleAllocations([&] { PumpRole(kThreadRoleAudio); });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Pool().StretcherCount(rate), 6);
  EXPECT_EQ(Pool().FreeStretcherCount(rate), 6);
  // Enough already: nothing more is made.
  Pool().PrepareStretchers(6);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(Pool().StretcherCount(), 6);
  // The emptied lists go back to the GUI role to be freed.
  PumpUntilIdle();
}

TEST_F(PlayerTimeStretcherPoolTest, StretchersComeFromStockAndARefillFollowsWhenFewAreLeft) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  EXPECT_EQ(Pool().StretcherCount(), 6);
  EXPECT_EQ(Pool().FreeStretcherCount(rate), 6);
  const TLogRecorder log;
  TPlayerTimeStretcher* first = Take(rate);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Stretcher().getChannelCount(), 2u);
  EXPECT_EQ(Pool().PendingRefills(), 0);
  TPlayerTimeStretcher* second = Take(rate);
  EXPECT_NE(second, first);
  EXPECT_EQ(Pool().PendingRefills(), 1);
  PumpRole(kThreadRoleGui);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(Pool().PendingRefills(), 0);
  EXPECT_EQ(Pool().StretcherCount(), 18);
  EXPECT_EQ(Pool().FreeStretcherCount(rate), 16);
  EXPECT_EQ(CountLogged(log, u"Player", kStretchersWarning), 0);
  Return(first);
  Return(second);
}

TEST_F(PlayerTimeStretcherPoolTest, ANewRateIsMadeOnTheSpotAndTwelveMoreAreAskedFor) {
  MakeStretchingEngine();
  const TLogRecorder log;
  TPlayerTimeStretcher* odd = Take(22050);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(CountLogged(log, u"Player", kStretchersWarning), 1);
  EXPECT_EQ(Pool().StretcherCount(), 7);
  EXPECT_EQ(Pool().PendingRefills(), 1);
  PumpRole(kThreadRoleGui);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(Pool().FreeStretcherCount(22050), 12);
  Return(odd);
  EXPECT_EQ(Pool().FreeStretcherCount(22050), 13);
}

// A returned stretcher keeps what its note left until the GUI role's cleaning resets it, and
// no take hands it out meanwhile; once clean it is the first one handed out again.
TEST_F(PlayerTimeStretcherPoolTest, AReturnedStretcherIsCleanedOnTheGuiRoleBeforeItIsTakenAgain) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  TPlayerTimeStretcher* stretcher = Take(rate);
  stretcher->Stretcher().setTimeRatio(1.5);
  stretcher->Stretcher().setPitchScale(0.5);
  // The voice's stretched read state goes back with it and comes back as a fresh one.
  TResamplerState& state = stretcher->StretchedState();
  state.mPosition = uint64_t{1234} << 32;
  state.mStep = kResamplerUnitStep / 2;
  state.mEndReached = true;
  Return(stretcher);
  EXPECT_EQ(stretcher->Stretcher().getTimeRatio(), 1.5);
  EXPECT_EQ(state.mPosition, uint64_t{1234} << 32);
  EXPECT_EQ(Pool().StretchersToClean(), 1);
  EXPECT_EQ(Pool().FreeStretcherCount(rate), 6);
  EXPECT_EQ(Pool().CleanStretcherCount(rate), 5);
  TPlayerTimeStretcher* other = Take(rate);
  EXPECT_NE(other, stretcher);
  Return(other);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(Pool().StretchersToClean(), 0);
  EXPECT_EQ(Pool().CleanStretcherCount(rate), 6);
  EXPECT_EQ(stretcher->Stretcher().getTimeRatio(), 1.0);
  EXPECT_EQ(stretcher->Stretcher().getPitchScale(), 1.0);
  EXPECT_EQ(state.mPosition, 0u);
  EXPECT_EQ(state.mStep, 0u);
  EXPECT_FALSE(state.mEndReached);
  EXPECT_EQ(Take(rate), stretcher);
  Return(stretcher);
  PumpUntilIdle();
}

// Every stretcher of a song's stock ends its note in one block: the audio thread only marks
// them and allocates nothing, and one drain of the GUI role cleans them all.
TEST_F(PlayerTimeStretcherPoolTest, ManyNotesEndingInOneBlockLeaveTheirResetsToTheGuiRole) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  const std::vector<TPlayerTimeStretcher*> taken = TakeTheStock(rate);
  for (TPlayerTimeStretcher* stretcher : taken) {
    stretcher->Stretcher().setTimeRatio(2.0);
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (TPlayerTimeStretcher* stretcher : taken) {
      Pool().ReturnStretcher(stretcher);
    }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Pool().StretchersToClean(), TPlayerTimeStretcherPool::kInitialStretchers);
  for (TPlayerTimeStretcher* stretcher : taken) {
    EXPECT_EQ(stretcher->Stretcher().getTimeRatio(), 2.0);
  }
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(Pool().StretchersToClean(), 0);
  EXPECT_EQ(Pool().CleanStretcherCount(rate), Pool().StretcherCount(rate));
  for (TPlayerTimeStretcher* stretcher : taken) {
    EXPECT_EQ(stretcher->Stretcher().getTimeRatio(), 1.0);
  }
  PumpUntilIdle();
}

// When no clean stretcher of the rate is left before the GUI role came round, a take cleans a
// returned one on the audio thread rather than allocate one: without a warning, and the note
// gets a stretcher in its made state.
TEST_F(PlayerTimeStretcherPoolTest, WithoutACleanStretcherATakeCleansAReturnedOneWithoutAllocating) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  std::vector<TPlayerTimeStretcher*> taken = TakeTheStock(rate);
  // The refill's twelve are taken too: only returned ones are free.
  while (Pool().CleanStretcherCount(rate) > 0) {
    taken.push_back(Take(rate));
  }
  for (TPlayerTimeStretcher* stretcher : taken) {
    stretcher->Stretcher().setTimeRatio(2.0);
    stretcher->StretchedState().mPosition = 77;
    Return(stretcher);
  }
  const int count = Pool().StretcherCount();
  const TLogRecorder log;
  TPlayerTimeStretcher* retaken = nullptr;
  const int64_t allocations = AudioRoleAllocations([&] { retaken = Pool().TakeStretcher(rate); });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(CountLogged(log, u"Player", kStretchersWarning), 0);
  EXPECT_EQ(Pool().StretcherCount(), count);
  EXPECT_EQ(retaken->Stretcher().getTimeRatio(), 1.0);
  EXPECT_EQ(retaken->StretchedState().mPosition, 0u);
  EXPECT_EQ(Pool().StretchersToClean(), static_cast<int>(taken.size()) - 1);
  // The GUI role's cleaning leaves it alone and cleans the others.
  retaken->Stretcher().setTimeRatio(3.0);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(retaken->Stretcher().getTimeRatio(), 3.0);
  EXPECT_EQ(Pool().CleanStretcherCount(rate), static_cast<int>(taken.size()) - 1);
  Return(retaken);
  PumpUntilIdle();
}

TEST_F(PlayerTimeStretcherPoolTest, ARefillKeepsThePoolAliveAfterItsSongWent) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  Take(rate);
  Take(rate);
  TPlayerEngine::DestroyInstance();
  const TLogRecorder log;
  PumpRole(kThreadRoleGui);
  PumpRole(kThreadRoleAudio);
  PumpUntilIdle();
  for (const auto& [category, text] : log.Recorded()) {
    EXPECT_NE(text, u"Ouch. Timeout while waiting for pending stretcher alloc requests!");
  }
}

TEST_F(PlayerTimeStretcherPoolTest, ARefillIntoAFullListSwapsInALargerOneWithoutAllocatingOnTheAudioRole) {
  MakeStretchingEngine();
  const int rate = TPlayerEngine::Instance()->PlayerSampleRate();
  std::vector<TPlayerTimeStretcher*> taken;
  taken.reserve(256);
  const int firstRoom = Pool().EntryRoom();
  // Refills until the list's spare room no longer holds another one.
  while (Pool().EntryRoom() - Pool().StretcherCount() >= TPlayerTimeStretcherPool::kRefillStretchers) {
    while (Pool().PendingRefills() == 0) {
      taken.push_back(Take(rate));
    }
    PumpRole(kThreadRoleGui);
    PumpRole(kThreadRoleAudio);
    ASSERT_EQ(Pool().PendingRefills(), 0);
  }
  ASSERT_EQ(Pool().EntryRoom(), firstRoom);
  while (Pool().PendingRefills() == 0) {
    taken.push_back(Take(rate));
  }
  const int count = Pool().StretcherCount();
  PumpRole(kThreadRoleGui);
  const int64_t allocations = AudioRoleAllocations([&] { PumpRole(kThreadRoleAudio); });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Pool().StretcherCount(), count + TPlayerTimeStretcherPool::kRefillStretchers);
  EXPECT_GT(Pool().EntryRoom(), firstRoom);
  // The replaced list goes back to the GUI role; the stretchers taken before the swap still return.
  PumpRole(kThreadRoleGui);
  const int free = Pool().FreeStretcherCount(rate);
  for (TPlayerTimeStretcher* stretcher : taken) {
    Return(stretcher);
  }
  EXPECT_EQ(Pool().FreeStretcherCount(rate), free + static_cast<int>(taken.size()));
  PumpUntilIdle();
}
