// The track MIDI device player: note slots and their note-offs, transposition and velocity
// scaling, automatic note-offs, pulling queued events back from the host's output, the panic,
// the timing kinds, and note work without allocation.

#include "base/threads/CommandScheduler.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each test calls Build() first, then takes the audio role itself around its note calls, because
// the role taken inside Build() ends when Build() returns. Document changes are followed by
// PumpUntilIdle() before the next note is played.
class PlayerTrackMidiDevicePlayerTest : public PlayerEngineTest {
protected:
  // The engine's rate is process-wide for the ramps: the next tests start from 44.1 kHz.
  void TearDown() override {
    SetRampRateFactor(1.0f);
    PlayerEngineTest::TearDown();
  }
  // Instrument 0 plays to "Out A" (device 0), instrument 1 to "Host" (device 1, which queues
  // timed events), instrument 2 has no MIDI output. Two tracks, then the master.
  TPlayerEngine& Build() {
    Devices().mMidiOutputs = {TString(u"Out A"), TString(u"Host")};
    Devices().mQueuingDevice = 1;
    // Room is reserved ahead so that recording a message does not grow the vectors. The allocation
    // test at the end of a note sequence counts allocations and depends on this.
    Devices().mSentMidi.reserve(4096);
    Devices().mQueued.reserve(256);
    const char16_t* outputs[] = {u"Out A", u"Host", u""};
    for (const char16_t* output : outputs) {
      TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Midi");
      instrument->MidiGenerator().mDeviceName = TString(output);
    }
    InsertTrack(Song(), 0, u"A");
    InsertTrack(Song(), 1, u"B");
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    const TScopedThreadRole audio(kThreadRoleAudio);
    // At 48 kHz one millisecond is 48 frames, the factor behind the frame counts in the note
    // length and timing tests.
    engine.SetSampleRate(48000);
    return engine;
  }
  // The pointer is dereferenced unchecked, so the index must be that of a track with a MIDI device
  // player: 0 or 1 for the two sequencer tracks, or MasterTrackIndex().
  static TPlayerTrackMidiDevicePlayer& Player(TPlayerEngine& engine, int track) {
    return *engine.PlayerSong().Track(track)->MidiDevicePlayer();
  }
  // The sent messages as "device: status data1 data2" in hex, flushes left out.
  std::vector<std::string> Sent() const {
    // Key 60 with velocity 100 on the first channel of "Out A" reads "0: 90 3C 64". The low digit
    // of the status byte is the channel, so the expected texts also tell which channel a message
    // went to.
    std::vector<std::string> texts;
    for (const TFakeDeviceLayer::TSentMidi& sent : Devices().mSentMidi) {
      if (sent.mFlush) {
        continue;
      }
      char text[32];
      std::snprintf(text, sizeof text, "%d: %02X %02X %02X", sent.mDevice, sent.mBytes[0], sent.mBytes[1],
                    sent.mBytes[2]);
      texts.push_back(text);
    }
    return texts;
  }
  void ClearSent() { Devices().mSentMidi.clear(); }
};

}  // namespace

// FindEntry() takes an instrument index, not a position among the entries. Instrument 2 has an
// empty device name and yields null, as do the negative indices.
TEST_F(PlayerTrackMidiDevicePlayerTest, OnlyInstrumentsWithAnOutputGetEntries) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  ASSERT_EQ(player.EntryCount(), 2);
  EXPECT_EQ(player.EntryInstrument(0), 0);
  EXPECT_EQ(player.EntryInstrument(1), 1);
  EXPECT_EQ(player.FindEntry(2), nullptr);
  EXPECT_EQ(player.FindEntry(-1), nullptr);
  EXPECT_EQ(player.FindEntry(-2), nullptr);
}

TEST_F(PlayerTrackMidiDevicePlayerTest, ANoteOnInABusySlotEndsTheOldNoteOnItsOwnChannelFirst) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Channel -1 leaves the choice to the instrument, here channel 0. The second note names channel
  // 5, so its status is 95, while the note-off before it is still 80: the old note must end on the
  // channel it began on, or it would keep sounding in the receiver.
  player.NoteOn(0, 2, -1, -1, 60, 100, 0, false);
  player.NoteOn(0, 2, -1, 5, 62, 90, 0, false);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 90 3C 64", "0: 80 3C 00", "0: 95 3E 5A"}));
  // The tag names the player, the column and the third NoteOn argument, which together identify
  // the slot. Queued events carry the same tag, and this is what lets a release find them again.
  EXPECT_EQ(Devices().mSentMidi[0].mTag, (TMidiSourceTag{&player, 2, -1}));
  // Played keys are kept as bits in 64-bit words, so key 62 is bit 62 of the first word.
  EXPECT_TRUE(engine.PlayerSong().Instrument(0)->Document().mPlayedNotes.mHeld[0].load() & (uint64_t{1} << 62));
  EXPECT_EQ(Song().Instruments().At(0)->mTriggerTrack.Value(), 0);
  ClearSent();
  // A note-off names only the slot. Channel 5 and key 62 (3E) come from what the slot remembers of
  // the note-on.
  player.NoteOff(2, -1, 0, false);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 85 3E 00"}));
  EXPECT_FALSE(engine.PlayerSong().Instrument(0)->Document().mPlayedNotes.mHeld[0].load() & (uint64_t{1} << 62));
  // Slots outside the columns and keys outside the range are ignored.
  ClearSent();
  // The first three calls each have one value just out of range: column 12, third argument 12 and
  // key 120. The last call is in range but names instrument 2, which has no entry.
  player.NoteOn(0, 12, -1, -1, 60, 100, 0, false);
  player.NoteOn(0, 0, 12, -1, 60, 100, 0, false);
  player.NoteOn(0, 0, -1, -1, 120, 100, 0, false);
  player.NoteOn(2, 0, -1, -1, 60, 100, 0, false);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(PlayerTrackMidiDevicePlayerTest, TransposeAndVolumeShapeNoteAndVelocity) {
  TPlayerEngine& engine = Build();
  Song().Instruments().At(0)->MidiGenerator().mTranspose = 12;
  PumpUntilIdle();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  // The instrument's volume follows its document on the audio thread.
  TInstrumentGlobalProperties& properties = Song().Instruments().At(0)->GlobalProperties();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Keys are transposed by 12 and held at 119: 115 becomes 127 and is sent as 77 hex, which is
  // 119. Velocity 100 at volume 2.0 would be 200 and is held at 127 (7F), while volume 0.5 gives
  // 50 (32 hex).
  player.NoteOnDirect(0, -1, 115, 100, false);
  properties.mVolume = 2.0f;
  player.NoteOnDirect(0, -1, 10, 100, false);
  properties.mVolume = 0.5f;
  player.NoteOnDirect(0, -1, 11, 100, false);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 90 77 64", "0: 90 16 7F", "0: 90 17 32"}));
  ClearSent();
  // The caller releases the key it played, 115, and the note-off carries the key that was really
  // sent, 119. Releasing by the sent key would leave callers having to know the transposition.
  player.ReleaseKey(115, 0, false);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 80 77 00"}));
}

TEST_F(PlayerTrackMidiDevicePlayerTest, TheNoteLengthEndsANoteOnlyWhileTheSlotStillHoldsIt) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  player.NoteOn(0, 0, -1, -1, 60, 100, 0, false);
  // With the length the instrument starts with, no automatic note-off is scheduled.
  EXPECT_TRUE(player.Scheduler().IsEmpty());
  Song().Instruments().At(0)->MidiGenerator().mLength = 500;
  PumpUntilIdle();
  ClearSent();
  player.NoteOn(0, 1, -1, -1, 64, 100, 0, false);
  // 500 ms at 48 kHz are 24000 frames. Advancing by 23999 stops one frame short, so only the
  // note-on has been sent by then.
  EXPECT_EQ(player.Scheduler().Distance(), 24000);
  EXPECT_EQ(player.Scheduler().Advance(23999), 23999);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 90 40 64"}));
  // After two more single frames the note-off has gone out exactly once.
  player.Scheduler().Advance(1);
  player.Scheduler().Advance(1);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 90 40 64", "0: 80 40 00"}));
  // A note replaced before its length ran out keeps sounding.
  ClearSent();
  // The second note has the same key on purpose, so comparing keys could not tell the two notes
  // apart. The first note's end falls at frame 24000 and the second's at 24100. The clock reaches
  // 100 + 23900 + 1 = 24001, past the first end only, so the single note-off seen is the one sent
  // when the slot was taken over.
  player.NoteOn(0, 1, -1, -1, 64, 100, 0, false);
  player.Scheduler().Advance(100);
  player.NoteOn(0, 1, -1, -1, 64, 100, 0, false);
  player.Scheduler().Advance(23900);
  player.Scheduler().Advance(1);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 90 40 64", "0: 80 40 00", "0: 90 40 64"}));
}

// The queue holds one event both before and after the release, so its size alone proves nothing.
// The status byte and the frame offset show that the late note-on was replaced by a note-off at
// the release point.
TEST_F(PlayerTrackMidiDevicePlayerTest, ReleasingAColumnPullsItsQueuedNoteOnFromTheHostOutput) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Half a line late.
  player.NoteOn(1, 3, -1, -1, 60, 100, 128, false);
  ASSERT_EQ(Devices().mQueued.size(), 1u);
  EXPECT_GT(Devices().mQueued[0].mFrameOffset, 0);
  player.StopColumn(3, -1, 0, false);
  // The note-on left the queue; its note-off went out at once.
  ASSERT_EQ(Devices().mQueued.size(), 1u);
  EXPECT_EQ(Devices().mQueued[0].mBytes[0], 0x80);
  EXPECT_EQ(Devices().mQueued[0].mFrameOffset, 0);
}

// More note-offs wait in the host's queue than one pull holds: every one of them is sent again
// at the release, none stays behind to hang a note in the receiver.
TEST_F(PlayerTrackMidiDevicePlayerTest, ReleasingAColumnSendsEveryPulledNoteOffHoweverMany) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  player.NoteOn(1, 3, -1, -1, 60, 100, 128, false);
  ASSERT_EQ(Devices().mQueued.size(), 1u);
  // The tag is copied from a real queued note, so the events added below belong to the same slot
  // and are pulled with it.
  const TMidiSourceTag tag = Devices().mQueued[0].mTag;
  std::vector<std::string> expected;
  // The 200 note-offs are all different: channels 0 and 1 alternate and each key from 0 to 99
  // comes twice. Index 0 gives 80 00, index 1 gives 81 00 and index 199 gives 81 63. A lost or
  // doubled event therefore changes the sorted list.
  for (int index = 0; index < 200; ++index) {
    TQueuedMidiEvent noteOff;
    noteOff.mBytes[0] = static_cast<uint8_t>(0x80 | (index % 2));
    noteOff.mBytes[1] = static_cast<uint8_t>(index / 2);
    noteOff.mTag = tag;
    noteOff.mFrameOffset = 100 + index;
    Devices().mQueued.push_back(noteOff);
    char text[32];
    std::snprintf(text, sizeof text, "1: %02X %02X 00", noteOff.mBytes[0], noteOff.mBytes[1]);
    expected.push_back(text);
  }
  ClearSent();
  player.StopColumn(3, -1, 0, false);
  std::vector<std::string> sent = Sent();
  std::sort(sent.begin(), sent.end());
  std::sort(expected.begin(), expected.end());
  // Both lists are sorted because the order of resending is not part of the rule. The held note,
  // key 60 on channel 0, is already covered by index 120 (80 3C), and the total stays at 200, so
  // its note-off is not sent a second time.
  EXPECT_EQ(sent, expected);
  // Nothing of the column is left after the release point; the note-offs wait at it.
  for (const TQueuedMidiEvent& queued : Devices().mQueued) {
    EXPECT_EQ(queued.mFrameOffset, 0);
    EXPECT_EQ(queued.mBytes[0] & 0xF0, 0x80);
  }
  EXPECT_EQ(Devices().mQueued.size(), 200u);
}

TEST_F(PlayerTrackMidiDevicePlayerTest, APanicSendsTheControllersOnlyOnTheMaster) {
  TPlayerEngine& engine = Build();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // A track's panic ends the notes it holds and sends no controllers. If each track sent them too,
  // every device would get the whole set once per track.
  Player(engine, 0).NoteOn(0, 0, -1, -1, 60, 100, 0, false);
  ClearSent();
  Player(engine, 0).Panic();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 80 3C 00"}));
  ClearSent();
  TPlayerTrackMidiDevicePlayer& master = Player(engine, engine.PlayerSong().MasterTrackIndex());
  master.Panic();
  const std::vector<std::string> sent = Sent();
  // Two devices, two controllers and 16 channels make 64 messages. The controllers are 78 hex (all
  // sound off) and 7B hex (all notes off). The last message, index 63, is the second controller on
  // channel 15 of device 1.
  ASSERT_EQ(sent.size(), 2u * 2u * 16u);
  EXPECT_EQ(sent[0], "0: B0 78 00");
  EXPECT_EQ(sent[1], "0: B0 7B 00");
  EXPECT_EQ(sent[63], "1: BF 7B 00");
}

TEST_F(PlayerTrackMidiDevicePlayerTest, TimingKindsFollowTheGeneratorDelayAndCompensation) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  TInstrumentMidiGenerator& document = Song().Instruments().At(0)->MidiGenerator();
  struct TTimingCase {
    int mType;
    int mDelay;
    bool mCompensate;
    int mTrackDelay;
    int mKind;
  };
  // Kind 2 appears where there is a delay to apply, from the note or from the track. Kind 1
  // appears only for the external type with compensation and no delay. The internal type in the
  // same situation stays at kind 0.
  const TTimingCase cases[] = {
      {TInstrumentTypes::kMidiInstrumentInternal, 0, false, 0, 0},
      {TInstrumentTypes::kMidiInstrumentInternal, 64, false, 0, 2},
      {TInstrumentTypes::kMidiInstrumentExternal, 0, true, 0, 1},
      {TInstrumentTypes::kMidiInstrumentExternal, 0, true, 480, 2},
      {TInstrumentTypes::kMidiInstrumentInternal, 0, true, 0, 0},
      {TInstrumentTypes::kMidiInstrumentInternal, 0, true, 480, 2},
      {TInstrumentTypes::kMidiInstrumentLineInReturn, 0, false, 0, 0},
  };
  for (const TTimingCase& timing : cases) {
    document.mInstrumentType.SetEnumValue(static_cast<TInstrumentTypes::TMidiInstrumentType>(timing.mType));
    PumpUntilIdle();
    // The audio role lasts for one round only, so the next round's pump runs outside it. The entry
    // is looked up again in each round, and no pointer to it is kept across a pump.
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Track(0)->mTrackDelaySamples = timing.mTrackDelay;
    const TPlayerTrackMidiDevicePlayer::TTiming result =
        player.ComputeTiming(*player.FindEntry(0), 0, -1, timing.mDelay, timing.mCompensate);
    EXPECT_EQ(result.mKind, timing.mKind) << timing.mType << " " << timing.mDelay << " " << timing.mCompensate;
    if (timing.mTrackDelay > 0 && timing.mCompensate) {
      // 480 samples at 48 kHz are 10 ms.
      EXPECT_NEAR(result.mMilliseconds, 10.0f, 0.01f);
    }
  }
}

TEST_F(PlayerTrackMidiDevicePlayerTest, NoteWorkAllocatesNothingOnTheAudioRole) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  {
    // The trigger track is the first note's track from the start, as after any earlier note.
    const TScopedThreadRole audio(kThreadRoleAudio);
    player.NoteOn(0, 0, -1, -1, 60, 100, 0, false);
    player.NoteOn(1, 0, -1, -1, 60, 100, 0, false);
    player.AllNotesOff(0, false);
  }
  PumpUntilIdle();
  // Clearing a vector keeps its capacity, so the records made while counting still have the places
  // reserved in Build().
  Devices().mSentMidi.clear();
  EXPECT_EQ(AudioRoleAllocations([&] {
              for (int key = 0; key < 12; ++key) {
                player.NoteOn(0, key, -1, -1, 48 + key, 100, 0, true);
                // The third argument puts this note into another slot than the one above, and its
                // offset of 32 sends it to the queuing device as a late event, so that path is
                // counted as well.
                player.NoteOn(1, key, 3, -1, 48 + key, 100, 32, true);
                player.NoteOnDirect(0, -1, key, 90, true);
              }
              // Key 51 is the one held in column 3 by the loop above, 48 + 3. The releases that
              // follow likewise aim at slots and keys the loop has filled, so they have real notes
              // to end.
              player.Aftertouch(0, 3, -1, -1, 51, 70, 0, true);
              player.NoteOff(2, -1, 0, true);
              player.StopColumn(4, 3, 0, true);
              player.ReleaseKey(3, 0, true);
              player.AllNotesOff(0, true);
              player.Panic();
            }),
            0);
}

TEST_F(PlayerTrackMidiDevicePlayerTest, RenamingToAnUnconnectedOutputStopsTheNotesFirstAndAListChangeRestoresIt) {
  TPlayerEngine& engine = Build();
  const TPlayerInstrumentMidiGenerator& generator = engine.PlayerSong().Instrument(0)->MidiGenerator();
  ASSERT_EQ(generator.OutputDeviceIndex(), 0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player(engine, 0).NoteOn(0, 0, -1, -1, 60, 100, 0, false);
  }
  ClearSent();
  Song().Instruments().At(0)->MidiGenerator().mDeviceName = TString(u"Out B");
  PumpUntilIdle();
  // The held note ended on the old device before the index moved.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"0: 80 3C 00"}));
  EXPECT_EQ(generator.OutputDeviceIndex(), -1);
  // "Out B" connects later: the list change finds it, the document keeps its name.
  Devices().mMidiOutputs.push_back(TString(u"Out B"));
  Devices().MidiDeviceListObservable().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  // The index is the position in the device list: "Out B" was appended after "Out A" and "Host".
  EXPECT_EQ(generator.OutputDeviceIndex(), 2);
  EXPECT_EQ(Song().Instruments().At(0)->MidiGenerator().mDeviceName.Value(), TString(u"Out B"));
  // An unchanged index stops nothing.
  ClearSent();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player(engine, 0).NoteOn(0, 0, -1, -1, 62, 100, 0, false);
  }
  Devices().MidiDeviceListObservable().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  // Had the notification stopped the note, "2: 80 3E 00" would follow the note-on.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"2: 90 3E 64"}));
}

TEST_F(PlayerTrackMidiDevicePlayerTest, TwoOutputsOfOneNameResolveToTheFirst) {
  TPlayerEngine& engine = Build();
  Devices().mMidiOutputs = {TString(u"Twin"), TString(u"Host"), TString(u"Twin")};
  Song().Instruments().At(2)->MidiGenerator().mDeviceName = TString(u"Twin");
  // Equal names cannot be told apart, so positions 0 and 2 both match and the lower one is taken.
  // An empty name matches no device and gives -1.
  PumpUntilIdle();
  EXPECT_EQ(engine.PlayerSong().Instrument(2)->MidiGenerator().OutputDeviceIndex(), 0);
  Song().Instruments().At(2)->MidiGenerator().mDeviceName = TString();
  PumpUntilIdle();
  EXPECT_EQ(engine.PlayerSong().Instrument(2)->MidiGenerator().OutputDeviceIndex(), -1);
}

TEST_F(PlayerTrackMidiDevicePlayerTest, NoteLengthsBelowEightThousandEndTheNoteByThemselves) {
  TPlayerEngine& engine = Build();
  TPlayerTrackMidiDevicePlayer& player = Player(engine, 0);
  struct TCase {
    int mLength;
    bool mEnds;
  };
  // 7999 is the longest length that still ends the note, and 8000 already means that it sounds
  // until it is released.
  for (const TCase c : {TCase{250, true}, TCase{7999, true}, TCase{8000, false}}) {
    SCOPED_TRACE(c.mLength);
    Song().Instruments().At(0)->MidiGenerator().mLength = c.mLength;
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The clock is never advanced here, so an earlier round's note-off may still be scheduled.
    // Without clearing it, the emptiness check for length 8000 could see that leftover.
    player.Scheduler().Clear();
    player.NoteOn(0, 1, -1, -1, 64, 100, 0, false);
    EXPECT_EQ(player.Scheduler().IsEmpty(), !c.mEnds);
    if (c.mEnds) {
      // Milliseconds at 48 kHz.
      EXPECT_EQ(player.Scheduler().Distance(), c.mLength * 48);
    }
    // Frees the slot, so the next round starts with a note-on into an empty one.
    player.NoteOff(1, -1, 0, false);
  }
}
