// Phrase programs sent through the document's program entry from a MIDI thread while an audio
// thread serves its role: the program reaches the audio side through the Audio role and the
// document through the GUI role, and the entry goes with the player instrument while a sender
// keeps calling it.

#include "model/InstrumentTypes.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/song/PlayerSong.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class PlayerInstrumentPhraseConcurrencyTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrument = AppendInstrument(Song(), u"Phrases");
    mInstrument = Song().Instruments().Count() - 1;
    for (int n = 0; n < 3; ++n) {
      Document().InsertPhrase(Document().Phrases().Count());
    }
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  void TearDown() override {
    mpEngine = nullptr;
    PlayerEngineTest::TearDown();
  }

  TInstrumentPhraseGenerator& Document() const { return mpInstrument->PhraseGenerator(); }

  TPtr<TKorvaneInstrument> mpInstrument;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};

TEST_F(PlayerInstrumentPhraseConcurrencyTest, AProgramFromTheMidiThreadArrivesThroughTheAudioRole) {
  TPlayerInstrumentPhraseGenerator& generator = mpEngine->PlayerSong().Instrument(mInstrument)->PhraseGenerator();
  std::atomic<int> delivered{0};
  {
    const TServingRoleThread audio(kThreadRoleAudio);
    std::thread midi([&] {
      const TScopedThreadRole as(kThreadRoleMidi);
      for (int program : {2, 3, 0, 127}) {
        delivered += Document().SendProgramToPlayer(program) ? 1 : 0;
      }
    });
    midi.join();
    // The audio thread runs the commands and posts the document's share to the GUI role,
    // which this thread serves meanwhile.
    for (int pass = 0; pass < 2000 && Document().mPlaybackMode.EnumValue() != TInstrumentTypes::kPhrasePlaybackKeymap;
         ++pass) {
      PumpRole(kThreadRoleGui);
      std::this_thread::yield();
    }
  }
  PumpUntilIdle();
  EXPECT_EQ(delivered.load(), 4);
  EXPECT_EQ(generator.PlaybackMode(), TInstrumentTypes::kPhrasePlaybackKeymap);
  // Program 3 selected the third phrase; 0 and 127 kept the selection.
  EXPECT_EQ(generator.SelectedPhraseIndex(), 2);
  EXPECT_EQ(Document().mPlaybackMode.EnumValue(), TInstrumentTypes::kPhrasePlaybackKeymap);
  EXPECT_EQ(Document().mSelectedPhraseIndex.Value(), 2);
}

TEST_F(PlayerInstrumentPhraseConcurrencyTest, TheEntryGoesWithThePlayerInstrumentWhileASenderCallsIt) {
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  {
    const TServingRoleThread audio(kThreadRoleAudio);
    std::thread midi([&] {
      const TScopedThreadRole as(kThreadRoleMidi);
      int program = 0;
      while (!stop.load()) {
        Document().SendProgramToPlayer(program);
        program = (program + 1) % 4;
        calls.fetch_add(1);
        std::this_thread::yield();
      }
    });
    while (calls.load() < 20) {
      std::this_thread::yield();
    }
    // The song lets the instrument's player go: the audio thread unlinks it, the GUI role
    // releases it.
    Song().Instruments().RemoveAt(mInstrument);
    for (int pass = 0; pass < 200; ++pass) {
      PumpRole(kThreadRoleGui);
      std::this_thread::yield();
    }
    stop = true;
    midi.join();
  }
  PumpUntilIdle();
  EXPECT_EQ(mpEngine->PlayerSong().InstrumentCount(), Song().Instruments().Count());
  EXPECT_FALSE(Document().SendProgramToPlayer(1));
}

TEST_F(PlayerInstrumentPhraseConcurrencyTest, ABurstOfProgramsReachesTheDocumentThroughOneCommandAsItsLast) {
  // A sender flooding programs while the GUI thread is busy must not fill the audio side's
  // command memory with document updates: one stays queued and writes the latest program.
  TPlayerInstrumentPhraseGenerator& generator = mpEngine->PlayerSong().Instrument(mInstrument)->PhraseGenerator();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int burst = 0; burst < 500; ++burst) {
      generator.SetActivePhraseProgram(1 + burst % 3);
    }
    generator.SetActivePhraseProgram(127);
  }
  int executed = 0;
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    executed = Communicator().Queue(kThreadRoleAudio, kThreadRoleGui).Drain();
  }
  EXPECT_EQ(executed, 1);
  // The last selective program was 2 (index 1); the key map keeps the selection.
  EXPECT_EQ(Document().mPlaybackMode.EnumValue(), TInstrumentTypes::kPhrasePlaybackKeymap);
  EXPECT_EQ(Document().mSelectedPhraseIndex.Value(), 1);
  // Once written, the next program posts again.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    generator.SetActivePhraseProgram(0);
  }
  PumpUntilIdle();
  EXPECT_EQ(Document().mPlaybackMode.EnumValue(), TInstrumentTypes::kPhrasePlaybackOff);
}

}  // namespace
