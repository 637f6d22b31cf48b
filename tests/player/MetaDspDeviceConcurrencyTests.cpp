#include "base/threads/CommandScheduler.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int kMetaSendsPerThread = 500;

}  // namespace

using MetaDspDeviceConcurrencyTest = MetaDspDeviceTestBase;

// Two meta devices on two tracks send into one target from two mixing threads while the
// chains process; the target's scheduler takes every value, and the Audio role then runs them.
TEST_F(MetaDspDeviceConcurrencyTest, TwoMixingThreadsSendIntoOneTarget) {
  TMetaTestDspDevice& first = AddMeta(Chain(1));
  TMetaTestDspDevice& second = AddMeta(Chain(2));
  Aim(first, 3.0f, 0.0f, 1.0f);
  Aim(second, 3.0f, 0.0f, 1.0f);
  TSpyDspDevice& target = Spy(Chain(3), 0);
  TPlayerEngine& engine = *TPlayerEngine::Instance();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    target.SetLatencyOffset(48);
  }
  engine.mSamplesDoneInBlock = -1;
  std::vector<std::thread> senders;
  for (TMetaTestDspDevice* meta : {&first, &second}) {
    senders.emplace_back([meta] {
      for (int index = 0; index < kMetaSendsPerThread; ++index) {
        meta->SendValue(static_cast<float>(index) / kMetaSendsPerThread, 0, 0);
      }
    });
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  engine.mSamplesDoneInBlock = 0;
  EXPECT_TRUE(target.HasPendingCommands());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    target.CommandScheduler().Advance(48);
    target.CommandScheduler().Advance(64);
  }
  EXPECT_FALSE(target.HasPendingCommands());
  EXPECT_FLOAT_EQ(Amount(target), static_cast<float>(kMetaSendsPerThread - 1) / kMetaSendsPerThread);
}
