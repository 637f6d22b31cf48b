/*
 * Stresses the pending command list with four threads pushing while the test thread alternately
 * runs and removes commands. Each command records in the shared state whether it ran, in what
 * order, or that it was destroyed unrun. Once the senders have joined and the list is drained, the
 * totals must account for every command pushed.
 */
#include "ThreadSystemFixture.h"

#include "base/threads/Command.h"
#include "base/threads/PendingCommandList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Raising this needs more -1 entries in mLastRun. A slot left at zero would count its sender's
// sequence 0 as out of order, because 0 <= 0.
constexpr int kListSenders = 4;
constexpr int kListCommandsPerSender = 100000;
// Every seventh command of a sender is removable.
constexpr int kListRemovableEvery = 7;

struct TListStressState {
  // Per command, how often it ran.
  std::vector<std::atomic<uint8_t>> mRuns = std::vector<std::atomic<uint8_t>>(kListSenders * kListCommandsPerSender);
  // Per sender, the sequence number it ran last (only the consumer writes it).
  int mLastRun[kListSenders] = {-1, -1, -1, -1};
  // Needs no atomic, since commands execute only on the consumer thread.
  int64_t mOutOfOrder = 0;
  std::atomic<int64_t> mDestroyedUnrun{0};
  std::atomic<int64_t> mRemovedRemovable{0};
};

class TListStressCommand : public TCommand {
public:
  TListStressCommand(TListStressState& state, int sender, int sequence)
      : mState(state), mSender(sender), mSequence(sequence) {}
  ~TListStressCommand() override {
    // A removed command never executes, so its destructor is where the removal becomes visible.
    if (!mRan) {
      mState.mDestroyedUnrun.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void Execute() override {
    mRan = true;
    // Each sender owns a block of 100000 slots: sender 2, sequence 5 lands in slot 200005.
    mState.mRuns[mSender * kListCommandsPerSender + mSequence].fetch_add(1, std::memory_order_relaxed);
    if (mSequence <= mState.mLastRun[mSender]) {
      ++mState.mOutOfOrder;
    }
    mState.mLastRun[mSender] = mSequence;
  }
  bool IsRemovable() const { return mSequence % kListRemovableEvery == 0; }

private:
  TListStressState& mState;
  int mSender;
  int mSequence;
  bool mRan = false;
};

}  // namespace

using PendingCommandListConcurrencyTest = ThreadSystemTest;

TEST_F(PendingCommandListConcurrencyTest,
       EveryCommandRunsOnceInItsSendersOrderWhileTheConsumerRunsAndRemoves) {
  // Declared before the list so that it is destroyed after it; commands hold a reference to this
  // state and write to it in their destructors.
  TListStressState state;
  TPendingCommandList list;
  std::atomic<int> sendersDone{0};
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kListSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int sequence = 0; sequence < kListCommandsPerSender; ++sequence) {
        list.Push(new TListStressCommand(state, sender, sequence));
      }
      sendersDone.fetch_add(1);
    });
  }
  // The consumer plays the audio thread's part, as the engine's lists have it.
  const TScopedThreadRole audio(kThreadRoleAudio);
  int pass = 0;
  // The senders are checked first: once all four are done nothing more is pushed, so an empty list
  // seen afterwards stays empty.
  while (sendersDone.load() < kListSenders || !list.IsEmpty()) {
    // Passes 3, 6, 9 and so on remove; the others run.
    if (++pass % 3 == 0) {
      list.RemoveCommandsIf([&](TCommand& command) {
        const bool removable = static_cast<TListStressCommand&>(command).IsRemovable();
        if (removable) {
          state.mRemovedRemovable.fetch_add(1, std::memory_order_relaxed);
        }
        return removable;
      });
    } else {
      list.RunAll();
    }
  }
  for (std::thread& sender : senders) {
    sender.join();
  }
  list.RunAll();

  int64_t ran = 0;
  int64_t ranTwice = 0;
  for (const std::atomic<uint8_t>& runs : state.mRuns) {
    ran += runs.load() == 1 ? 1 : 0;
    ranTwice += runs.load() > 1 ? 1 : 0;
  }
  EXPECT_EQ(ranTwice, 0);
  EXPECT_EQ(state.mOutOfOrder, 0);
  // Nothing is lost: what did not run was removed, and only removable commands were.
  EXPECT_EQ(ran + state.mDestroyedUnrun.load(), int64_t{kListSenders} * kListCommandsPerSender);
  // Equal totals show that each command picked for removal was destroyed unrun, and no other was.
  EXPECT_EQ(state.mDestroyedUnrun.load(), state.mRemovedRemovable.load());
  // At least four passes mean that a removal took place between runs.
  EXPECT_GT(pass, 3);
}
