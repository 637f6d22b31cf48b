// The note column, phrase script processor and time stretcher pools while an Audio-role thread
// takes and returns and runs the refills' Audio halves, and the GUI thread runs their GUI
// halves.

#include "player/engine/PlayerEngine.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using PlayerPoolsConcurrencyTest = PlayerEngineTest;

TEST_F(PlayerPoolsConcurrencyTest, GuiRefillsRunWhileTheAudioThreadTakesAndReturns) {
  AppendInstrument(Song(), u"Scripted")->PhraseGenerator().InsertPhrase(0);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  TPlayerSong& song = engine.PlayerSong();
  TPlayerNoteColumnPool& columns = song.NoteColumnPool();
  TPlayerPhraseScriptProcessorPool& processors = song.PhraseScriptProcessorPool();
  TPlayerInstrumentPhrase* phrase = song.Instrument(0)->PhraseGenerator().Phrase(0);
  const TPlayerPhraseScriptProcessor::TTriggerEvent trigger;
  TPlayerTimeStretcherPool& stretchers = engine.PlayerSong().TimeStretcherPool();
  const int rate = engine.PlayerSampleRate();
  stretchers.PrepareStretchers(TPlayerTimeStretcherPool::kInitialStretchers);
  PumpUntilIdle();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    std::vector<TPlayerNoteColumn*> taken;
    taken.reserve(64);
    std::vector<TPlayerPhraseScriptProcessor*> running;
    running.reserve(64);
    while (!stop.load()) {
      Communicator().ProcessCommands();
      for (int block = 0; block < 20; ++block) {
        taken.push_back(columns.TakeColumns());
        running.push_back(processors.TakeProcessor(&song, phrase, &trigger, 1));
      }
      auto* stretcher = stretchers.TakeStretcher(rate);
      for (TPlayerNoteColumn* each : taken) {
        columns.ReturnColumns(each);
      }
      taken.clear();
      for (TPlayerPhraseScriptProcessor* each : running) {
        processors.ReturnProcessor(each);
      }
      running.clear();
      stretchers.ReturnStretcher(stretcher);
      rounds.fetch_add(1);
    }
    Communicator().ProcessCommands();
  });
  while (rounds.load() < 200) {
    Communicator().ProcessCommands();
    // The GUI side reads the counts while the audio thread changes them.
    EXPECT_GE(columns.BlockCount(), columns.BlocksInUse() - 20);
    EXPECT_GE(processors.BlockCount(), processors.BlocksInUse() - 20);
    // Preparing ahead reads the stretchers' count while the audio thread takes and returns.
    stretchers.PrepareStretchers(TPlayerTimeStretcherPool::kInitialStretchers);
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  PumpUntilIdle();
  EXPECT_EQ(columns.BlocksInUse(), 0);
  EXPECT_EQ(columns.PendingRefills(), 0);
  EXPECT_GE(columns.BlockCount(), 20);
  EXPECT_EQ(processors.BlocksInUse(), 0);
  EXPECT_EQ(processors.PendingRefills(), 0);
  EXPECT_GE(processors.BlockCount(), 20);
  EXPECT_EQ(stretchers.PendingRefills(), 0);
}
