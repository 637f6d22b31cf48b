// Live note input: which notes play at which velocity, which records a note-off finds, the
// note column a note takes, monophony, glide and the sustain pedal, quantisation on the line
// grid, the MIDI thread's jitter compensation, the reset and playing without allocation.

#include "player/engine/PlayerEngine.h"
#include "player/engine/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using THandler = TNoteOnOffInputHandler;

constexpr uint32_t kColumnNote = THandler::kFlagPlay | THandler::kFlagAllocateColumn;
constexpr uint32_t kHandedOnColumnNote = kColumnNote | THandler::kFlagHandOn;
constexpr int kSamples = 0;
constexpr int kSynth = 1;
constexpr int kPedalSamples = 2;

class LiveInputTest : public PlayerSongRoutingTest {
protected:
  void TearDown() override {
    if (THandler* handler = THandler::Instance()) {
      handler->RemoveNoteTriggerNotifier(&LiveInputTest::OnNoteTrigger, this);
    }
    PlayerSongRoutingTest::TearDown();
  }

  TPlayerEngine& Start() {
    // 125 beats per minute at 48 kHz: lines of 5760 samples, ticks of 480.
    Song().GlobalSongData().mBeatsPerMin = 125.0f;
    Song().GlobalSongData().mLinesPerBeat = 4;
    Song().GlobalSongData().mTicksPerLine = 12;
    TPlayerEngine& engine = Build();
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kBlock);
    Input().AddNoteTriggerNotifier(&LiveInputTest::OnNoteTrigger, this);
    return engine;
  }
  static THandler& Input() { return *THandler::Instance(); }

  // The notifications the editors got, as "on|off instrument note velocity".
  std::vector<std::string> TakeTriggers() {
    PumpRole(kThreadRoleGui);
    std::vector<std::string> taken;
    taken.swap(mTriggers);
    return taken;
  }
  static void OnNoteTrigger(void* context, int instrument, int note, int velocity, bool on) {
    static_cast<LiveInputTest*>(context)->mTriggers.push_back(std::string(on ? "on " : "off ") +
                                                              std::to_string(instrument) + " " +
                                                              std::to_string(note) + " " + std::to_string(velocity));
  }

  void NoteOn(int instrument, int track, int note, int velocity, uint32_t flags, int source = 1) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessNoteOn(instrument, track, -1, note, velocity, flags, source);
  }
  void NoteOff(int instrument, int track, int note, uint32_t flags, int source = 1) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessNoteOff(instrument, track, note, flags, source);
  }
  bool Pedal(int instrument, int value, uint32_t flags) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return Input().ProcessPedal(instrument, 0, value, flags, 1);
  }
  void Blocks(TPlayerEngine& engine, int frames) {
    while (frames > 0) {
      const int block = std::min(frames, kBlock);
      ProcessBlock(engine, mInputs, mOutputs, block, nullptr);
      frames -= block;
    }
  }
  static int ColumnOf(int key) {
    const std::vector<THandler::TActiveLiveNote>& records = Input().ActiveNotes(key);
    return records.empty() ? -2 : records.back().mColumn;
  }

  static constexpr int kBlock = 256;
  std::vector<std::string> mTriggers;
  TEngineTestChannels mInputs{1, kBlock};
  TEngineTestChannels mOutputs{1, kBlock};
};

}  // namespace

TEST_F(LiveInputTest, NoteOnsPlayAtTheirVelocityOrAreDropped) {
  TPlayerEngine& engine = Start();
  Song().GlobalSongData().mOctave = 3;
  PumpUntilIdle();
  struct TCase {
    const char* mName;
    uint32_t mFlags;
    int mSource;
    int mKey;
    int mVelocity;
    bool mRecordVelocity;
    // -1: dropped.
    int mPlayed;
    int mPlayedVelocity;
    int mGivenVelocity;
  };
  const TCase cases[] = {
      {"external, velocity not taken", THandler::kFlagPlay, 0, 60, 90, false, 60, 127, -1},
      {"external, velocity taken", THandler::kFlagPlay, 0, 61, 90, true, 61, 90, 90},
      {"editor keeps its velocity", THandler::kFlagPlay, 1, 62, 90, false, 62, 90, 90},
      {"editor without velocity", THandler::kFlagPlay, 1, 63, -1, true, 63, 127, -1},
      {"octave 3", THandler::kFlagPlay | THandler::kFlagOctave, 1, 48, 100, true, 36, 100, 100},
      {"octave 3 below the range", THandler::kFlagPlay | THandler::kFlagOctave, 1, 5, 100, true, -1, 0, 0},
      {"note 120", THandler::kFlagPlay, 1, 120, 100, true, -1, 0, 0},
      {"velocity 129", THandler::kFlagPlay, 1, 64, 129, true, -1, 0, 0},
      {"velocity -2", THandler::kFlagPlay, 1, 65, -2, true, -1, 0, 0},
      {"velocity 128", THandler::kFlagPlay, 1, 66, 128, true, 66, 128, 128},
  };
  for (const TCase& test : cases) {
    Devices().mRecordAndPlayVelocity = test.mRecordVelocity;
    if (test.mKey < THandler::kNoteCount) {
      ASSERT_TRUE(Input().ActiveNotes(test.mKey).empty()) << test.mName;
    }
    NoteOn(kSamples, 0, test.mKey, test.mVelocity, test.mFlags, test.mSource);
    if (test.mPlayed == -1) {
      EXPECT_TRUE(test.mKey >= THandler::kNoteCount || Input().ActiveNotes(test.mKey).empty()) << test.mName;
      EXPECT_EQ(TakeTriggers(), std::vector<std::string>{}) << test.mName;
      continue;
    }
    ASSERT_EQ(Input().ActiveNotes(test.mKey).size(), 1u) << test.mName;
    const THandler::TActiveLiveNote& record = Input().ActiveNotes(test.mKey).front();
    EXPECT_EQ(record.mNote, test.mPlayed) << test.mName;
    EXPECT_EQ(record.mVelocity, test.mPlayedVelocity) << test.mName;
    EXPECT_EQ(record.mGivenVelocity, test.mGivenVelocity) << test.mName;
    EXPECT_EQ(record.mColumn, -1) << test.mName;
    EXPECT_EQ(TakeTriggers(), std::vector<std::string>{"on 0 " + std::to_string(test.mPlayed) + " " +
                                                       std::to_string(test.mPlayedVelocity)})
        << test.mName;
  }
  // A note without a column plays on the track's key slot: the MIDI output got 127 for 128.
  EXPECT_EQ(Sent().back(), "93 42 7F");
  // Live input plays nothing while MIDI input does not run, or on a target outside the song.
  Devices().mMidiInputRunning = false;
  NoteOn(kSamples, 0, 70, 100, THandler::kFlagPlay);
  Devices().mMidiInputRunning = true;
  NoteOn(kSamples, 3, 71, 100, THandler::kFlagPlay);
  NoteOn(engine.PlayerSong().InstrumentCount(), 0, 72, 100, THandler::kFlagPlay);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessNoteOn(kSamples, 0, 1, 73, 100, THandler::kFlagPlay, 1);
  }
  for (int key = 70; key <= 73; ++key) {
    EXPECT_TRUE(Input().ActiveNotes(key).empty()) << key;
  }
  // The on-screen keyboard: the selected instrument and track, at full velocity, in a column.
  Input().PostViewNoteOn(75);
  PumpRole(kThreadRoleAudio);
  ASSERT_EQ(Input().ActiveNotes(75).size(), 1u);
  EXPECT_EQ(Input().ActiveNotes(75).front().mNote, 75);
  EXPECT_EQ(Input().ActiveNotes(75).front().mVelocity, 127);
  EXPECT_EQ(Input().ActiveNotes(75).front().mColumn, 0);
  Input().PostViewNoteOff(75);
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(Input().ActiveNotes(75).empty());
  // A selected send track plays on the master.
  Song().mSelectedTrackIndex = 3;
  PumpUntilIdle();
  NoteOn(kSamples, -1, 74, 100, kColumnNote);
  ASSERT_EQ(Input().ActiveNotes(74).size(), 1u);
  EXPECT_EQ(Input().ActiveNotes(74).front().mTrack, engine.PlayerSong().MasterTrackIndex());
}

TEST_F(LiveInputTest, ANoteOffReleasesEveryMatchingRecordOfItsKey) {
  TPlayerEngine& engine = Start();
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  NoteOn(kSamples, 1, 60, 90, kColumnNote);
  const int first = ColumnOf(60);
  ASSERT_EQ(Input().ActiveNotes(60).size(), 2u);
  EXPECT_TRUE(VoiceSet(engine, 0, Input().ActiveNotes(60)[0].mColumn).IsActive());
  EXPECT_TRUE(VoiceSet(engine, 1, first).IsActive());
  TakeTriggers();
  // A key that never sounded: nothing, not even a notification.
  NoteOff(-1, -1, 61, kColumnNote);
  EXPECT_EQ(TakeTriggers(), std::vector<std::string>{});
  // Another source's note-off finds neither.
  NoteOff(-1, -1, 60, kColumnNote, 0);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 2u);
  NoteOff(-1, -1, 60, kColumnNote);
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
  // Released: the voices fade out, no note is held any more.
  EXPECT_FALSE(VoiceSet(engine, 0, 0).IsNoteHeld());
  EXPECT_FALSE(VoiceSet(engine, 1, first).IsNoteHeld());
  EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"off 0 60 100", "off 0 60 90"}));
}

TEST_F(LiveInputTest, NotesTakeTheColumnsFromTheCursorAndStealTheOldest) {
  TPlayerEngine& engine = Start();
  Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 4;
  PumpUntilIdle();
  for (int key = 0; key < 6; ++key) {
    NoteOn(kSamples, 0, 40 + key, 100, kColumnNote);
    EXPECT_EQ(ColumnOf(40 + key), key);
    Blocks(engine, kBlock);
  }
  for (int key = 6; key < 12; ++key) {
    NoteOn(kSamples, 0, 40 + key, 100, kColumnNote);
    Blocks(engine, kBlock);
  }
  // All 12 held: the column whose newest note is the oldest.
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  EXPECT_EQ(ColumnOf(60), 0);
  Blocks(engine, kBlock);
  NoteOn(kSamples, 0, 61, 100, kColumnNote);
  EXPECT_EQ(ColumnOf(61), 1);
  // Another track than the selected one starts at column 0.
  NoteOn(kSamples, 1, 62, 100, kColumnNote);
  EXPECT_EQ(ColumnOf(62), 0);
}

TEST_F(LiveInputTest, ColumnsLeftOfTheCursorAreNeverTaken) {
  TPlayerEngine& engine = Start();
  // Note columns 5 characters wide (note and volume): the cursor at 10 stands in column 2.
  Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 4;
  Song().SelectedColumnIndex() = 10;
  PumpUntilIdle();
  ASSERT_EQ(Input().StartColumn(0), 2);
  EXPECT_EQ(Input().StartColumnOfSelectedTrack(), 2);
  EXPECT_EQ(Input().StartColumn(1), 0);
  for (int key = 0; key < 10; ++key) {
    NoteOn(kSamples, 0, 40 + key, 100, kColumnNote);
    EXPECT_EQ(ColumnOf(40 + key), 2 + key);
    Blocks(engine, kBlock);
  }
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  EXPECT_EQ(ColumnOf(60), 2);
  // The cursor in the effect columns: the last note column.
  Song().SelectedColumnIndex() = 20;
  PumpUntilIdle();
  EXPECT_EQ(Input().StartColumn(0), 3);
}

TEST_F(LiveInputTest, AMonophonicNoteWithoutGlideTakesOverTheHeldOne) {
  TPlayerEngine& engine = Start();
  {
    // The audio side mirrors the document where the audio role sets it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Instrument(kSamples)->GlobalProperties().Document().mMonophonic.SetValue(true);
  }
  const uint32_t flags = kHandedOnColumnNote | THandler::kFlagMonophonic;
  NoteOn(kSamples, 0, 60, 100, flags);
  const int column = ColumnOf(60);
  TakeTriggers();
  NoteOn(kSamples, 0, 64, 100, flags);
  EXPECT_EQ(ColumnOf(64), column);
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
  EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"off 0 60 100", "on 0 64 100"}));
  EXPECT_EQ(VoiceSet(engine, 0, column).CurrentNote(), 64);
  NoteOff(-1, -1, 60, flags);
  EXPECT_EQ(TakeTriggers(), std::vector<std::string>{});
  EXPECT_TRUE(VoiceSet(engine, 0, column).IsActive());
  NoteOff(-1, -1, 64, flags);
  EXPECT_FALSE(VoiceSet(engine, 0, column).IsNoteHeld());
  EXPECT_EQ(TakeTriggers(), std::vector<std::string>{"off 0 64 100"});
}

TEST_F(LiveInputTest, AGlidingNoteHandsTheColumnBackToTheHeldOne) {
  TPlayerEngine& engine = Start();
  // The held voice must outlast the blocks below: the sample loops.
  Song().Instruments().At(kSamples)->SampleGenerator().Samples().At(0)->mLoopMode.SetEnumValue(
      TAudioTypes::kLoopModeForward);
  PumpUntilIdle();
  TPlayerInstrumentGlobalProperties& properties = engine.PlayerSong().Instrument(kSamples)->GlobalProperties();
  {
    // The audio side mirrors the document where the audio role sets it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    properties.Document().mMonophonic.SetValue(true);
  }
  {
    // The audio side mirrors the document where the audio role sets it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    properties.Document().mMonophonicGlide.SetValue(16);
  }
  const uint32_t flags = kHandedOnColumnNote | THandler::kFlagMonophonic;
  NoteOn(kSamples, 0, 60, 100, flags);
  const int column = ColumnOf(60);
  EXPECT_TRUE(Input().PedalStates().empty());
  Blocks(engine, kBlock);
  NoteOn(kSamples, 0, 64, 100, flags);
  EXPECT_EQ(ColumnOf(64), column);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 1u);
  ASSERT_EQ(Input().PedalStates().size(), 1u);
  EXPECT_TRUE(Input().PedalStates()[0].mGlideActive);
  EXPECT_EQ(Input().PedalStates()[0].mGlideColumn, column);
  // The glide runs every tick on the column: the voice's pitch moves toward the new note.
  const TPlayerSampleChannel& voice = VoiceSet(engine, 0, column).Voice(VoiceSet(engine, 0, column).CurrentVoice());
  ASSERT_EQ(voice.State(), TPlayerSampleChannel::kPlaying);
  EXPECT_DOUBLE_EQ(voice.TargetPitch(), voice.BasePitch() + 4.0);
  const double before = voice.CurrentPitch();
  Blocks(engine, 4 * kBlock);
  EXPECT_GT(voice.CurrentPitch(), before);
  EXPECT_LT(voice.CurrentPitch(), voice.TargetPitch());
  // Releasing the newer note plays the held one again in the column.
  NoteOff(-1, -1, 64, flags);
  EXPECT_TRUE(VoiceSet(engine, 0, column).IsActive());
  EXPECT_EQ(VoiceSet(engine, 0, column).CurrentNote(), 60);
  EXPECT_TRUE(Input().PedalStates()[0].mGlideActive);
  // Releasing the last one releases the column and ends the glide.
  NoteOff(-1, -1, 60, flags);
  EXPECT_FALSE(VoiceSet(engine, 0, column).IsNoteHeld());
  EXPECT_FALSE(Input().PedalStates()[0].mGlideActive);
  EXPECT_EQ(Input().PedalStates()[0].mGlideColumn, -1);
  // The released voice fades out and the column goes idle.
  Blocks(engine, 16 * kBlock);
  EXPECT_FALSE(VoiceSet(engine, 0, column).IsActive());
}

TEST_F(LiveInputTest, TheSustainPedalHoldsSampleNotesAndPassesOnForOutputs) {
  TPlayerEngine& engine = Start();
  const uint32_t flags = kColumnNote | THandler::kFlagSustainPedal;
  EXPECT_TRUE(Pedal(kPedalSamples, 127, flags));
  NoteOn(kPedalSamples, 0, 60, 100, flags);
  const int column = ColumnOf(60);
  NoteOff(kPedalSamples, 0, 60, flags);
  ASSERT_EQ(Input().ActiveNotes(60).size(), 1u);
  EXPECT_TRUE(Input().ActiveNotes(60).front().mReleasedUnderPedal);
  EXPECT_TRUE(VoiceSet(engine, 0, column).IsActive());
  // The same key again under the pedal replays in its old column.
  NoteOn(kPedalSamples, 0, 62, 100, flags);
  NoteOn(kPedalSamples, 0, 60, 100, flags);
  EXPECT_EQ(ColumnOf(60), column);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 1u);
  NoteOff(kPedalSamples, 0, 60, flags);
  NoteOff(kPedalSamples, 0, 62, flags);
  const int other = ColumnOf(62);
  EXPECT_TRUE(VoiceSet(engine, 0, other).IsActive());
  TakeTriggers();
  // Pedal up: both end.
  EXPECT_TRUE(Pedal(kPedalSamples, 0, flags));
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
  EXPECT_TRUE(Input().ActiveNotes(62).empty());
  EXPECT_FALSE(VoiceSet(engine, 0, column).IsNoteHeld());
  EXPECT_FALSE(VoiceSet(engine, 0, other).IsNoteHeld());
  EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"off 2 60 100", "off 2 62 100"}));
  // A MIDI output and a plug-in take the pedal as a controller; their keys end at once.
  for (const int instrument : {kSamples, kSynth}) {
    EXPECT_FALSE(Pedal(instrument, 127, flags)) << instrument;
    NoteOn(instrument, 0, 50, 100, flags);
    NoteOff(instrument, 0, 50, flags);
    EXPECT_TRUE(Input().ActiveNotes(50).empty()) << instrument;
    EXPECT_FALSE(Pedal(instrument, 0, flags)) << instrument;
  }
  EXPECT_EQ(Sent().back(), "83 32 00");
  EXPECT_EQ(Queued().back(), "80 32 00");
}

TEST_F(LiveInputTest, LineQuantisationOfTheStoppedTransportRestartsTheGridAtTheFirstNote) {
  TPlayerEngine& engine = Start();
  {
    // The audio side mirrors the document where the audio role sets it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Instrument(kSamples)->GlobalProperties().Document().mQuantize.SetValue(1);
  }
  const int line = static_cast<int>(engine.TickTimeCounter().mSamplesPerLine);
  ASSERT_EQ(line, 5760);
  const uint32_t flags = kColumnNote | THandler::kFlagQuantize;
  // Somewhere inside a line of the running grid.
  Blocks(engine, 3 * kBlock);
  ASSERT_FALSE(engine.TickTimeCounter().IsAtLineStart());
  NoteOn(kSamples, 0, 60, 100, flags);
  ASSERT_EQ(Input().ActiveNotes(60).size(), 1u);
  const int64_t start = Input().ActiveNotes(60).front().mTimeStamp;
  EXPECT_EQ(start, engine.CommandClock());
  EXPECT_TRUE(engine.TickTimeCounter().IsAtLineStart());
  // Half a line later a note waits for the next line of that grid.
  Blocks(engine, line / 2);
  NoteOn(kSamples, 0, 62, 100, flags);
  EXPECT_TRUE(Input().ActiveNotes(62).empty());
  Blocks(engine, line / 2 - 1);
  EXPECT_TRUE(Input().ActiveNotes(62).empty());
  // A command due at a block's end runs at the next block's start.
  Blocks(engine, 2);
  ASSERT_EQ(Input().ActiveNotes(62).size(), 1u);
  // The command clock reads the end of the intake step the command ran in.
  EXPECT_GE(Input().ActiveNotes(62).front().mTimeStamp, start + line);
  EXPECT_LE(Input().ActiveNotes(62).front().mTimeStamp, start + line + 2);
  // Its note-off waits for a line boundary too.
  Blocks(engine, line / 4);
  NoteOff(kSamples, 0, 62, flags);
  EXPECT_EQ(Input().ActiveNotes(62).size(), 1u);
  Blocks(engine, line - line / 4 - 2);
  EXPECT_EQ(Input().ActiveNotes(62).size(), 1u);
  Blocks(engine, 2);
  EXPECT_TRUE(Input().ActiveNotes(62).empty());
}

TEST_F(LiveInputTest, BeatQuantisationWhilePlayingPutsTheNoteOffOnTheNextBeat) {
  TPlayerEngine& engine = Start();
  {
    // The audio side mirrors the document where the audio role sets it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.PlayerSong().Instrument(kSamples)->GlobalProperties().Document().mQuantize.SetValue(2);
  }
  const int line = static_cast<int>(engine.TickTimeCounter().mSamplesPerLine);
  const int beat = line * engine.LinesPerBeat();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StartPlayingAt(0, 0, true, true, false);
  }
  Blocks(engine, kBlock);
  ASSERT_TRUE(engine.IsPlaying());
  const int64_t songStart = engine.CommandClock() - kBlock;
  // A beat and a little: the next beat is at two beats from the start.
  Blocks(engine, beat + line);
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  NoteOff(kSamples, 0, 60, kColumnNote | THandler::kFlagQuantize);
  ASSERT_EQ(Input().ActiveNotes(60).size(), 1u);
  const int64_t due = songStart + 2 * beat;
  Blocks(engine, static_cast<int>(due - engine.CommandClock()) - 1);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 1u);
  // On the boundary itself it ends, not a beat later.
  Blocks(engine, 2);
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
}

TEST_F(LiveInputTest, TheMidiThreadsEventsPlayABlockAfterTheirArrivalWithJitterCompensation) {
  struct TCase {
    float mMilliseconds;
    int mOffset;
  };
  for (const TCase& test : {TCase{2.0f, 160}, TCase{0.0f, 256}, TCase{5.3f, 2}, TCase{6.0f, 0}, TCase{50.0f, 0}}) {
    EXPECT_EQ(TMidiToAudioCommand::CompensatedOffset(48000.0, 256, test.mMilliseconds), test.mOffset)
        << test.mMilliseconds;
  }
  TPlayerEngine& engine = Start();
  const auto postFromMidiThread = [](int note) {
    std::thread midi([note] {
      const TScopedThreadRole role(kThreadRoleMidi);
      Input().PostNoteOn(kSamples, 0, -1, note, 100, THandler::kFlagPlay, 0, 0);
    });
    midi.join();
  };
  // Without compensation the note plays when the audio thread takes it.
  postFromMidiThread(60);
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 1u);
  // With it, inside the next block.
  Devices().mCompensateJitterOnPlayback = true;
  postFromMidiThread(62);
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(Input().ActiveNotes(62).empty());
  const int64_t blockStart = engine.CommandClock();
  Blocks(engine, 2 * kBlock);
  ASSERT_EQ(Input().ActiveNotes(62).size(), 1u);
  EXPECT_GE(Input().ActiveNotes(62).front().mTimeStamp, blockStart);
  EXPECT_LE(Input().ActiveNotes(62).front().mTimeStamp, blockStart + kBlock);
}

TEST_F(LiveInputTest, StoppingAllNotesForgetsTheNotesPedalsAndGlides) {
  TPlayerEngine& engine = Start();
  Pedal(kPedalSamples, 127, THandler::kFlagSustainPedal);
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  NoteOn(kSamples, 0, 61, 90, kColumnNote, 0);
  NoteOn(kSamples, 0, 62, 80, kColumnNote, 2);
  const TPtr<TStopRawSampleTriggerCommand> stop(new TStopRawSampleTriggerCommand(0, 0, 63, 1));
  Input().RawTriggerStops().push_back(stop);
  TakeTriggers();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.StopAllNotes();
  }
  EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"off 0 60 100", "off 0 61 90"}));
  for (int key = 60; key <= 62; ++key) {
    EXPECT_TRUE(Input().ActiveNotes(key).empty()) << key;
  }
  EXPECT_TRUE(Input().PedalStates().empty());
  EXPECT_TRUE(stop->mCancelled);
  EXPECT_TRUE(Input().RawTriggerStops().empty());
}

TEST_F(LiveInputTest, ANoteOffCancelsThePendingStopsOfItsKey) {
  Start();
  const TPtr<TStopRawSampleTriggerCommand> own(new TStopRawSampleTriggerCommand(0, 0, 60, 1));
  const TPtr<TStopRawSampleTriggerCommand> other(new TStopRawSampleTriggerCommand(0, 0, 61, 1));
  Input().RawTriggerStops().push_back(own);
  Input().RawTriggerStops().push_back(other);
  NoteOn(kSamples, 0, 60, 100, THandler::kFlagPlay | THandler::kFlagRawSampleTrigger);
  NoteOff(kSamples, 0, 60, THandler::kFlagPlay);
  EXPECT_TRUE(own->mCancelled);
  EXPECT_FALSE(other->mCancelled);
}

TEST_F(LiveInputTest, AHostBlockOfNotesAllocatesNothing) {
  TPlayerEngine& engine = Start();
  Blocks(engine, kBlock);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int round = 0; round < 4; ++round) {
      for (int note = 0; note < 32; ++note) {
        Input().PostNoteOn(-1, -1, -1, 40 + note, 100, THandler::kHostMidiFlags, 0, note * 4);
        Input().PostNoteOff(-1, -1, 40 + note, THandler::kHostMidiFlags, 0, note * 4 + 2);
      }
      Blocks(engine, kBlock);
    }
  });
  EXPECT_EQ(allocations, 0);
  for (int note = 0; note < 32; ++note) {
    EXPECT_TRUE(Input().ActiveNotes(40 + note).empty()) << note;
  }
  EXPECT_EQ(TakeTriggers().size(), 4u * 64u);
}
