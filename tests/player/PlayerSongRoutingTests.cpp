// The playing song's note and MIDI routing: velocity, panning and channel conversion, muted
// tracks, phrases bypassing the other paths, key releases, the instruments' own controller
// handling and program changes, the plug-in re-plan check, and routing without allocation.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineAutoseek.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentPluginRouting.h"
#include "model/instrument/KorvaneInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Calls the playing song's routing methods straight from the audio role and reads what comes out
// in three places: the MIDI output's log, the plug-in's queue and the voice sets of the note
// columns. The tests start from the four instruments of Build(), so an instrument number in a call
// picks the path under test. Both logs keep growing until ClearOutputs() empties them, which is
// why it stands between steps. Edits to the document are made before the audio role is taken and
// pumped through, so that the player has them when the routing calls run.
TEST_F(PlayerSongRoutingTest, VelocityPanningAndSampleSelectorsConvertForEveryPath) {
  // Out-of-range values are clamped, not wrapped: 1.5 gives 127 and -0.5 gives 0. Panning has a
  // range of its own that ends at 128, one above the highest velocity, so the two conversions
  // can't be swapped.
  EXPECT_EQ(TPlayerSong::MidiVelocity(0.5f), 64);
  EXPECT_EQ(TPlayerSong::MidiVelocity(1.0f), 127);
  EXPECT_EQ(TPlayerSong::MidiVelocity(1.5f), 127);
  EXPECT_EQ(TPlayerSong::MidiVelocity(-0.5f), 0);
  EXPECT_EQ(TPlayerSong::MidiPanning(1.0f), 128);
  EXPECT_EQ(TPlayerSong::MidiPanning(2.0f), 128);
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The arguments start with track, column, note and instrument. Selector -1 keeps the
  // instrument's own channel 3, hence status 93; note 60 is 3C and velocity 0.5 becomes 64, which
  // is 40 in hex.
  song.TriggerNoteOn(0, 0, 60, 0, -1, 0.5f, 1.0f, -1, false, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"93 3C 40"});
  // The voice plays at the velocity and panning of the note.
  const TPlayerNoteColumn& first = VoiceSet(engine, 0, 0);
  EXPECT_TRUE(first.IsActive());
  EXPECT_EQ(first.Voice(first.CurrentVoice()).State(), TPlayerSampleChannel::kPlaying);
  EXPECT_FLOAT_EQ(first.Voice(first.CurrentVoice()).TriggerVolume(), 0.5f);
  EXPECT_FLOAT_EQ(first.Voice(first.CurrentVoice()).PanningTarget(), 1.0f);
  // The selector picks the MIDI channel (c - 1 within 0 … 15; -1 the instrument's own 3) and
  // the sample played directly (the instrument has sample 0 only; -1 plays the keyzones).
  struct TSelectorCase {
    int mSelector;
    const char* mSent;
    bool mSounds;
  };
  // Selector 20 gives 19, which is clamped to channel 15 (9F), and sample 20 doesn't exist, so the
  // message goes out while no voice sounds. Selector 0 gives -1, clamped to channel 0 (90), and
  // names sample 0. It is therefore not the same as -1, which falls back to channel 3 (93).
  const TSelectorCase cases[] = {{1, "90 3E 7F", false}, {16, "9F 3E 7F", false}, {20, "9F 3E 7F", false},
                                 {0, "90 3E 7F", true}, {-1, "93 3E 7F", true}};
  // A new column for each case keeps the sounding check honest: a voice left over from an earlier
  // selector can't satisfy it.
  int column = 1;
  for (const TSelectorCase& selector : cases) {
    ClearOutputs();
    song.TriggerNoteOn(0, column, 62, 0, selector.mSelector, 1.0f, 0.5f, -1, false, false);
    EXPECT_EQ(Sent(), std::vector<std::string>{selector.mSent}) << selector.mSelector;
    EXPECT_EQ(VoiceSet(engine, 0, column).IsSampleSounding(0, 0), selector.mSounds) << selector.mSelector;
    ++column;
  }
  // The plug-in path takes the same channel and velocity.
  ClearOutputs();
  // Both data bytes read 40 for different reasons: the first is note 64, the second is velocity
  // 0.5 converted to 64. Selector 16 gives channel 15, hence 9F.
  song.TriggerNoteOn(0, 6, 64, 1, 16, 0.5f, 0.5f, -1, false, false);
  EXPECT_EQ(Queued(), std::vector<std::string>{"9F 40 40"});
  // An instrument without sample data starts no voices.
  song.TriggerNoteOn(0, 7, 64, 3, -1, 1.0f, 0.5f, -1, false, false);
  EXPECT_FALSE(VoiceSet(engine, 0, 7).IsActive());
}

// Muting is applied where the MIDI message would be sent, not where the note enters the song. On
// the muted track the voice set still starts and the plug-in still gets its note-on, while the
// MIDI log stays empty.
TEST_F(PlayerSongRoutingTest, AMutedTrackSkipsOnlyTheMidiGenerator) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  Song().Tracks().At(1)->SetState(TSequencerTrackTypes::kTrackStateMute);
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_TRUE(song.IsTrackSilenced(1));
  EXPECT_FALSE(song.IsTrackSilenced(0));
  song.TriggerNoteOn(1, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerNoteOn(1, 1, 60, 1, -1, 1.0f, 0.5f, -1, false, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_TRUE(VoiceSet(engine, 1, 0).IsActive());
  EXPECT_EQ(Queued(), std::vector<std::string>{"90 3C 7F"});
  // These calls take the instrument first and the track second, the reverse of TriggerNoteOn,
  // which starts with the track. This one addresses the muted track 1 and is dropped; the same
  // controller on track 0 below is sent.
  song.MidiController(0, 1, 0, -1, 7, 100, -1, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  song.MidiController(0, 0, 0, -1, 7, 100, -1, false);
  // The bend is passed with its high seven bits first (64, 1) but goes out low byte first, as MIDI
  // wants it: E3 01 40. Program change and channel pressure carry one data byte, so their third
  // byte reads 00.
  song.MidiPitchBend(0, 0, 0, -1, 64, 1, -1, false);
  song.MidiProgramChange(0, 0, 0, -1, 5, -1, false);
  song.MidiChannelPressure(0, 0, 0, -1, 9, -1, false);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"B3 07 64", "E3 01 40", "C3 05 00", "D3 09 00"}));
}

TEST_F(PlayerSongRoutingTest, APhraseNoteBypassesTheListenersAndTheMidiAndPluginPaths) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  std::vector<std::string> heard;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TFilterDevice* mixer = nullptr;
  const TPtr<TPlayerDspDeviceChain> chain = InstallTrackChain(song, &mixer);
  ASSERT_NE(mixer, nullptr);
  // The listener sits at the end of track 0's chain and logs source, note and velocity. The source
  // is the instrument's index, as the entry "2:50:64" at the end of the test shows.
  chain->InsertDevice(new TNoteListeningTestDevice(mixer, &heard), chain->DeviceCount());
  song.TriggerNoteOn(0, 4, 50, 0, -1, 0.5f, 0.5f, -1, false, false);
  EXPECT_EQ(heard, std::vector<std::string>{"0:50:64"});
  heard.clear();
  TPlayerTrackNoteColumnPlayer& player = *song.Track(0)->ColumnPlayer(5);
  // With -1 as the phrase trigger the instrument's selected phrase runs, here phrase 0. The column
  // then plays through its phrase, so its main voice set stays inactive and the chain's listener
  // hears nothing.
  song.TriggerNoteOn(0, 5, 50, 2, -1, 0.5f, 0.5f, -1, false, false);
  EXPECT_EQ(heard, std::vector<std::string>{});
  EXPECT_TRUE(player.PlaysPhrase());
  EXPECT_EQ(player.PhraseIndex(), 0);
  EXPECT_FALSE(player.MainVoiceSet().IsActive());
  // A directly played note on a column that runs a phrase ends the phrase.
  song.TriggerNoteOn(0, 5, 52, 0, -1, 0.5f, 0.5f, -1, false, false);
  EXPECT_FALSE(player.PlaysPhrase());
  EXPECT_TRUE(player.MainVoiceSet().IsActive());
  // Phrase trigger 0 plays no phrase: the samples sound and the listeners hear it.
  song.TriggerNoteOn(0, 6, 50, 2, -1, 0.5f, 0.5f, 0, false, false);
  EXPECT_TRUE(VoiceSet(engine, 0, 6).IsActive());
  // The log was not cleared after the phrase note, so it also proves that the phrase added
  // nothing: its two entries are the direct note that ended the phrase and the note with phrase
  // trigger 0.
  EXPECT_EQ(heard, (std::vector<std::string>{"0:52:64", "2:50:64"}));
}

TEST_F(PlayerSongRoutingTest, NoteOffsReachTheChainsDevicesWithTheirReleaseVelocity) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  std::vector<std::string> heard;
  std::vector<std::string> released;
  const TScopedThreadRole audio(kThreadRoleAudio);
  TFilterDevice* mixer = nullptr;
  const TPtr<TPlayerDspDeviceChain> chain = InstallTrackChain(song, &mixer);
  ASSERT_NE(mixer, nullptr);
  chain->InsertDevice(new TNoteListeningTestDevice(mixer, &heard, &released), chain->DeviceCount());
  // A live note-off has no release velocity of its own: the full one.
  song.TriggerNoteOn(0, 4, 50, 0, -1, 0.5f, 0.5f, -1, false, false);
  song.TriggerNoteOff(0, 4, false, false);
  EXPECT_EQ(released, std::vector<std::string>{"0:127:0"});
  // A pattern's note-off brings the velocity and the delay of its line.
  released.clear();
  song.TriggerNoteOn(0, 4, 52, 0, -1, 0.5f, 0.5f, -1, false, false);
  // The voice set takes the line delay first and the release velocity second, while the log writes
  // them the other way round, so (64, 30) reads "0:30:64". Calling the voice set directly still
  // reaches the chain's devices.
  VoiceSet(engine, 0, 4).TriggerNoteOff(64, 30);
  EXPECT_EQ(released, std::vector<std::string>{"0:30:64"});
}

TEST_F(PlayerSongRoutingTest, NoteOffsAndStopsReachEveryPathUnlessTheColumnPlayerIsBusy) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  const TScopedThreadRole audio(kThreadRoleAudio);
  song.TriggerNoteOn(0, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerNoteOn(0, 0, 60, 1, -1, 1.0f, 0.5f, -1, false, false);
  ClearOutputs();
  // A note-off names no instrument. It ends what the column has started on either path, here the
  // MIDI note of instrument 0 and the plug-in note of instrument 1, although both came from the
  // same column.
  song.TriggerNoteOff(0, 0, false, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"83 3C 00"});
  EXPECT_EQ(Queued(), std::vector<std::string>{"80 3C 00"});
  EXPECT_FALSE(VoiceSet(engine, 0, 0).IsNoteHeld());
  EXPECT_NE(VoiceSet(engine, 0, 0).Voice(VoiceSet(engine, 0, 0).CurrentVoice()).State(),
            TPlayerSampleChannel::kPlaying);
  // A busy column player (a phrase) ends its note itself: the MIDI note the column started
  // before the phrase is not ended.
  TPlayerTrackNoteColumnPlayer& player = *song.Track(0)->ColumnPlayer(1);
  song.TriggerNoteOn(0, 1, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerNoteOn(0, 1, 60, 2, -1, 1.0f, 0.5f, -1, false, false);
  // This guards the steps below: were the phrase not running, the first note-off would go straight
  // to the MIDI path and the empty log would prove nothing.
  ASSERT_TRUE(player.IsPhraseActive());
  EXPECT_FALSE(player.MainVoiceSet().IsNoteHeld());
  ClearOutputs();
  song.TriggerNoteOff(0, 1, false, false);
  EXPECT_FALSE(player.IsPhraseActive());
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  // The first note-off was used up by the phrase and left the column idle. The same call now gets
  // through to the MIDI path and ends note 60, which had been held there since before the phrase
  // began.
  song.TriggerNoteOff(0, 1, false, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"83 3C 00"});
  song.TriggerNoteOn(0, 1, 60, 2, -1, 1.0f, 0.5f, -1, false, false);
  song.StopColumn(0, 1);
  EXPECT_FALSE(player.IsPhraseActive());
  // A track stop ends every path and stops every voice set.
  song.TriggerNoteOn(0, 2, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerNoteOn(0, 3, 61, 2, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerKeyNoteOn(0, 62, 0, -1, 1.0f, 0.5f, false, false);
  ClearOutputs();
  // The two note-offs are column 2's note 60 (3C) and the live key 62 (3E), so a track stop covers
  // key slots as well as columns. Column 3 adds no message because its note ran a phrase and never
  // reached the MIDI output.
  song.StopTrack(0, -1, true);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"83 3C 00", "83 3E 00"}));
  EXPECT_FALSE(VoiceSet(engine, 0, 2).IsNoteHeld());
  EXPECT_FALSE(song.Track(0)->ColumnPlayer(3)->IsPhraseActive());
  // Raw samples: a preview plays one sample, a cut and a kill end it.
  song.TriggerRawSample(0, 0, 1, 48, 7, 1.0f, 0.5f, 0, false, false, false);
  TPlayerNoteColumn& raw = VoiceSet(engine, 1, 7);
  EXPECT_TRUE(raw.IsSampleSounding(0, 0));
  song.CutRawSample(1, 7);
  EXPECT_FALSE(raw.IsSampleSounding(0, 0));
  // A cut lets the voice fade: the sample no longer counts as sounding, yet the voice set stays
  // active until the fade is over. A kill, tested next, stops the voice at once.
  EXPECT_EQ(raw.Voice(raw.CurrentVoice()).State(), TPlayerSampleChannel::kFading);
  EXPECT_TRUE(raw.IsActive());
  song.TriggerRawSample(0, 0, 1, 48, 7, 1.0f, 0.5f, 0, false, false, false);
  // The index is kept before the kill, so that the state checked afterwards is that of the voice
  // that was playing, whichever voice is current by then.
  const int killed = raw.CurrentVoice();
  song.KillRawSample(1, 7);
  EXPECT_FALSE(raw.IsSampleSounding(0, 0));
  EXPECT_EQ(raw.Voice(killed).State(), TPlayerSampleChannel::kStopped);
}

TEST_F(PlayerSongRoutingTest, KeyReleasesSendTheSlotsNoteOffAndFreeTheSlotAlsoOnASilencedTrack) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Selector 5 names MIDI channel 4 and sample 5, which the instrument lacks: no voice starts.
    song.TriggerKeyNoteOn(0, 60, 0, 5, 1.0f, 0.5f, false, false);
    song.TriggerKeyNoteOn(0, 61, 1, -1, 1.0f, 0.5f, false, false);
    EXPECT_FALSE(song.Track(0)->DirectSamplePlayer()->IsPlayingInstrument(0));
  }
  EXPECT_EQ(Sent(), std::vector<std::string>{"94 3C 7F"});
  EXPECT_EQ(Queued(), std::vector<std::string>{"90 3D 7F"});
  // The track is muted while both keys are held. Their note-offs must still go out, unlike new
  // notes on a muted track, or the receivers would keep the notes hanging.
  Song().Tracks().At(0)->SetState(TSequencerTrackTypes::kTrackStateMute);
  PumpUntilIdle();
  ClearOutputs();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The note-off goes to the channel stored in the key's slot, not to the instrument's own: the
  // key was started with selector 5, so the status is 84 and not 83.
  song.ReleaseMidiKey(0, 0, 60, false);
  song.ReleasePluginKey(1, 0, 61, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{"84 3C 00"});
  EXPECT_EQ(Queued(), std::vector<std::string>{"80 3D 00"});
  // A freed slot has every field back at its free value, not just the note. A channel or stamp
  // left behind could be taken for a note that is still held.
  const TPlayerTrackMidiDevicePlayer::TSlot& midi =
      song.Track(0)->MidiDevicePlayer()->FindEntry(0)->mSlots[TPlayerTrackMidiDevicePlayer::KeySlotIndex(60)];
  EXPECT_EQ(midi.mChannel, -1);
  EXPECT_EQ(midi.mKey, -1);
  EXPECT_EQ(midi.mNote, -1);
  EXPECT_EQ(midi.mVelocity, -1);
  EXPECT_EQ(midi.mTimingKind, TPlayerTrackMidiDevicePlayer::kTimingFree);
  EXPECT_EQ(midi.mTimingDelay, -1.0f);
  EXPECT_EQ(midi.mStamp, -1);
  // The held notes are also kept as bits in the document's instrument. Key 60 is bit 60 of the
  // first 64-bit word, and the release has to clear it along with the slot.
  EXPECT_FALSE(song.Instrument(0)->Document().mPlayedNotes.mHeld[0].load() & (uint64_t{1} << 60));
  EXPECT_TRUE(song.Track(0)->PluginDevicePlayer()->FindEntry(1)->mSlots[TPlayerTrackPluginDevicePlayer::KeySlotIndex(61)].IsFree());
  // A second release finds nothing to end.
  ClearOutputs();
  song.ReleaseMidiKey(0, 0, 60, false);
  song.ReleasePluginKey(1, 0, 61, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_EQ(Queued(), std::vector<std::string>{});
}

TEST_F(PlayerSongRoutingTest, TheInstrumentsOwnHandlingTakesOnlyChannelMinusOne) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  // Instrument 3 has no MIDI output, so it handles these messages itself. Macro -1 holds the pitch
  // bend and macro -3 the channel pressure.
  TPlayerInstrumentGlobalProperties& properties = song.Instrument(3)->GlobalProperties();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The bend is 64 * 128 + 0 = 8192 out of 16383. The next call carries channel 0 and a bend of 0;
  // as only channel -1 is taken, the value must stay where it was.
  song.InstrumentPitchBend(3, 0, -1, 64, 0, 0);
  EXPECT_NEAR(properties.MacroAt(-1)->NormalizedValue(), 8192.0f / 16383.0f, 1e-6f);
  song.InstrumentPitchBend(3, 0, 0, 0, 0, 0);
  EXPECT_NEAR(properties.MacroAt(-1)->NormalizedValue(), 8192.0f / 16383.0f, 1e-6f);
  song.InstrumentChannelPressure(3, 0, -1, 127, 12);
  EXPECT_FLOAT_EQ(properties.MacroAt(-3)->NormalizedValue(), 1.0f);
  // The delay holds only while the value applies its mappings.
  EXPECT_EQ(properties.MacroAt(-3)->LineDelay(), 0);
  // Controller 9 sets the quantize value as it is, 126 switches to monophonic and 5 sets the
  // glide. The glide is stretched from seven bits to eight, so 127 becomes the full 255 and not
  // 254.
  song.InstrumentController(3, 0, -1, 9, 2, 0, false);
  song.InstrumentController(3, 0, -1, 126, 0, 0, false);
  song.InstrumentController(3, 0, -1, 5, 127, 0, false);
  EXPECT_EQ(properties.mQuantize, 2);
  EXPECT_TRUE(properties.mMonophonic);
  EXPECT_EQ(properties.mMonophonicGlide, 255);
  // An instrument with an active MIDI output leaves the controllers to the output.
  song.InstrumentController(0, 0, -1, 9, 2, 0, false);
  EXPECT_EQ(song.Instrument(0)->GlobalProperties().mQuantize, 0);
  // Controller 123 stops the track's notes.
  song.TriggerNoteOn(0, 0, 60, 3, 0, 1.0f, 0.5f, -1, false, false);
  song.TriggerNoteOn(0, 1, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  ASSERT_TRUE(VoiceSet(engine, 0, 1).IsNoteHeld());
  // The controller is addressed to instrument 3, yet it ends the note that instrument 0 holds in
  // column 1: the stop works on the whole track and not on one instrument's notes.
  song.InstrumentController(3, 0, -1, 123, 0, 0, true);
  EXPECT_FALSE(VoiceSet(engine, 0, 1).IsNoteHeld());
  // The instrument count itself is outside the list.
  const int count = song.InstrumentCount();
  // Valid indices end at count - 1, so these calls probe the first one past the end, where a check
  // with <= instead of < would read beyond the list. They must return without starting anything.
  song.InstrumentPitchBend(count, 0, -1, 0, 0, 0);
  song.TriggerNoteOn(0, 2, 60, count, -1, 1.0f, 0.5f, -1, false, false);
  song.TriggerKeyNoteOn(0, 60, count, -1, 1.0f, 0.5f, false, false);
  song.MidiNoteOn(count, 0, 2, -1, -1, 60, 100, -1, false);
  EXPECT_FALSE(VoiceSet(engine, 0, 2).IsActive());
}

TEST_F(PlayerSongRoutingTest, AProgramChangeRunsAtTheDelaysSampleOffset) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  // Instrument 2 has one phrase: program 0 switches its phrases off.
  TEngineTestChannels inputs(1, 3000);
  TEngineTestChannels outputs(1, 3000);
  SetPairs(engine, 1, 1);
  SetBlockSize(engine, 3000);
  // With 6000 samples to a line, a delay of 128 out of 256 falls on sample 3000. The first block
  // covers samples 0 to 2998 and must leave the mode alone; the second covers 2999 and 3000 and
  // must switch it.
  engine.TickTimeCounter().mSamplesPerLine = 6000.0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.InstrumentProgramChange(2, 0, -1, 0, 128);
  }
  const TPlayerInstrumentPhraseGenerator& generator = song.Instrument(2)->PhraseGenerator();
  ProcessBlock(engine, inputs, outputs, 2999, nullptr);
  EXPECT_NE(generator.PlaybackMode(), 0);
  ProcessBlock(engine, inputs, outputs, 2, nullptr);
  EXPECT_EQ(generator.PlaybackMode(), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.InstrumentProgramChange(2, 0, -1, 127, 0);
    // This program 0 comes on channel 1 and is ignored. Were it taken, it would switch the phrases
    // off again right after program 127, and the mode below would be 0 instead of 2.
    song.InstrumentProgramChange(2, 0, 1, 0, 0);
  }
  ProcessBlock(engine, inputs, outputs, 1, nullptr);
  EXPECT_EQ(generator.PlaybackMode(), 2);
}

TEST_F(PlayerSongRoutingTest, ThePluginReplanCheckFlagsOnlyChangedRoutings) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  TPlayerInstrumentPluginGenerator& generator = song.Instrument(1)->PluginGenerator();
  auto* routing = new TInstrumentPluginRouting();
  routing->mAutoAssign = false;
  routing->mAssignedTrack = 0;
  Song().Instruments().At(1)->PluginGenerator().OutputRoutings().AppendNode(routing);
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Building the engine and adding the routing may have set the flag already. It is cleared here
  // and again after the first move, so that each check sees only the calls in between.
  engine.Mixer().mNeedsReplan = false;
  // The plug-in moves from the master to track 1, whose output now also fills track 0.
  song.PluginNoteOn(1, 1, 0, -1, -1, 60, 100, -1, false);
  EXPECT_EQ(generator.CurrentTrack(), 1);
  EXPECT_TRUE(engine.Mixer().mNeedsReplan);
  engine.Mixer().mNeedsReplan = false;
  song.PluginNoteOn(1, 1, 1, -1, -1, 62, 100, -1, false);
  song.PluginController(1, 1, 0, -1, 1, 20, -1, false);
  // A note-off on track 0 does not move the plug-in there, even though the routing is assigned to
  // that track; neither do a second note or a controller on track 1. The note-on for track 0 that
  // follows does change the routing.
  song.PluginNoteOff(1, 0, -1, -1, false);
  EXPECT_FALSE(engine.Mixer().mNeedsReplan);
  song.PluginNoteOn(1, 0, 0, -1, -1, 60, 100, -1, false);
  EXPECT_TRUE(engine.Mixer().mNeedsReplan);
}

TEST_F(PlayerSongRoutingTest, RoutingAllocatesNothingOnTheAudioRole) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    // The direct sample player's columns come from the pool on the first note.
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The warm-up has to use track 1, because the key notes inside the counted rounds play there.
    song.TriggerKeyNoteOn(1, 30, 0, -1, 1.0f, 0.5f, false, false);
  }
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int round = 0; round < 4; ++round) {
      for (int column = 0; column < 12; ++column) {
        // column % 3 spreads the notes over the MIDI, plug-in and phrase instruments, and odd
        // columns also name a sample and channel. Later rounds run on columns and slots the
        // earlier ones have used, so reuse is counted as well as first use.
        song.TriggerNoteOn(0, column, 40 + column, column % 3, column % 2 ? 3 : -1, 0.8f, 0.5f, -1, false, true);
      }
      song.TriggerKeyNoteOn(1, 50 + round, 0, -1, 1.0f, 0.5f, false, false);
      song.TriggerKeyNoteOn(1, 50 + round, 1, -1, 1.0f, 0.5f, false, false);
      song.MidiController(0, 0, 0, -1, 1, 64, 32, true);
      song.PluginPitchBend(1, 0, 1, -1, 64, 0, 32, true);
      song.InstrumentPitchBend(3, 0, -1, 64, 0, 0);
      song.ReleaseMidiKey(0, 1, 50 + round, false);
      song.ReleasePluginKey(1, 1, 50 + round, false);
      for (int column = 0; column < 12; ++column) {
        song.TriggerNoteOff(0, column, column % 2 == 0, true);
      }
      song.StopColumn(0, 3);
      song.StopTrack(0, -1, true);
      song.TriggerRawSample(0, 0, 1, 48, 7, 1.0f, 0.5f, 0, false, false, false);
      song.CutRawSample(1, 7);
      song.StartPhrasePreview(2, 1, 48, 0, 0);
      song.StopPhrasePreview(1);
      // Clearing a vector keeps its capacity, and Build() reserved 4096 messages, so the test's
      // own logging doesn't show up in the count.
      ClearOutputs();
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(PlayerSongRoutingTest, DuringASeekOnlyAutoseekSamplesStartEarlierNotesAreCutAndNothingGoesOut) {
  while (Song().PatternPool().NumberOfPatterns() < 1) {
    Song().PatternPool().AppendPattern();
  }
  TPlayerEngine& engine = Build();
  // Instrument 0: two layered samples, only the first seeks. Track 0's lines: column 0 plays
  // instrument 0 at lines 0 and 4; column 1 the plug-in at line 2 (inside the replay).
  TInstrumentSampleGenerator& generator = Song().Instruments().At(0)->SampleGenerator();
  generator.InsertSample(1);
  for (int index = 0; index < 2; ++index) {
    TSample& sample = *generator.Samples().At(index);
    // The 100 frames from Build() last about 2 ms. 200000 frames at 48000 Hz last over 4 s at
    // their own pitch, so a note found by the seek still has data left to play.
    ASSERT_TRUE(sample.CreateSampleBuffer(200000, 1, 16, 48000));
    std::fill_n(sample.ChannelData(0), 200000, 0.25f);
  }
  generator.Samples().At(0)->mAutoSeek = true;
  Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 2;
  TPatternTrack* patternTrack = Song().PatternPool().PatternAt(0)->Track(0);
  // The line is a copy: it is read, changed and written back, so that the note already in the
  // other column of the same line survives.
  const auto put = [&](int row, int column, uint8_t note, uint8_t instrument) {
    TPatternLine line = patternTrack->GetLine(row);
    line.SetNoteColumnNote(column, note);
    line.SetNoteColumnInstrument(column, instrument);
    patternTrack->SetLine(row, line, true);
  };
  put(0, 0, 48, 0);
  put(2, 1, 50, 1);
  put(4, 0, 52, 0);
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  ClearOutputs();
  engine.Autoseek().RequestSeek();
  engine.Autoseek().AutoseekSong(0, 8);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Queued().empty());
  const TPlayerNoteColumn& column = VoiceSet(engine, 0, 0);
  EXPECT_TRUE(column.IsSampleSounding(0, 0));
  EXPECT_FALSE(column.IsSampleSounding(0, 1));
  // The note of line 4 cut the one of line 0: one voice is left, playing note 52.
  int playing = 0;
  int stopped = 0;
  for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
    const int state = column.Voice(voice).State();
    playing += state == TPlayerSampleChannel::kPlaying ? 1 : 0;
    stopped += state == TPlayerSampleChannel::kStopped ? 1 : 0;
    if (state == TPlayerSampleChannel::kPlaying) {
      EXPECT_EQ(column.Voice(voice).Note(), 52);
    }
  }
  EXPECT_EQ(playing, 1);
  // The two counts add up to kVoiceCount, so no voice is left fading: during a seek the earlier
  // note is stopped outright, unlike a raw sample that is cut.
  EXPECT_EQ(stopped, TPlayerNoteColumn::kVoiceCount - 1);
  // Outside a seek the same notes reach both paths.
  engine.PlayerSong().Track(0)->ProcessLineAt(0, 2, TPlayerPatternLineProcessor::kProcessAll);
  engine.PlayerSong().Track(0)->ProcessLineAt(0, 4, TPlayerPatternLineProcessor::kProcessAll);
  EXPECT_FALSE(Queued().empty());
  EXPECT_FALSE(Sent().empty());
  // The second sample has no auto-seek and was silent after the seek. Now it sounds next to the
  // first, so the setting matters only while seeking.
  EXPECT_TRUE(column.IsSampleSounding(0, 1));
}
