// The song's time stretcher pool: stretchers of the engine's rate from stock, one made on the
// spot for a rate without a free one, and a stretcher given back free again at ratio 1.

#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerTimeStretcherPool.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <rubberband/RubberBandStretcher.h>

#include <set>

namespace {

class PlayerTimeStretcherPoolTest : public PlayerEngineTest {};

TEST_F(PlayerTimeStretcherPoolTest, StockFirstThenMadeOnTheSpotAndBackFreeAtRatioOne) {
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TPlayerTimeStretcherPool& pool = engine.PlayerSong().TimeStretcherPool();
  const int rate = engine.PlayerSampleRate() > 0 ? engine.PlayerSampleRate() : 44100;
  ASSERT_EQ(pool.FreeStretchers(rate), TPlayerTimeStretcherPool::kInitialStretchers);
  std::set<RubberBand::RubberBandStretcher*> taken;
  for (int index = 0; index < TPlayerTimeStretcherPool::kInitialStretchers + 1; ++index) {
    taken.insert(pool.TakeStretcher(rate));
  }
  // The seventh was made on the spot: seven different stretchers, none free.
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(TPlayerTimeStretcherPool::kInitialStretchers + 1));
  EXPECT_EQ(pool.FreeStretchers(rate), 0);
  RubberBand::RubberBandStretcher* other = pool.TakeStretcher(rate * 2);
  EXPECT_EQ(taken.count(other), 0u);
  EXPECT_EQ(other->getChannelCount(), 2u);

  RubberBand::RubberBandStretcher* first = *taken.begin();
  first->setTimeRatio(2.5);
  first->setPitchScale(0.5);
  pool.ReturnStretcher(first);
  EXPECT_EQ(pool.FreeStretchers(rate), 1);
  EXPECT_EQ(first->getTimeRatio(), 1.0);
  EXPECT_EQ(first->getPitchScale(), 1.0);
  // The one given back is the one taken next.
  EXPECT_EQ(pool.TakeStretcher(rate), first);
  pool.ReturnStretcher(nullptr);
  for (RubberBand::RubberBandStretcher* stretcher : taken) {
    pool.ReturnStretcher(stretcher);
  }
  pool.ReturnStretcher(other);
  EXPECT_EQ(pool.FreeStretchers(rate), TPlayerTimeStretcherPool::kInitialStretchers + 1);
  EXPECT_EQ(pool.FreeStretchers(rate * 2), 1);
}

}  // namespace
