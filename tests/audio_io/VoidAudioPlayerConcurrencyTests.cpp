/*
 * Two threads post numbered commands to one player while a third runs blocks under the audio role,
 * and each command checks that it directly follows the previous one from its poster. The last-seen
 * numbers need no lock, because commands touch them only while the audio thread processes blocks
 * and the test reads them after joining that thread.
 */
#include "audio_io/audio/VoidAudioPlayer.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadManager.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts its runs and checks that commands of one poster arrive in posting order.
class TOrderedVoidCommand : public TCommand {
public:
  TOrderedVoidCommand(std::array<int, 2>* lastSeen, std::atomic<int>* faults, int poster, int number)
      : mLastSeen(lastSeen), mFaults(faults), mPoster(poster), mNumber(number) {}
  void Execute() override {
    int& last = (*mLastSeen)[static_cast<std::size_t>(mPoster)];
    // Counting starts from -1, so a poster's first command must be 0. With 4 last seen only 5
    // passes; a gap, a repeat or a swap is a fault.
    if (mNumber != last + 1) {
      ++*mFaults;
    }
    last = mNumber;
  }

private:
  std::array<int, 2>* mLastSeen;
  std::atomic<int>* mFaults;
  int mPoster;
  int mNumber;
};

using VoidAudioPlayerConcurrencyTest = AudioIOTest;

TEST_F(VoidAudioPlayerConcurrencyTest, CommandsPostedFromOtherThreadsRunInOrderOnTheAudioThread) {
  constexpr int kCommandsPerPoster = 2000;
  const TPtr<TVoidAudioPlayer> player(new TVoidAudioPlayer());
  std::array<int, 2> lastSeen{-1, -1};
  std::atomic<int> faults{0};
  std::atomic<bool> postersDone{false};

  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    std::array<float, 32> left{};
    std::array<float, 32> right{};
    float* lefts[1] = {left.data()};
    float* rights[1] = {right.data()};
    for (;;) {
      // The flag is read before the block, so the last block still runs everything posted before
      // the flag was set. Reading it afterwards could end the loop with commands pending.
      const bool finished = postersDone.load();
      player->Process({}, {}, {lefts, 1}, {rights, 1}, 32, nullptr);
      if (finished) {
        break;
      }
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> posters;
  for (int poster = 0; poster < 2; ++poster) {
    posters.emplace_back([&, poster] {
      for (int number = 0; number < kCommandsPerPoster; ++number) {
        player->PostCommand(new TOrderedVoidCommand(&lastSeen, &faults, poster, number), 0);
      }
    });
  }
  for (std::thread& poster : posters) {
    poster.join();
  }
  postersDone = true;
  audio.join();

  EXPECT_EQ(faults.load(), 0);
  // Without faults, reaching 1999 means that all 2000 commands of each poster ran exactly once.
  EXPECT_EQ(lastSeen, (std::array<int, 2>{kCommandsPerPoster - 1, kCommandsPerPoster - 1}));
}

}  // namespace
