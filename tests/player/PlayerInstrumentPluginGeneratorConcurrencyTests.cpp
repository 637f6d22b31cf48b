// The plug-in generator's track and level queries answered on a GUI thread while the Audio role
// moves the current track, plays the plug-in and replaces the queries by detaching and attaching
// its device, and the plug-in's MIDI handled on a mixing thread while the GUI thread asks.

#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using PlayerInstrumentPluginGeneratorConcurrencyTest = PlayerEngineTest;

// Three threads take part: a GUI thread polls the document generator's queries until told to stop,
// while the test thread, in the Audio role, moves the current track, processes blocks and swaps
// the device. Once that role is given up, a mixing thread delivers note pairs while the polling
// continues. The atomics carry the stop flag and the counts that show the queries were really
// answered during the race.
TEST_F(PlayerInstrumentPluginGeneratorConcurrencyTest, TheTrackQueryAndThePluginsMidiRunBesideTheAudioRole) {
  for (int index = 0; index < 3; ++index) {
    AppendInstrument(Song(), u"Synth");
  }
  for (int index = 0; index < 4; ++index) {
    InsertTrack(Song(), index, u"T");
  }
  TPtr<TFakeAudioPlugin> plugin(new TFakeAudioPlugin());
  plugin->mSynth = true;
  plugin->mInputBuses = {};
  plugin->Open();
  TAudioPluginDevice* document = new TAudioPluginDevice();
  document->SetPluginInstance(plugin.Get());
  Song().Instruments().At(0)->PluginGenerator().PluginDevice().SetNode(document);
  // The target has to come after the sending instrument: from instrument 0, index 2 is the last of
  // the three.
  Song().Instruments().At(0)->PluginGenerator().mMidiOutputRoutingIndex = 2;
  PumpUntilIdle();
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  TInstrumentPluginGenerator& generator = Song().Instruments().At(0)->PluginGenerator();
  TPlayerInstrumentPluginGenerator& played = engine.PlayerSong().Instrument(0)->PluginGenerator();
  ASSERT_TRUE(plugin->HasMidiOutputReceiver(&played));

  std::atomic<bool> done{false};
  std::atomic<int> answers{0};
  // This reference keeps the device alive while the generator has let go of it, so the same device
  // can be attached again.
  const TPtr<TDspDevice> device(played.AttachedDevice());
  // Checked before any thread starts, since a fatal assertion returning past a joinable
  // std::thread would terminate the process.
  ASSERT_NE(device, nullptr);
  std::atomic<int> levels{0};
  std::thread gui([&] {
    while (!done) {
      const int track = generator.QueryTrack();
      // -1 means no current track; 0 to 3 are the inserted tracks.
      EXPECT_TRUE(track >= -1 && track < 4) << track;
      const float level = generator.QueryLevel();
      EXPECT_GE(level, -1.0f);
      // A level of -1 means no playing device, so only readings from zero up count as meter reads.
      levels += level >= 0.0f ? 1 : 0;
      ++answers;
    }
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const int frames = device->MaxBlockSize();
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(static_cast<std::size_t>(frames));
    for (int round = 0; KeepsRacing(round, 2000, levels.load() > 0); ++round) {
      played.SetCurrentTrack(round % 4, round % 2 == 0);
      engine.PlayerSong().Track(round % 4)->PluginDevicePlayer()->Process(left.data(), right.data(), frames);
      // Rounds 50 to 59 of each hundred run detached: round 150 detaches, round 160 attaches
      // again.
      if (round % 100 == 50) {
        played.AttachDevice(nullptr);
      } else if (round % 100 == 60) {
        played.AttachDevice(device.Get());
      }
    }
  }
  // The mixing pass: the plug-in sends MIDI from another thread while the GUI still asks.
  std::thread mixing([&] {
    for (int round = 0; round < 2000; ++round) {
      // Each note-on is followed by a note-off with the same channel and note, so nothing may stay
      // held: round 17 uses channel 1, note 17.
      plugin->DeliverMidiOutput(0x90 + round % 16, round % 128, 100, round % 64);
      plugin->DeliverMidiOutput(0x80 + round % 16, round % 128, 0, round % 64);
    }
  });
  // The GUI thread is stopped only after this join, so its queries overlap the whole MIDI pass.
  mixing.join();
  done = true;
  gui.join();
  EXPECT_GT(answers.load(), 0);
  EXPECT_GT(levels.load(), 0) << "the GUI read the playing device's meter";
  for (int channel = 0; channel < 16; ++channel) {
    for (int note = 0; note < 128; ++note) {
      EXPECT_FALSE(played.HoldsMidiOutputNote(channel, note));
    }
  }
}
