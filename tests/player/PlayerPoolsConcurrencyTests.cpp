// The note column, phrase script processor and time stretcher pools while an Audio-role thread
// takes and returns and runs the refills' Audio halves, and the GUI thread runs their GUI
// halves and cleans the returned stretchers.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/voices/PlayerTimeStretcher.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/player/voices/TimeStretcherNotes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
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

// The GUI thread cleans returned stretchers while an Audio-role thread takes them, plays a note
// with smooth transients on each and returns them: every note renders as on a new stretcher
// (a used one that was only reset would not), and once the notes end the GUI role leaves every
// stretcher clean.
TEST_F(PlayerPoolsConcurrencyTest, TheGuiThreadCleansStretchersWhileTheAudioThreadPlaysNotesOnThem) {
  using time_stretcher_notes::RenderNote;
  const time_stretcher_notes::TStretch note{1.37, 1.0, false};
  constexpr unsigned kNoteFrames = 6000;
  TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Stretched");
  TSample& sample = *instrument->SampleGenerator().Samples().At(0);
  ASSERT_TRUE(sample.CreateSampleBuffer(1000, 1, 16, 44100));
  sample.mBeatSyncIsActive = true;
  sample.mBeatSyncMode.SetValue(2);
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TPlayerTimeStretcherPool& stretchers = engine.PlayerSong().TimeStretcherPool();
  const int rate = engine.PlayerSampleRate();
  ASSERT_GT(stretchers.CleanStretcherCount(rate), 3);
  const std::unique_ptr<TPlayerTimeStretcher> made = TPlayerTimeStretcherPool::MakeStretcher(rate);
  const std::vector<float> expected = RenderNote(*made, note, kNoteFrames, 0);
  // What the fault looked like: a stretcher that a note used is only reset.
  made->Stretcher().reset();
  RenderNote(*made, {2.0, 0.9, false}, kNoteFrames, 333);
  made->Stretcher().reset();
  made->StretchedState().Reset();
  ASSERT_FALSE(RenderNote(*made, note, kNoteFrames, 0) == expected);
  std::atomic<bool> done{false};
  std::atomic<int> differing{0};
  std::thread audio([&] {
    const TScopedThreadRole role(kThreadRoleAudio);
    for (int round = 0; round < 16; ++round) {
      Communicator().ProcessCommands();
      TPlayerTimeStretcher* taken[3] = {};
      for (TPlayerTimeStretcher*& stretcher : taken) {
        stretcher = stretchers.TakeStretcher(rate);
        if (!(RenderNote(*stretcher, note, kNoteFrames, 0) == expected)) {
          differing.fetch_add(1);
        }
        // Left as another note would leave it.
        stretcher->Stretcher().reset();
        RenderNote(*stretcher, {2.0, 0.9, false}, 2000, 333);
      }
      for (TPlayerTimeStretcher* stretcher : taken) {
        stretchers.ReturnStretcher(stretcher);
      }
    }
    Communicator().ProcessCommands();
    done = true;
  });
  while (!done.load()) {
    Communicator().ProcessCommands();
    // The GUI side counts while the audio thread takes, returns and cleans (the stretchers
    // only grow in number).
    const int clean = stretchers.CleanStretcherCount(rate);
    EXPECT_LE(clean, stretchers.StretcherCount(rate));
    std::this_thread::yield();
  }
  audio.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (stretchers.CleanStretcherCount(rate) < stretchers.StretcherCount(rate) &&
         std::chrono::steady_clock::now() < deadline) {
    PumpUntilIdle();
    std::this_thread::yield();
  }
  EXPECT_EQ(differing.load(), 0);
  EXPECT_EQ(stretchers.StretchersToClean(), 0);
  EXPECT_EQ(stretchers.CleanStretcherCount(rate), stretchers.StretcherCount(rate));
}
