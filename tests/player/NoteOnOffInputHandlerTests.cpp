// Live note input: which notes play at which velocity, which records a note-off finds, the
// note column a note takes, monophony, glide and the sustain pedal, quantisation on the line
// grid, the MIDI thread's jitter compensation, the reset and playing without allocation; the
// other channel messages (gating, aftertouch, controllers, pitch bend, program changes) and the
// phrase editor's column note-offs; and an instrument whose plug-in slot holds the placeholder
// of a plug-in that was not opened, whose samples take all of its MIDI.

#include "base/system/Clock.h"
#include "formats/documents/InstrumentFiles.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/engine/PlayerEngine.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/plugins/AudioPluginPlaceholderDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/model/HostedPluginInstrumentFile.h"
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

// A stopwatch clock the test moves by hand, in microseconds.
int64_t gLiveTestMicroseconds = 0;
bool LiveTestFrequency(int64_t* frequency) {
  *frequency = 1000000;
  return true;
}
int64_t LiveTestCounter() { return gLiveTestMicroseconds; }
uint32_t LiveTestTicks() { return static_cast<uint32_t>(gLiveTestMicroseconds / 1000); }
const TStopwatchClock kLiveTestClock{&LiveTestFrequency, &LiveTestCounter, &LiveTestTicks};
struct TLiveTestClockScope {
  TLiveTestClockScope() { SetStopwatchClock(&kLiveTestClock); }
  ~TLiveTestClockScope() { SetStopwatchClock(nullptr); }
};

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
  const TPtr<TStopRawSampleTriggerCommand> stop(new TStopRawSampleTriggerCommand(&Input(), 1, 0, 0, 0, 63, 0, 0));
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
  const TPtr<TStopRawSampleTriggerCommand> own(new TStopRawSampleTriggerCommand(&Input(), 1, 0, 0, 0, 60, 0, 0));
  const TPtr<TStopRawSampleTriggerCommand> other(new TStopRawSampleTriggerCommand(&Input(), 1, 0, 0, 0, 61, 0, 0));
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

// Each wrapper reads its time since arrival when the audio thread runs it: a note-off that
// arrived just after its note-on, but was taken half a millisecond later (the note-on's work
// took that long), would come out older and be due first, leaving the key's record behind.
TEST_F(LiveInputTest, CompensatedEventsKeepTheirArrivalOrder) {
  TPlayerEngine& engine = Start();
  Devices().mCompensateJitterOnPlayback = true;
  const TLiveTestClockScope clock;
  gLiveTestMicroseconds = 1000000;
  const TPtr<TCommand> on(new TMidiToAudioCommand(
      new TProcessNoteOnCommand(&Input(), 0, kSamples, -1, 60, 100, kColumnNote, 0), true));
  gLiveTestMicroseconds += 10;
  const TPtr<TCommand> off(
      new TMidiToAudioCommand(new TProcessNoteOffCommand(&Input(), 0, kSamples, 60, kColumnNote, 0), true));
  const TPtr<TCommand> later(new TMidiToAudioCommand(
      new TProcessNoteOnCommand(&Input(), 0, kSamples, -1, 62, 100, kColumnNote, 0), true));
  const int64_t blockStart = engine.CommandClock();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // 1 ms after its arrival: offset 256 - 48.
    gLiveTestMicroseconds += 990;
    on->Execute();
    // 1.49 ms after its arrival: offset 256 - 72 would be due before the note-on.
    gLiveTestMicroseconds += 500;
    off->Execute();
    later->Execute();
  }
  Blocks(engine, kBlock);
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
  EXPECT_EQ(TakeTriggers(), (std::vector<std::string>{"on 0 60 100", "off 0 60 100", "on 0 62 100"}));
  // The note-on kept its own distance from its arrival; the later events follow it.
  ASSERT_EQ(Input().ActiveNotes(62).size(), 1u);
  EXPECT_EQ(Input().ActiveNotes(62).front().mTimeStamp, blockStart + 208);
}

// Notes the engine's intake runs inside a block are stamped where they run, and a quantised
// note re-posted from there waits from its own position.
TEST_F(LiveInputTest, NotesRunAtAnOffsetAreStampedWithTheirPosition) {
  TPlayerEngine& engine = Start();
  Blocks(engine, kBlock);
  const int64_t blockStart = engine.CommandClock();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().PostNoteOn(kSamples, 0, -1, 60, 100, kColumnNote, 1, 100);
    Input().PostNoteOn(kSamples, 0, -1, 61, 100, kColumnNote, 1, 180);
  }
  Blocks(engine, kBlock);
  ASSERT_EQ(Input().ActiveNotes(60).size(), 1u);
  ASSERT_EQ(Input().ActiveNotes(61).size(), 1u);
  EXPECT_EQ(Input().ActiveNotes(60).front().mTimeStamp, blockStart + 100);
  EXPECT_EQ(Input().ActiveNotes(61).front().mTimeStamp, blockStart + 180);
}

// Which events of which source pass the MIDI settings and the ignored controllers. Instrument
// 0 sends to its MIDI output on channel 4, so what passes shows there.
TEST_F(LiveInputTest, TheMidiSettingsGateExternalEventsAndIgnoredControllersEveryone) {
  Start();
  enum class TKind { kController, kPitchBend, kPressure, kProgram };
  struct TCase {
    const char* mName;
    TKind mKind;
    int mSource;
    TObservableBaseType<bool> TFakeDeviceLayer::*mSettingOff;
    bool mIgnore7;
    const char* mSent;
  };
  TFakeDeviceLayer& devices = Devices();
  const TCase cases[] = {
      {"host controller", TKind::kController, 0, nullptr, false, "B3 07 64"},
      {"host controller, controllers off", TKind::kController, 0, &TFakeDeviceLayer::mRecordAndPlayControllers,
       false, nullptr},
      {"host pitch bend, controllers off", TKind::kPitchBend, 0, &TFakeDeviceLayer::mRecordAndPlayControllers, false,
       nullptr},
      {"editor pitch bend, controllers off", TKind::kPitchBend, 1, &TFakeDeviceLayer::mRecordAndPlayControllers,
       false, "E3 00 40"},
      {"instrument controller, controllers off", TKind::kController, 2, &TFakeDeviceLayer::mRecordAndPlayControllers,
       false, "B3 07 64"},
      {"ignored controller, host", TKind::kController, 0, nullptr, true, nullptr},
      {"ignored controller, editor", TKind::kController, 1, nullptr, true, nullptr},
      {"ignored controller, instrument", TKind::kController, 2, nullptr, true, nullptr},
      {"host pressure, pressure off", TKind::kPressure, 0, &TFakeDeviceLayer::mRecordAndPlayChannelPressure, false,
       nullptr},
      {"editor pressure, pressure off", TKind::kPressure, 1, &TFakeDeviceLayer::mRecordAndPlayChannelPressure, false,
       "D3 09 00"},
      {"host pressure, controllers off", TKind::kPressure, 0, &TFakeDeviceLayer::mRecordAndPlayControllers, false,
       "D3 09 00"},
      {"host program, programs off", TKind::kProgram, 0, &TFakeDeviceLayer::mRecordAndPlayProgramChanges, false,
       nullptr},
      {"host program", TKind::kProgram, 0, nullptr, false, "C3 05 00"},
  };
  for (const TCase& test : cases) {
    if (test.mSettingOff) {
      (devices.*test.mSettingOff) = false;
    }
    devices.SetIgnoredControllers(test.mIgnore7 ? std::vector<int>{1, 7} : std::vector<int>{});
    ClearOutputs();
    switch (test.mKind) {
      case TKind::kController:
        Input().PostController(kSamples, 0, 7, 100, THandler::kFlagPlay, test.mSource, 0);
        break;
      case TKind::kPitchBend:
        Input().PostPitchBend(kSamples, 0, 0, 64, THandler::kFlagPlay, test.mSource, 0);
        break;
      case TKind::kPressure:
        Input().PostChannelPressure(kSamples, 0, 9, THandler::kFlagPlay, test.mSource, 0);
        break;
      case TKind::kProgram:
        Input().PostProgramChange(kSamples, 0, 5, THandler::kFlagPlay, test.mSource, 0);
        break;
    }
    PumpUntilIdle();
    EXPECT_EQ(Sent(), test.mSent ? std::vector<std::string>{test.mSent} : std::vector<std::string>{}) << test.mName;
    // The processing applies the same gates to commands that bypassed the posting.
    ClearOutputs();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      switch (test.mKind) {
        case TKind::kController:
          Input().ProcessController(kSamples, 0, 7, 100, THandler::kFlagPlay, test.mSource);
          break;
        case TKind::kPitchBend:
          Input().ProcessPitchBend(kSamples, 0, 0, 64, THandler::kFlagPlay, test.mSource);
          break;
        case TKind::kPressure:
          Input().ProcessChannelPressure(kSamples, 0, 9, THandler::kFlagPlay, test.mSource);
          break;
        case TKind::kProgram:
          Input().ProcessProgramChange(kSamples, 0, 5, THandler::kFlagPlay, test.mSource);
          break;
      }
    }
    EXPECT_EQ(Sent(), test.mSent ? std::vector<std::string>{test.mSent} : std::vector<std::string>{}) << test.mName;
    if (test.mSettingOff) {
      (devices.*test.mSettingOff) = true;
    }
  }
  // Without the play flag nothing plays.
  devices.SetIgnoredControllers({});
  ClearOutputs();
  Input().PostController(kSamples, 0, 7, 100, 0, 1, 0);
  PumpUntilIdle();
  EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(LiveInputTest, PitchBendAndPressureSetTheInstrumentsControllerValues) {
  TPlayerEngine& engine = Start();
  const TPlayerInstrumentGlobalProperties& properties = engine.PlayerSong().Instrument(kSynth)->GlobalProperties();
  struct TCase {
    int mLow;
    int mHigh;
    float mValue;
  };
  for (const TCase& test : {TCase{0, 64, 8192.0f / 16383.0f}, TCase{127, 127, 1.0f}, TCase{0, 0, 0.0f}}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessPitchBend(kSynth, 0, test.mLow, test.mHigh, THandler::kFlagPlay, 0);
    EXPECT_FLOAT_EQ(properties.MacroAt(-1)->NormalizedValue(), test.mValue) << test.mLow << " " << test.mHigh;
  }
  EXPECT_NEAR(8192.0f / 16383.0f, 0.50003f, 1e-5f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessChannelPressure(-1, -1, 127, THandler::kFlagPlay, 1);
  }
  EXPECT_FLOAT_EQ(engine.PlayerSong().SelectedInstrument()->GlobalProperties().MacroAt(-3)->NormalizedValue(), 1.0f);
  // The plug-in instrument hears the bend too.
  ClearOutputs();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessPitchBend(kSynth, 0, 1, 64, THandler::kFlagPlay, 0);
  }
  EXPECT_EQ(Queued(), std::vector<std::string>{"E0 01 40"});
}

TEST_F(LiveInputTest, AftertouchSetsTheVolumeOfTheSoundingKeysColumn) {
  TPlayerEngine& engine = Start();
  NoteOn(kSamples, 0, 60, 100, kColumnNote);
  const int column = ColumnOf(60);
  ASSERT_GE(column, 0);
  const auto aftertouch = [&](int note, int value, int source = 1) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessAftertouch(-1, -1, note, value, THandler::kFlagPlay, source);
  };
  ClearOutputs();
  aftertouch(60, 127);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, column).NoteVolume(), 1.0f);
  EXPECT_EQ(Sent(), std::vector<std::string>{"A3 3C 7F"});
  aftertouch(60, 0);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, column).NoteVolume(), 0.0f);
  // Another source's key, a key that does not sound, one outside the notes: nothing.
  aftertouch(60, 90, 0);
  aftertouch(61, 90);
  aftertouch(120, 90);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, column).NoteVolume(), 0.0f);
  // Instrument input without a column: the key sounds, but aftertouch has nothing to act on.
  NoteOn(kSamples, 1, 64, 100, THandler::kFlagPlay, 2);
  ASSERT_EQ(ColumnOf(64), -1);
  aftertouch(64, 50, 2);
  for (int other = 0; other < THandler::kColumnCount; ++other) {
    EXPECT_FLOAT_EQ(VoiceSet(engine, 1, other).NoteVolume(), 1.0f) << other;
  }
  // The host's aftertouch setting off drops it.
  Devices().mRecordAndPlayAftertouch = false;
  NoteOn(kSamples, 0, 62, 100, kColumnNote, 0);
  aftertouch(62, 30, 0);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, ColumnOf(62)).NoteVolume(), 100.0f / 127.0f);
}

TEST_F(LiveInputTest, TheSustainControllerHoldsSampleNotesAndReachesExternalInstruments) {
  TPlayerEngine& engine = Start();
  const auto controller = [&](int instrument, int number, int value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessController(instrument, 0, number, value, THandler::kHostMidiFlags, 1);
  };
  // A sample instrument: the pedal holds the key's note.
  controller(kPedalSamples, 64, 127);
  NoteOn(kPedalSamples, 0, 60, 100, kColumnNote | THandler::kFlagSustainPedal);
  NoteOff(kPedalSamples, 0, 60, kColumnNote | THandler::kFlagSustainPedal);
  EXPECT_EQ(Input().ActiveNotes(60).size(), 1u);
  controller(kPedalSamples, 64, 0);
  EXPECT_TRUE(Input().ActiveNotes(60).empty());
  // An instrument with a MIDI output gets the controller itself, and the plug-in instrument.
  ClearOutputs();
  controller(kSamples, 64, 127);
  EXPECT_EQ(Sent(), std::vector<std::string>{"B3 40 7F"});
  controller(kSynth, 64, 127);
  EXPECT_EQ(Queued(), std::vector<std::string>{"B0 40 7F"});
  // A plain controller reaches the instrument's own handling (7: volume).
  controller(kPedalSamples, 7, 0);
  PumpUntilIdle();
  EXPECT_FLOAT_EQ(engine.PlayerSong().Instrument(kPedalSamples)->GlobalProperties().mVolume.Value(), 0.0f);
}

TEST_F(LiveInputTest, ProgramChangesSwitchPhrasesAndMidiProgramsOnTheGuiThread) {
  Start();
  TKorvaneInstrument& samples = *Song().Instruments().At(kSamples);
  TKorvaneInstrument& phrases = *Song().Instruments().At(kPedalSamples);
  TKorvaneInstrument& empty = *Song().Instruments().At(3);
  const int emptyProgram = empty.PhraseGenerator().ActivePhraseProgramValue();
  ClearOutputs();
  // Neither phrases nor a MIDI output: nothing changes.
  Input().PostProgramChange(3, 0, 9, THandler::kHostMidiFlags, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(empty.PhraseGenerator().ActivePhraseProgramValue(), emptyProgram);
  EXPECT_EQ(empty.MidiGenerator().mProgram.Value(), -1);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  // With phrases: 127 the key map, 0 no phrase.
  Input().PostProgramChange(kPedalSamples, 0, 127, THandler::kHostMidiFlags, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(phrases.PhraseGenerator().ActivePhraseProgramValue(), TInstrumentPhraseGenerator::kKeymapProgram);
  Input().PostProgramChange(kPedalSamples, 0, 0, THandler::kHostMidiFlags, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(phrases.PhraseGenerator().ActivePhraseProgramValue(), TInstrumentPhraseGenerator::kNoPhraseProgram);
  EXPECT_EQ(phrases.MidiGenerator().mProgram.Value(), -1);
  // With a MIDI output: the generator's program follows, and the output hears it.
  Input().PostProgramChange(kSamples, 0, 12, THandler::kHostMidiFlags, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(samples.MidiGenerator().mProgram.Value(), 12);
  EXPECT_EQ(Sent(), std::vector<std::string>{"C3 0C 00"});
  // The selected instrument for -1; an instrument outside the list is dropped.
  Song().mSelectedInstrumentIndex = kPedalSamples;
  PumpUntilIdle();
  Input().PostProgramChange(-1, -1, 127, THandler::kHostMidiFlags, 0, 0);
  Input().PostProgramChange(7, -1, 3, THandler::kHostMidiFlags, 0, 0);
  PumpUntilIdle();
  EXPECT_EQ(phrases.PhraseGenerator().ActivePhraseProgramValue(), TInstrumentPhraseGenerator::kKeymapProgram);
}

TEST_F(LiveInputTest, ThePhraseEditorsNoteOffsReleaseTheSelectedTracksColumns) {
  TPlayerEngine& engine = Start();
  Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 4;
  PumpUntilIdle();
  for (int key = 0; key < 6; ++key) {
    NoteOn(kSamples, 0, 40 + key, 100, kColumnNote);
  }
  NoteOn(kSamples, 1, 60, 100, kColumnNote);
  for (int column = 0; column < 6; ++column) {
    ASSERT_TRUE(VoiceSet(engine, 0, column).IsNoteHeld()) << column;
  }
  ClearOutputs();
  // A column that plays nothing: nothing changes.
  Input().PostColumnNoteOff(8);
  PumpUntilIdle();
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  for (int column = 0; column < 6; ++column) {
    EXPECT_TRUE(VoiceSet(engine, 0, column).IsNoteHeld()) << column;
  }
  Input().PostColumnNoteOff(5);
  PumpUntilIdle();
  EXPECT_FALSE(VoiceSet(engine, 0, 5).IsNoteHeld());
  EXPECT_TRUE(VoiceSet(engine, 0, 4).IsNoteHeld());
  // The row: exactly the four visible columns of the selected track.
  Input().PostColumnNoteOffRow();
  PumpUntilIdle();
  for (int column = 0; column < 4; ++column) {
    EXPECT_FALSE(VoiceSet(engine, 0, column).IsNoteHeld()) << column;
  }
  EXPECT_TRUE(VoiceSet(engine, 0, 4).IsNoteHeld());
  EXPECT_TRUE(VoiceSet(engine, 1, 0).IsNoteHeld());
}

TEST_F(LiveInputTest, ControllerInputPlaysWithoutAllocating) {
  TPlayerEngine& engine = Start();
  NoteOn(-1, -1, 60, 100, kColumnNote, 0);
  Blocks(engine, kBlock);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int round = 0; round < 4; ++round) {
      Input().PostAftertouch(-1, -1, 60, 20 + round, THandler::kHostMidiFlags, 0, 10);
      Input().PostController(-1, -1, 1, 30 + round, THandler::kHostMidiFlags, 0, 20);
      Input().PostController(kSynth, 0, 74, 30 + round, THandler::kHostMidiFlags, 0, 30);
      Input().PostPitchBend(-1, -1, 0, 64 + round, THandler::kHostMidiFlags, 0, 40);
      Input().PostChannelPressure(-1, -1, 50 + round, THandler::kHostMidiFlags, 0, 50);
      Input().PostProgramChange(kSynth, 0, round, THandler::kHostMidiFlags, 0, 60);
      Input().PostColumnNoteOff(11);
      Blocks(engine, kBlock);
    }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, ColumnOf(60)).NoteVolume(), 23.0f / 127.0f);
}

namespace {

constexpr int kLoadedKeys = 3;

// The plug-in's song (a replaced instrument keeps its plug-in device), with an instrument file
// saved where plug-in hosting was on loaded over the empty instrument, as the host's state
// load does: the instrument's plug-in slot holds the device of a plug-in that does not open
// here, whose audio side is a placeholder that renders nothing.
class HostedPluginInstrumentLiveInputTest : public LiveInputTest {
protected:
  TPtr<TKorvaneSong> MakeSong() const override {
    return TPtr<TKorvaneSong>(new TKorvaneSong(TKorvaneSong::kSongFlagKeepMidiOutputDevices |
                                               TKorvaneSong::kSongFlagKeepInstrumentPlugins));
  }

  TPlayerEngine& StartWithLoadedInstrument() {
    TPlayerEngine& engine = Start();
    Song().mSelectedInstrumentIndex = kLoadedKeys;
    const std::vector<uint8_t> file = HostedPluginInstrumentFile();
    EXPECT_FALSE(file.empty());
    LoadInstrumentFromMemory(Song(), file, TString(u"Far Keys.xkvi"));
    PumpUntilIdle();
    const TKorvaneInstrument& loaded = *Song().Instruments().At(kLoadedKeys);
    const TAudioPluginDevice* device = loaded.PluginGenerator().PluginDevice().Node();
    EXPECT_TRUE(device && !device->HasPluginInstance() && device->mPluginIdentifier.Value() == TString(u"5A6B7C8D"));
    EXPECT_GT(loaded.SampleGenerator().Samples().At(0)->FrameCount(), 0);
    const TPlayerInstrumentPluginGenerator& plugin = engine.PlayerSong().Instrument(kLoadedKeys)->PluginGenerator();
    EXPECT_NE(dynamic_cast<TAudioPluginPlaceholderDspDevice*>(plugin.AttachedDevice()), nullptr);
    EXPECT_TRUE(plugin.HoldsPluginDevice());
    return engine;
  }

  void Controller(int instrument, int number, int value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessController(instrument, 0, number, value, THandler::kHostMidiFlags, 1);
  }
  void Aftertouch(int instrument, int note, int value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessAftertouch(instrument, 0, note, value, THandler::kFlagPlay, 1);
  }
};

}  // namespace

TEST_F(HostedPluginInstrumentLiveInputTest, ControllersReachTheMacrosBesideAPlaceholder) {
  TPlayerEngine& engine = StartWithLoadedInstrument();
  TPlayerInstrumentGlobalProperties& properties = engine.PlayerSong().Instrument(kLoadedKeys)->GlobalProperties();
  struct TCase {
    const char* mName;
    int mController;
    int mValue;
    int mMacro;
    float mExpected;
  };
  const TCase cases[] = {
      {"macro 1", 70, 127, 0, 1.0f},
      {"macro 8", 77, 0, 7, 0.0f},
      {"modulation wheel", 1, 127, -2, 1.0f},
  };
  for (const TCase& test : cases) {
    Controller(kLoadedKeys, test.mController, test.mValue);
    EXPECT_FLOAT_EQ(properties.MacroAt(test.mMacro)->NormalizedValue(), test.mExpected) << test.mName;
  }
  Controller(kLoadedKeys, 7, 0);
  PumpUntilIdle();
  EXPECT_FLOAT_EQ(properties.mVolume.Value(), 0.0f);
}

TEST_F(HostedPluginInstrumentLiveInputTest, ThePedalHoldsTheSamplesAndKeyPressureReachesThemBesideAPlaceholder) {
  TPlayerEngine& engine = StartWithLoadedInstrument();
  const uint32_t flags = kColumnNote | THandler::kFlagSustainPedal;
  const int key = kHostedPluginInstrumentFirstKey + 12;
  Controller(kLoadedKeys, 64, 127);
  NoteOn(kLoadedKeys, 0, key, 100, flags);
  const int column = ColumnOf(key);
  ASSERT_GE(column, 0);
  ASSERT_TRUE(VoiceSet(engine, 0, column).IsNoteHeld());
  // The key goes up under the pedal: the sample keeps sounding, and its key pressure still
  // sets the column's volume.
  NoteOff(kLoadedKeys, 0, key, flags);
  EXPECT_EQ(Input().ActiveNotes(key).size(), 1u);
  EXPECT_TRUE(!Input().ActiveNotes(key).empty() && Input().ActiveNotes(key).front().mReleasedUnderPedal);
  EXPECT_TRUE(VoiceSet(engine, 0, column).IsNoteHeld());
  Aftertouch(kLoadedKeys, key, 127);
  EXPECT_FLOAT_EQ(VoiceSet(engine, 0, column).NoteVolume(), 1.0f);
  Blocks(engine, 4 * kBlock);
  EXPECT_TRUE(VoiceSet(engine, 0, column).IsNoteHeld());
  // Pedal up: the note ends.
  Controller(kLoadedKeys, 64, 0);
  EXPECT_TRUE(Input().ActiveNotes(key).empty());
  EXPECT_FALSE(VoiceSet(engine, 0, column).IsNoteHeld());
  // Without the pedal a note-off releases the sample at once.
  NoteOn(kLoadedKeys, 0, key, 100, flags);
  const int again = ColumnOf(key);
  ASSERT_GE(again, 0);
  NoteOff(kLoadedKeys, 0, key, flags);
  EXPECT_TRUE(Input().ActiveNotes(key).empty());
  EXPECT_FALSE(VoiceSet(engine, 0, again).IsNoteHeld());
}
