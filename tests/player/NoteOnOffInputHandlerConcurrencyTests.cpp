// Live notes posted on the MIDI thread while the audio thread plays blocks, with and without
// jitter compensation: every note reaches the audio thread once and its note-off finds it.

#include "player/engine/PlayerEngine.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class LiveInputConcurrencyTest : public PlayerSongRoutingTest {
protected:
  static void OnNoteTrigger(void* context, int instrument, int note, int velocity, bool on) {
    // Counts note-ons and note-offs alike. The counter is a plain int, since the MIDI thread below
    // only posts and the test's own thread pumps the GUI role.
    ++*static_cast<int*>(context);
  }
};

}  // namespace

TEST_F(LiveInputConcurrencyTest, MidiThreadNotesDuringPlaybackReachTheAudioThread) {
  TPlayerEngine& engine = Build();
  SetPairs(engine, 1, 1);
  SetBlockSize(engine, 256);
  TNoteOnOffInputHandler& input = *TNoteOnOffInputHandler::Instance();
  int triggers = 0;
  input.AddNoteTriggerNotifier(&LiveInputConcurrencyTest::OnNoteTrigger, &triggers);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  constexpr int kNotes = 200;
  for (const bool compensate : {false, true}) {
    Devices().mCompensateJitterOnPlayback = compensate;
    triggers = 0;
    std::atomic<bool> posted{false};
    std::thread midi([&] {
      const TScopedThreadRole role(kThreadRoleMidi);
      for (int note = 0; note < kNotes; ++note) {
        // Keys run from 20 to 99 and repeat after 80 notes, so a record left behind by one round
        // would meet the same key again.
        input.PostNoteOn(-1, -1, -1, 20 + note % 80, 100, TNoteOnOffInputHandler::kHostMidiFlags, 0, 0);
        input.PostNoteOff(-1, -1, 20 + note % 80, TNoteOnOffInputHandler::kHostMidiFlags, 0, 0);
      }
      // Set after the last post. The loop below reads it before asking for pending commands, so an
      // empty queue seen between two posts cannot end the loop early.
      posted = true;
    });
    while (!posted.load() || AnyCommandPending()) {
      PumpRole(kThreadRoleAudio);
      ProcessBlock(engine, inputs, outputs, 256, nullptr);
      PumpRole(kThreadRoleGui);
    }
    midi.join();
    // Compensated notes may still wait in the engine's intake for a few blocks.
    const auto anyActive = [&] {
      for (int key = 0; key < TNoteOnOffInputHandler::kNoteCount; ++key) {
        if (!input.ActiveNotes(key).empty()) {
          return true;
        }
      }
      return false;
    };
    // The first block runs even with no active note, because a compensated note-on still waiting
    // has no record yet. The limit of 16 lets a hanging note fail the check below instead of
    // looping forever.
    for (int block = 0; block < 16 && (block == 0 || anyActive()); ++block) {
      ProcessBlock(engine, inputs, outputs, 256, nullptr);
      PumpUntilIdle();
    }
    for (int key = 0; key < TNoteOnOffInputHandler::kNoteCount; ++key) {
      EXPECT_TRUE(input.ActiveNotes(key).empty()) << key << (compensate ? " compensated" : "");
    }
    // 200 note-ons and 200 note-offs make 400; a lost or doubled event changes the count, which
    // restarts at 0 for each pass.
    EXPECT_EQ(triggers, 2 * kNotes) << compensate;
  }
  // The handler holds a pointer to the local counter, so it must be removed before this function
  // returns.
  input.RemoveNoteTriggerNotifier(&LiveInputConcurrencyTest::OnNoteTrigger, &triggers);
}
