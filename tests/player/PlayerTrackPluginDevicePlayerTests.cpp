// The track plug-in device player: the trigger track decides which track plays and processes a
// plug-in; notes go into the plug-in's queue tagged with their column, with velocity and
// channel rules; a released column takes its queued note-on back; the panic; processing adds
// the plug-in's output at the instrument's volume; note work and processing allocate nothing.

#include "dsp/audio/RampRateFactor.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/common/TickTimeCounter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Block size the device is set up for in Build. The tests process 64 frames or exactly this many;
// a larger block needs a larger value here.
constexpr int kPluginPlayerTestFrames = 256;

// Fixture that keeps a fake plug-in, its document and its device for the length of a test and
// judges the players mainly by what lands in the fake's MIDI queue. Document edits are made and
// pumped outside the audio role; note calls and processing run in it.
class PlayerTrackPluginDevicePlayerTest : public PlayerEngineTest {
protected:
  void TearDown() override {
    // Released in the reverse of the order Build creates them, since the device is built on the
    // document and the document refers to the plug-in, and all before the base class takes the
    // engine fixture down.
    mpDevice = nullptr;
    mpDocument = nullptr;
    mpPlugin = nullptr;
    SetRampRateFactor(1.0f);
    PlayerEngineTest::TearDown();
  }
  // Instrument 0 is played by a fake synth with one stereo output (a tone); instrument 1 has
  // no plug-in. Four sequencer tracks, then the master (index 4). Every track's player gets
  // an entry for instrument 0.
  TPlayerEngine& Build() {
    AppendInstrument(Song(), u"Synth");
    AppendInstrument(Song(), u"Other");
    for (int index = 0; index < 4; ++index) {
      InsertTrack(Song(), index, u"Track");
    }
    // Instruments and tracks go into the document and are pumped before the engine is made,
    // because the loop below and the tests index the engine's own tracks.
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    // The role ends when Build returns, so a test can still edit and pump the document before it
    // opens an audio scope of its own.
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetSampleRate(48000);
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpPlugin->mSynth = true;
    mpPlugin->mInputBuses = {};
    mpPlugin->mOutputBuses = {2};
    mpPlugin->mOutput = TFakeAudioPlugin::TOutput::kTone;
    mpDocument = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    mpDocument->SetOutputBusConnected(0, true);
    mpPlugin->Open();
    mpDevice = TPtr<TAudioPluginInstrumentDspDevice>(new TAudioPluginInstrumentDspDevice(mpDocument.Get()));
    mpDevice->ChangeMaxBlockSize(kPluginPlayerTestFrames);
    // All five players share the one device, so at any time the plug-in must be active on just one
    // of them.
    for (int index = 0; index < engine.PlayerSong().TrackCount(); ++index) {
      Player(engine, index).AddEntry(0, mpDevice.Get());
    }
    return engine;
  }
  static TPlayerTrackPluginDevicePlayer& Player(TPlayerEngine& engine, int track) {
    return *engine.PlayerSong().Track(track)->PluginDevicePlayer();
  }
  static TPlayerInstrumentPluginGenerator& Generator(TPlayerEngine& engine) {
    return engine.PlayerSong().Instrument(0)->PluginGenerator();
  }
  // Output routing `pair` of instrument 0's document (routings appended up to it), delivered.
  void SetRouting(int pair, bool enabled, TPlayerInstrumentPluginGenerator::TMixMode mode, bool autoAssign,
                  int track) {
    TDocumentList<TInstrumentPluginRouting>& routings = Song().Instruments().At(0)->PluginGenerator().OutputRoutings();
    // Fills the gap up to the pair: asking for pair 2 on an empty list appends three routings.
    // Routings already there are reused, and all four fields are set below, so nothing carries
    // over from an earlier call.
    while (routings.Count() <= pair) {
      routings.AppendNode(new TInstrumentPluginRouting());
    }
    TInstrumentPluginRouting& routing = *routings.At(pair);
    routing.mEnabled = enabled;
    // The cast goes by number, so the player's and the document's mix mode enums have to keep
    // matching values.
    routing.mMixMode.SetEnumValue(static_cast<TAudioTypes::TChannelMixMode>(mode));
    routing.mAutoAssign = autoAssign;
    routing.mAssignedTrack = track;
    // Brings the edit to the audio side, so callers have to be outside an audio scope here and
    // open one only afterwards.
    PumpUntilIdle();
  }
  // The plug-in's queue as "offset: status data1 data2" in hex.
  std::vector<std::string> Queued() const {
    std::vector<std::string> texts;
    // Only looks at the events and leaves them queued, so repeated calls see the same list until
    // ClearQueue or processing empties it.
    for (int index = 0; index < mpPlugin->QueuedMidiEventCount(); ++index) {
      const TMidiEvent event = mpPlugin->QueuedMidiEventAt(index);
      char text[40];
      std::snprintf(text, sizeof text, "%d: %02X %02X %02X", event.mFrameOffset, event.mStatus, event.mData1,
                    event.mData2);
      texts.push_back(text);
    }
    return texts;
  }
  void ClearQueue() const {
    TMidiEvent taken[64];
    while (mpPlugin->QueuedMidiEventCount() > 0) {
      const TMidiEvent first = mpPlugin->QueuedMidiEventAt(0);
      // Events are taken by tag, so each pass removes those that share the first event's source,
      // column and phrase column. The far negative offset keeps early events from being left out,
      // and a group of more than 64 takes further passes.
      mpPlugin->TakeQueuedMidiEvents(first.mTagSource, first.mTagColumn, first.mTagPhraseColumn, -1000000, taken, 64);
    }
  }
  // Which of the song's tracks have the instrument playing on them.
  static std::vector<int> PlayingTracks(TPlayerEngine& engine) {
    std::vector<int> tracks;
    for (int index = 0; index < engine.PlayerSong().TrackCount(); ++index) {
      if (Player(engine, index).IsActive()) {
        tracks.push_back(index);
      }
    }
    return tracks;
  }

  TPtr<TFakeAudioPlugin> mpPlugin;
  TPtr<TAudioPluginDevice> mpDocument;
  TPtr<TAudioPluginInstrumentDspDevice> mpDevice;
};

}  // namespace

TEST_F(PlayerTrackPluginDevicePlayerTest, EntriesAreSortedAndFoundOnlyForPluginInstruments) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  // Added out of order on purpose. With the entry for 0 from Build the player holds 0, 3 and 7,
  // and instrument 1 stays without one.
  player.AddAliasEntry(7);
  player.AddAliasEntry(3);
  ASSERT_EQ(player.EntryCount(), 3);
  ASSERT_NE(player.FindEntry(0), nullptr);
  ASSERT_NE(player.FindEntry(3), nullptr);
  EXPECT_EQ(player.FindEntry(3)->mpDevice.Get(), nullptr);
  EXPECT_EQ(player.FindEntry(1), nullptr);
  // The swap exchanges the numbers of the two entries, so the device is now found under 7 and 0
  // becomes the entry without a device.
  player.OnInstrumentsSwapped(0, 7);
  EXPECT_EQ(player.FindEntry(7)->mpDevice.Get(), mpDevice.Get());
  EXPECT_EQ(player.FindEntry(0)->mpDevice.Get(), nullptr);
  player.RemoveEntry(7);
  EXPECT_EQ(player.FindEntry(7), nullptr);
  EXPECT_EQ(player.EntryCount(), 2);
  // A device-less entry for a note is ignored.
  player.NoteOn(3, 0, -1, -1, 48, 100, 0, false);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(PlayerTrackPluginDevicePlayerTest, TheTriggerTrackDecidesWhereThePluginPlays) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Without a trigger track the plug-in plays on the master track.
  EXPECT_EQ(PlayingTracks(engine), std::vector<int>{4});
  // A note-on makes its own track the trigger track, which takes the plug-in away from the master;
  // the next one, on track 1, takes it from track 3 in the same way.
  Player(engine, 3).NoteOn(0, 0, -1, -1, 48, 100, 0, false);
  EXPECT_EQ(Generator(engine).CurrentTrack(), 3);
  EXPECT_EQ(PlayingTracks(engine), std::vector<int>{3});
  Player(engine, 1).NoteOn(0, 0, -1, -1, 50, 100, 0, false);
  EXPECT_EQ(PlayingTracks(engine), std::vector<int>{1});
  // Track 3 no longer processes it: nothing is added there.
  std::vector<float> left(64, 0.0f);
  std::vector<float> right(64, 0.0f);
  // The result tells whether the player added output to the buffers, so a track that lost the
  // plug-in has to return false.
  EXPECT_FALSE(Player(engine, 3).Process(left.data(), right.data(), 64));
  EXPECT_TRUE(Player(engine, 1).Process(left.data(), right.data(), 64));
  // Aftertouch does not take the plug-in over.
  Player(engine, 2).Aftertouch(0, 0, -1, -1, 48, 20, 0, false);
  EXPECT_EQ(Generator(engine).CurrentTrack(), 1);
}

TEST_F(PlayerTrackPluginDevicePlayerTest, NoteOnsClampVelocityAndKeyAndUseTheGeneratorChannel) {
  TPlayerEngine& engine = Build();
  // The generator's channel and transpose reach the audio side as the document changes them.
  Song().Instruments().At(0)->PluginGenerator().mChannel = 2;
  Song().Instruments().At(0)->PluginGenerator().mTranspose = 12;
  PumpUntilIdle();
  EXPECT_EQ(Generator(engine).mChannel.Value(), 2);
  EXPECT_EQ(Generator(engine).mTranspose.Value(), 12);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The instrument's volume is halved to show that it leaves velocities alone: 64 below is still
  // sent as 40 hex.
  engine.PlayerSong().Instrument(0)->Document().GlobalProperties().mVolume = 0.5f;
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  // Key 115 plus transpose 12 is 127, which is held at 119 (77 hex), and velocity 200 is held at
  // 127 (7F). Channel -1 falls back to the generator's channel 2, giving status 92.
  player.NoteOn(0, 0, -1, -1, 115, 200, 0, false);
  // An explicit channel wins over the generator's, so the status is 95. Key 40 becomes 52 (34
  // hex), and velocity -3 becomes 0 but still goes out as a note-on.
  player.NoteOn(0, 1, -1, 5, 40, -3, 0, false);
  // A direct note has no column or channel of its own, yet gets the same transpose (10 becomes 22,
  // 16 hex) and the generator's channel.
  player.NoteOnDirect(0, -1, 10, 64, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"0: 92 77 7F", "0: 95 34 00", "0: 92 16 40"}));
}

TEST_F(PlayerTrackPluginDevicePlayerTest, ABusySlotEndsItsNoteOnTheOldChannelFirst) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  player.NoteOn(0, 4, 2, 3, 60, 100, 0, false);
  // Same column 4 and phrase column 2, so it meets the slot that still holds key 60. The slot has
  // to remember the channel with the key: the note-off goes to channel 3 although the new note
  // uses 7.
  player.NoteOn(0, 4, 2, 7, 62, 90, 0, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"0: 93 3C 64", "0: 83 3C 00", "0: 97 3E 5A"}));
  ClearQueue();
  player.NoteOff(4, 2, 0, false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"0: 87 3E 00"});
  // The slot is free: a second note-off sends nothing.
  ClearQueue();
  player.NoteOff(4, 2, 0, false);
  EXPECT_TRUE(Queued().empty());
}

TEST_F(PlayerTrackPluginDevicePlayerTest, ReleasingAColumnTakesBackItsDelayedNoteOn) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  // With a line length of zero the delayed offset would be 0 as well, and the checks below could
  // not tell delayed events from immediate ones.
  ASSERT_GT(engine.TickTimeCounter().mSamplesPerLine, 0.0);
  // Half a line later; another column's note stays.
  player.NoteOn(0, 0, -1, 0, 60, 100, 128, false);
  player.NoteOn(0, 1, -1, 0, 64, 100, 128, false);
  const std::vector<std::string> queued = Queued();
  ASSERT_EQ(queued.size(), 2u);
  const int delayed = static_cast<int>(engine.TickTimeCounter().mSamplesPerLine * 0.5);
  EXPECT_EQ(queued[0], std::to_string(delayed) + ": 90 3C 64");
  // The pending note-on for key 60 leaves the queue and a note-off at offset 0 takes its place.
  // Without the removal the note would start after the column was released and nothing would end
  // it.
  player.StopColumn(0, -1, 0, false);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"0: 80 3C 00", std::to_string(delayed) + ": 90 40 64"}));
  // A column without a note of its own still takes back what it queued.
  ClearQueue();
  player.NoteOn(0, 2, -1, 0, 67, 100, 200, false);
  // Frees the slot, but both the note-on at 200 and this note-off at 220 are still waiting in the
  // queue. The release therefore has to go by the column's tag and not by the slot, and leaves a
  // single note-off for key 67 (43 hex).
  player.NoteOff(2, -1, 220, false);
  player.StopColumn(2, -1, 0, false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"0: 80 43 00"});
}

TEST_F(PlayerTrackPluginDevicePlayerTest, PanicSendsControllersOnlyWhereThePluginPlays) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  Player(engine, 2).NoteOn(0, 0, -1, 0, 60, 100, 0, false);
  ClearQueue();
  // Track 0 has an entry for the instrument too, but the plug-in plays on track 2, so nothing may
  // be sent from here.
  Player(engine, 0).Panic();
  EXPECT_TRUE(Queued().empty());
  Player(engine, 2).Panic();
  const std::vector<std::string> queued = Queued();
  // One note-off for the sounding slot, then two controllers on each of the 16 MIDI channels: 120
  // (78 hex, all sound off) and 123 (7B hex, all notes off).
  ASSERT_EQ(queued.size(), 1u + 32u);
  EXPECT_EQ(queued[0], "0: 80 3C 00");
  EXPECT_EQ(queued[1], "0: B0 78 00");
  EXPECT_EQ(queued[2], "0: B0 7B 00");
  EXPECT_EQ(queued[32], "0: BF 7B 00");
}

TEST_F(PlayerTrackPluginDevicePlayerTest, ProcessingAddsTheOutputAtTheInstrumentVolume) {
  TPlayerEngine& engine = Build();
  Song().Instruments().At(0)->PluginGenerator().mVolume = 0.5f;
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Set on the audio side's document, on top of the generator's volume: 0.5 times 0.5 gives the
  // factor 0.25 in the checks below.
  engine.PlayerSong().Instrument(0)->Document().GlobalProperties().mVolume = 0.5f;
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 4);
  player.NoteOn(0, 0, -1, 0, 60, 100, 0, false);
  // Starting from 1 and not 0 shows that the output is added to what the buffers hold and does not
  // replace it.
  std::vector<float> left(64, 1.0f);
  std::vector<float> right(64, 1.0f);
  ASSERT_TRUE(player.Process(left.data(), right.data(), 64));
  // The fake's tone is mTone on the left, twice that on the right, at the plug-in's scale.
  EXPECT_FLOAT_EQ(left[10], 1.0f + 0.25f * mpPlugin->mTone * TAudioPluginDspDevice::kFromPluginScale);
  EXPECT_FLOAT_EQ(right[10], 1.0f + 0.25f * 2.0f * mpPlugin->mTone * TAudioPluginDspDevice::kFromPluginScale);
  // The note reached the plug-in.
  EXPECT_EQ(mpPlugin->QueuedMidiEventCount(), 0);
}

TEST_F(PlayerTrackPluginDevicePlayerTest, NoteWorkAndProcessingAllocateNothing) {
  TPlayerEngine& engine = Build();
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 4);
  std::vector<float> left(kPluginPlayerTestFrames, 0.0f);
  std::vector<float> right(kPluginPlayerTestFrames, 0.0f);
  // Covers note-ons in free and in busy slots, releases, the panic and two full blocks in one run.
  // The buffers are created outside the lambda so that their own memory is not counted.
  EXPECT_EQ(AudioRoleAllocations([&] {
              for (int key = 0; key < 12; ++key) {
                player.NoteOn(0, key, -1, -1, 48 + key, 100, 0, true);
                // Lies in phrase column 3 and so uses another slot than the note above, with a
                // delay of 32, an eighth of a line, so that queued and immediate events mix.
                player.NoteOn(0, key, 3, -1, 48 + key, 100, 32, true);
                player.NoteOnDirect(0, -1, key, 90, true);
              }
              player.Aftertouch(0, 3, -1, -1, 51, 70, 0, true);
              player.NoteOff(2, -1, 0, true);
              player.StopColumn(4, 3, 0, true);
              player.Process(left.data(), right.data(), kPluginPlayerTestFrames);
              player.AllNotesOff(0, true);
              player.Panic();
              player.Process(left.data(), right.data(), kPluginPlayerTestFrames);
            }),
            0);
}

TEST_F(PlayerTrackPluginDevicePlayerTest, OutputRoutingsPickChannelsAndTargetTracks) {
  TPlayerEngine& engine = Build();
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Makes track 0 the trigger track for all the cases; they change only the routing, so the
    // plug-in keeps playing here.
    player.NoteOn(0, 0, -1, 0, 60, 100, 0, false);
  }
  const float tone = mpPlugin->mTone * TAudioPluginDspDevice::kFromPluginScale;
  struct TCase {
    TPlayerInstrumentPluginGenerator::TMixMode mMode;
    bool mAutoAssign;
    int mAssignedTrack;
    bool mAdded;
    float mLeft;
    float mRight;
  };
  using TMode = TPlayerInstrumentPluginGenerator::TMixMode;
  const TCase cases[] = {
      {TMode::kLeft, true, -1, true, tone, 0.0f},
      {TMode::kRight, true, -1, true, 0.0f, 2.0f * tone},
      {TMode::kLeftAndRight, false, 0, true, tone, 2.0f * tone},
      // Another track's input (track 9 of 4 is the master): nothing here.
      {TMode::kLeftAndRight, false, 9, false, 0.0f, 0.0f},
      {TMode::kLeftAndRight, false, 2, false, 0.0f, 0.0f},
  };
  for (const TCase& test : cases) {
    // Reuses routing 0 for each case. An auto-assigned pair goes to the track the plug-in plays on
    // and its assigned track of -1 does not count; otherwise the assigned track decides.
    SetRouting(0, true, test.mMode, test.mAutoAssign, test.mAssignedTrack);
    const TScopedThreadRole audio(kThreadRoleAudio);
    std::vector<float> left(64, 0.0f);
    std::vector<float> right(64, 0.0f);
    // The plug-in is still active on track 0 when its output goes elsewhere, yet the result must
    // be false, as nothing was added to these buffers.
    EXPECT_EQ(player.Process(left.data(), right.data(), 64), test.mAdded);
    EXPECT_FLOAT_EQ(left[10], test.mLeft);
    EXPECT_FLOAT_EQ(right[10], test.mRight);
  }
}

TEST_F(PlayerTrackPluginDevicePlayerTest, OutputTracksNameTheRoutedTracksOfPluginsPlayingHere) {
  TPlayerEngine& engine = Build();
  TPlayerTrackPluginDevicePlayer& player = Player(engine, 0);
  std::vector<int> tracks;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    player.NoteOn(0, 0, -1, 0, 60, 100, 0, false);
    player.CollectOutputTracks(0, tracks);
  }
  // Without routings the output stays on the playing track, so the list holds just that track and
  // OutputTracks reports false.
  EXPECT_EQ(tracks, std::vector<int>{0});
  EXPECT_FALSE(player.OutputTracks());
  SetRouting(0, true, TPlayerInstrumentPluginGenerator::TMixMode::kLeftAndRight, true, -1);
  // Track 9 is past the four sequencer tracks and so means the master, index 4.
  SetRouting(1, true, TPlayerInstrumentPluginGenerator::TMixMode::kLeft, false, 9);
  // Names track 0 a second time, which must not list it twice. The next routing is disabled, so
  // its track 2 must not show up.
  SetRouting(2, true, TPlayerInstrumentPluginGenerator::TMixMode::kLeft, false, 0);
  SetRouting(3, false, TPlayerInstrumentPluginGenerator::TMixMode::kLeft, false, 2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  tracks.clear();
  player.CollectOutputTracks(0, tracks);
  EXPECT_EQ(tracks, (std::vector<int>{0, 4}));
  EXPECT_TRUE(player.OutputTracks());
  // A track the plug-in does not play on names nothing.
  tracks.clear();
  // Track 1 has an entry for the instrument but is not its trigger track, so the routings set
  // above do not count here and only the track itself is listed.
  Player(engine, 1).CollectOutputTracks(1, tracks);
  EXPECT_EQ(tracks, std::vector<int>{1});
  EXPECT_FALSE(Player(engine, 1).OutputTracks());
}
