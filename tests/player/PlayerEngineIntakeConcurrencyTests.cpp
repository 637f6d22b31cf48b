/*
 * Lets several threads submit commands to one engine while the test thread keeps processing
 * blocks, then checks that each command ran exactly once and on the Audio role. Even sequence
 * numbers go in as immediate commands, odd ones as timed commands, so both intake paths are under
 * load together. The commands write their results into one shared state, which is evaluated after
 * the senders have been joined and the last blocks have run.
 */
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kIntakeSenders = 4;
constexpr int kIntakeCommandsPerSender = 5000;
constexpr int kIntakeBlockFrames = 256;

struct TIntakeStressState {
  std::vector<std::atomic<uint8_t>> mRuns =
      std::vector<std::atomic<uint8_t>>(kIntakeSenders * kIntakeCommandsPerSender);
  // Per sender, the last immediate command that ran (the audio thread alone writes it).
  int mLastImmediate[kIntakeSenders] = {-1, -1, -1, -1};
  int mImmediateOutOfOrder = 0;
  int mOffTheAudioThread = 0;
};

// Every other command goes onto the immediate list, the others into the timed scheduler under
// its spin lock.
class TIntakeStressCommand : public TCommand {
public:
  TIntakeStressCommand(TIntakeStressState& state, int sender, int sequence)
      : mState(state), mSender(sender), mSequence(sequence) {}
  void Execute() override {
    // Each sender owns a stretch of 5000 counters: sender 2 with sequence 7 uses index 10007.
    mState.mRuns[mSender * kIntakeCommandsPerSender + mSequence].fetch_add(1, std::memory_order_relaxed);
    if (CurrentThreadRole() != kThreadRoleAudio) {
      ++mState.mOffTheAudioThread;
    }
    if (IsImmediate()) {
      // Immediate commands of one sender must run in the order sent, so their numbers have to
      // rise; starting from -1 lets sequence 0 pass. Timed commands are left out, since their
      // offsets wrap and a later one may fall due earlier.
      if (mSequence <= mState.mLastImmediate[mSender]) {
        ++mState.mImmediateOutOfOrder;
      }
      mState.mLastImmediate[mSender] = mSequence;
    }
  }
  bool IsImmediate() const { return mSequence % 2 == 0; }
  // Odd numbers give offsets from 2 to 700: 699 gives 700, and 701 starts again at 2. Zero is kept
  // for immediate commands.
  int Offset() const { return IsImmediate() ? 0 : 1 + mSequence % 700; }

private:
  TIntakeStressState& mState;
  int mSender;
  int mSequence;
};

}  // namespace

using PlayerEngineIntakeConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerEngineIntakeConcurrencyTest, CommandsSubmittedFromManyThreadsRunOnceOnTheAudioThread) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, kIntakeBlockFrames);
  SetPairs(engine, 0, 1);
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, kIntakeBlockFrames);
  TIntakeStressState state;
  std::atomic<int> sendersDone{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kIntakeSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int sequence = 0; sequence < kIntakeCommandsPerSender; ++sequence) {
        auto* command = new TIntakeStressCommand(state, sender, sequence);
        engine.SubmitCommand(command, command->Offset());
      }
      sendersDone.fetch_add(1);
    });
  }
  // Blocks run while the senders are still submitting, so intake and execution really overlap.
  while (sendersDone.load() < kIntakeSenders) {
    ProcessBlock(engine, none, outputs, kIntakeBlockFrames, nullptr);
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  // The last timed commands lie at most 700 samples ahead.
  for (int block = 0; block < 4; ++block) {
    // Four blocks of 256 frames cover 1024 samples, more than the largest offset of 700.
    ProcessBlock(engine, none, outputs, kIntakeBlockFrames, nullptr);
  }

  int ranOnce = 0;
  for (const std::atomic<uint8_t>& runs : state.mRuns) {
    // Counting just the commands that ran once means that a lost command and a repeated one both
    // pull the total below 20000.
    ranOnce += runs.load() == 1 ? 1 : 0;
  }
  EXPECT_EQ(ranOnce, kIntakeSenders * kIntakeCommandsPerSender);
  EXPECT_EQ(state.mImmediateOutOfOrder, 0);
  EXPECT_EQ(state.mOffTheAudioThread, 0);
}
