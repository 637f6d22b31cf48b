/*
 * Hammers one generator from two threads: an audio-role thread installs and clears query hooks in
 * a loop while the test's thread keeps querying until the loop sets a done flag. The installed
 * functions read through a pointer to a state on the audio thread's stack, so a query may run only
 * while that state still exists. The reader accepts either the empty answer or the installed one.
 */
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class InstrumentPluginGeneratorConcurrencyTest : public SongTest {};

// What an audio-side generator installs: it answers from the state it points to.
struct TQueriedState {
  std::atomic<int> mTrack{0};
};

float QueriedLevel(uintptr_t state, uintptr_t, uintptr_t scale) {
  return static_cast<float>(reinterpret_cast<TQueriedState*>(state)->mTrack.load()) * static_cast<float>(scale);
}

int QueriedTrack(uintptr_t state, uintptr_t, uintptr_t) {
  return reinterpret_cast<TQueriedState*>(state)->mTrack.load();
}

}  // namespace

TEST_F(InstrumentPluginGeneratorConcurrencyTest, TheAudioSideReplacesTheHooksWhileTheGuiReadsThem) {
  constexpr int kRounds = 2000;
  const TPtr<TInstrumentPluginGenerator> generator(new TInstrumentPluginGenerator());
  std::atomic<bool> done{false};
  std::atomic<int> answeredWithState{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    for (int round = 0; round < kRounds; ++round) {
      // Each round's state lives only while its hooks are installed.
      TQueriedState state;
      state.mTrack = 3;
      TInstrumentPluginQuery<float> level{&QueriedLevel, {reinterpret_cast<uintptr_t>(&state), 0, 2}};
      TInstrumentPluginQuery<int> track{&QueriedTrack, {reinterpret_cast<uintptr_t>(&state), 0, 0}};
      generator->SetQueryHooks(&state, level, track);
      // Yields with the hooks in place, which gives the reader a chance to query before they are
      // cleared.
      std::this_thread::yield();
      generator->ClearQueryHooks(&state);
    }
    done = true;
  });
  while (!done.load()) {
    const int track = generator->QueryTrack();
    const float level = generator->QueryLevel();
    EXPECT_TRUE(track == -1 || track == 3) << track;
    // Track and level are separate queries, so one may answer -1 and the other not; 6 is track 3
    // times the scale word 2.
    EXPECT_TRUE(level == -1.0f || level == 6.0f) << level;
    if (track == 3) {
      ++answeredWithState;
    }
  }
  audio.join();
  EXPECT_EQ(generator->QueryTrack(), -1) << "the audio side left the empty hooks";
}
