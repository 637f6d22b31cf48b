// Raw sample triggers of the live input: which part of the edited sample plays, through which
// channel, and when its automatic stop comes; a key released early, an empty sample or a bad
// index; and the trigger step without allocation.

#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "player/engine/PlayerEngine.h"
#include "player/live/NoteOnOffInputCommands.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

using THandler = TNoteOnOffInputHandler;

// Passed to the note-on and the note-off alike, so that the release is handled as the same kind of
// trigger as the press.
constexpr uint32_t kRawFlags = THandler::kFlagPlay | THandler::kFlagAllocateColumn | THandler::kFlagRawSampleTrigger;
// Instrument indices in the song that Build makes: Start fills the first sample of kSamples, while
// kEmpty stays without sample data.
constexpr int kSamples = 0;
constexpr int kEmpty = 3;
// Two seconds at 44.1 kHz. With the engine at the same rate, note 48 plays one sample frame per
// output frame, so lengths can be compared directly.
constexpr int kSampleFrames = 88200;

// Feeds key events straight into the live input handler. A note-on starts the sound and lists a
// stop command; Run then moves the engine's time forward until the stop is due and leaves the
// list, and Sounding tells whether column 0 of track 0 is still heard. A test calls Start first,
// since it sets the rate, the block size and the sample data that the frame counts rest on.
class RawSampleTriggerTest : public PlayerSongRoutingTest {
protected:
  // A 44.1 kHz engine and a 44.1 kHz stereo sample of 88200 frames, left at 0.25 and right at
  // 0.5, all of it displayed.
  TPlayerEngine& Start() {
    TPlayerEngine& engine = Build();
    {
      // The audio role is held for the rate change only; the document edits and the pump further
      // down run without it.
      const TScopedThreadRole audio(kThreadRoleAudio);
      engine.SetSampleRate(44100);
    }
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, kBlock);
    TSample& sample = Sample();
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(sample.CreateSampleBuffer(kSampleFrames, 2, 16, 44100));
    std::fill_n(sample.ChannelData(0), kSampleFrames, 0.25f);
    std::fill_n(sample.ChannelData(1), kSampleFrames, 0.5f);
    sample.mDisplayStart = 0;
    sample.mDisplayLength = kSampleFrames;
    PumpUntilIdle();
    return engine;
  }
  TSample& Sample() { return *Song().GetInstrument(kSamples)->SampleGenerator().Samples().At(0); }
  // Takes -1, -1 for no selection and two equal values for a mere position. The ends may come in
  // either order.
  void Select(int start, int end) {
    Sample().mSelectionRangeStart = start;
    Sample().mSelectionRangeEnd = end;
    PumpUntilIdle();
  }
  static THandler& Input() { return *THandler::Instance(); }
  void NoteOn(int instrument, int note, int sample = -1) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessNoteOn(instrument, 0, sample, note, 127, kRawFlags, THandler::kSourceEditor);
  }
  void NoteOff(int instrument, int note) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Input().ProcessNoteOff(instrument, 0, note, kRawFlags, THandler::kSourceEditor);
  }
  // Splits the time into blocks of at most kBlock frames, which is all the channel buffers hold:
  // 44099 frames become 172 blocks of 256 and one of 67.
  void Run(TPlayerEngine& engine, int frames) {
    while (frames > 0) {
      const int block = std::min(frames, kBlock);
      ProcessBlock(engine, mInputs, mOutputs, block, nullptr);
      frames -= block;
    }
  }
  // The frames until the stop of the one trigger has run (-1: none was listed), in steps of
  // `grain`.
  int FramesUntilStopped(TPlayerEngine& engine, int grain, int limit) {
    // The list is looked at only between steps, so the result is rounded up to a multiple of
    // `grain`. A stop that never comes ends the loop at `limit`.
    if (Input().RawTriggerStops().empty()) {
      return -1;
    }
    int frames = 0;
    while (!Input().RawTriggerStops().empty() && frames < limit) {
      Run(engine, grain);
      frames += grain;
    }
    return frames;
  }
  bool Sounding(TPlayerEngine& engine, int column = 0) { return engine.PlayerSong().IsColumnSounding(0, column); }

  static constexpr int kBlock = 256;
  TEngineTestChannels mInputs{1, kBlock};
  TEngineTestChannels mOutputs{1, kBlock};
};

}  // namespace

TEST_F(RawSampleTriggerTest, TheSelectionLastsItsFramesAtThePlayedPitch) {
  TPlayerEngine& engine = Start();
  // The selection is given backwards and still has to count as 45100 - 1000 = 44100 frames.
  Select(45100, 1000);
  struct TCase {
    int mNote;
    int mFrames;
  };
  // An octave up from 48 reads twice as fast and halves the time to 22050 frames; an octave down
  // doubles it to 88200.
  for (const TCase& c : {TCase{48, 44100}, TCase{60, 22050}, TCase{36, 88200}}) {
    NoteOn(kSamples, c.mNote);
    ASSERT_EQ(Input().RawTriggerStops().size(), 1u) << c.mNote;
    EXPECT_TRUE(Sounding(engine)) << c.mNote;
    // One frame short of the end the stop must still be waiting. The two frames run next step over
    // the end, so both sides of the boundary are checked.
    Run(engine, c.mFrames - 1);
    EXPECT_EQ(Input().RawTriggerStops().size(), 1u) << c.mNote;
    EXPECT_TRUE(Sounding(engine)) << c.mNote;
    Run(engine, 2);
    EXPECT_TRUE(Input().RawTriggerStops().empty()) << c.mNote;
    // The voice gets one more block to die away before silence is expected.
    Run(engine, kBlock);
    EXPECT_FALSE(Sounding(engine)) << c.mNote;
    // The live note record stays for the key's note-off.
    EXPECT_EQ(Input().ActiveNotes(c.mNote).size(), 1u) << c.mNote;
    NoteOff(kSamples, c.mNote);
    EXPECT_TRUE(Input().ActiveNotes(c.mNote).empty());
  }
}

TEST_F(RawSampleTriggerTest, TheRangeComesFromTheSelectionOrTheDisplay) {
  TPlayerEngine& engine = Start();
  struct TCase {
    int mStart;
    int mEnd;
    int mDisplayStart;
    int mDisplayLength;
    int mFrames;
  };
  // No selection: the display; a position: from there to the display's end; a selection or
  // display beyond the data: what the data holds.
  for (const TCase& c : {TCase{-1, -1, 4096, 8192, 8192}, TCase{6000, 6000, 4096, 8192, 6288},
                         TCase{-1, -1, 80000, 20000, 8200}, TCase{80000, 120000, 0, 88200, 8200}}) {
    // Worked through: a position at 6000 in a display from 4096 to 12288 leaves 6288 frames, and a
    // start at 80000 leaves 88200 - 80000 = 8200, however far the display or selection goes on.
    Sample().mDisplayStart = c.mDisplayStart;
    Sample().mDisplayLength = c.mDisplayLength;
    Select(c.mStart, c.mEnd);
    NoteOn(kSamples, 48);
    // The expected value is the next multiple of 16 above the length, because a stop due exactly
    // at a block's end runs in the following block: 8192 gives 8208, 6288 gives 6304 and 8200
    // gives 8208.
    EXPECT_EQ(FramesUntilStopped(engine, 16, kSampleFrames), (c.mFrames + 16) / 16 * 16) << c.mStart;
    NoteOff(kSamples, 48);
    Run(engine, kBlock);
  }
}

TEST_F(RawSampleTriggerTest, TheSelectedChannelChoosesTheOutputSide) {
  TPlayerEngine& engine = Start();
  struct TCase {
    int mSelectedChannel;
    int mStart;
    bool mLeft;
    bool mRight;
  };
  // Channel 1 is the right side, 0 the left and 2 both. The last case has channel 1 chosen but no
  // selection, and then both sides play: the choice counts only together with a selection.
  for (const TCase& c : {TCase{1, 0, false, true}, TCase{0, 0, true, false}, TCase{2, 0, true, true},
                         TCase{1, -1, true, true}}) {
    Sample().mSelectedChannel.SetValue(c.mSelectedChannel);
    Select(c.mStart, c.mStart == -1 ? -1 : 40000);
    NoteOn(kSamples, 48);
    Run(engine, 4 * kBlock);
    // The buffers hold only the latest block, so this is the last frame of the fourth, well past
    // the note's start.
    const float left = std::abs(mOutputs.LeftChannel(0)[kBlock - 1]);
    const float right = std::abs(mOutputs.RightChannel(0)[kBlock - 1]);
    EXPECT_EQ(left > 1e-4f, c.mLeft) << c.mSelectedChannel << " " << left;
    EXPECT_EQ(right > 1e-4f, c.mRight) << c.mSelectedChannel << " " << right;
    NoteOff(kSamples, 48);
    // Lets the released voice ring out, as its remains would otherwise sound on a side that the
    // next case expects to be silent.
    Run(engine, 8 * kBlock);
  }
}

TEST_F(RawSampleTriggerTest, ABeatSyncedSampleStopsAfterItsLines) {
  TPlayerEngine& engine = Start();
  Sample().mBeatSyncIsActive = true;
  Sample().mBeatSyncLines = 4;
  Select(-1, -1);
  // One block is processed first so that the tick counter has its samples per line when it is
  // read.
  Run(engine, kBlock);
  const double perLine = engine.TickTimeCounter().mNominalUnshuffledSamplesPerLine;
  ASSERT_GT(perLine, 0.0);
  NoteOn(kSamples, 60);
  const int frames = FramesUntilStopped(engine, 16, 100 * kSampleFrames);
  // Note 60 would play the displayed 88200 frames in 44100, but with beat sync the four lines set
  // the length. The tolerance is two steps of 16 frames, as the measured time is rounded up to a
  // step.
  EXPECT_NEAR(frames, 4 * perLine, 32.0);
}

TEST_F(RawSampleTriggerTest, AnEarlyReleaseEndsTheSoundAndTheStopThenDoesNothing) {
  TPlayerEngine& engine = Start();
  Select(1000, 45100);
  NoteOn(kSamples, 48);
  // Holding a reference keeps the command alive after the handler drops it. Its flag can then
  // still be read, and its address cannot be reused by the new stop it is compared with at the
  // end.
  const TPtr<TStopRawSampleTriggerCommand> stop = Input().RawTriggerStops().front();
  Run(engine, 1000);
  NoteOff(kSamples, 48);
  EXPECT_TRUE(stop->mCancelled);
  Run(engine, 8 * kBlock);
  EXPECT_FALSE(Sounding(engine));
  // The same key again plays a fresh trigger, which the old stop must not end.
  NoteOn(kSamples, 48);
  // The old stop would be due 44100 - 1000 - 2048 = 41052 frames after the second key press, which
  // lies inside these 43100 frames; the new one is due only at 44100.
  Run(engine, 44100 - 1000);
  EXPECT_TRUE(Sounding(engine));
  EXPECT_EQ(Input().RawTriggerStops().size(), 1u);
  EXPECT_NE(Input().RawTriggerStops().front().Get(), stop.Get());
}

TEST_F(RawSampleTriggerTest, NothingPlaysWithoutDataOrAValidSample) {
  TPlayerEngine& engine = Start();
  struct TCase {
    int mInstrument;
    int mSample;
    // A sample index the live input refuses drops the whole event; an empty sample still
    // leaves the key's record for its note-off.
    size_t mRecords;
  };
  // A sample of -1 is the default and names no particular sample, so only the instrument's lack of
  // data counts. The indices 5 and -7 are outside the list on either side.
  for (const TCase& c : {TCase{kEmpty, -1, 1}, TCase{kSamples, 5, 0}, TCase{kSamples, -7, 0}}) {
    NoteOn(c.mInstrument, 50, c.mSample);
    EXPECT_TRUE(Input().RawTriggerStops().empty()) << c.mInstrument << " " << c.mSample;
    Run(engine, kBlock);
    EXPECT_FALSE(Sounding(engine)) << c.mInstrument << " " << c.mSample;
    EXPECT_EQ(Input().ActiveNotes(50).size(), c.mRecords) << c.mInstrument << " " << c.mSample;
    NoteOff(c.mInstrument, 50);
  }
}

TEST_F(RawSampleTriggerTest, TheLengthOfAStepThatDoesNotAdvanceIsNoneAndHugeOnesAreClamped) {
  EXPECT_EQ(THandler::RawTriggerLength(44100, 0), -1);
  EXPECT_EQ(THandler::RawTriggerLength(44100, -5), -1);
  // The step is a fixed-point number with 32 fraction bits, so 1 << 32 is one sample frame per
  // output frame and keeps the length, while 1 << 33 halves it.
  EXPECT_EQ(THandler::RawTriggerLength(44100, int64_t{1} << 32), 44100);
  EXPECT_EQ(THandler::RawTriggerLength(44100, int64_t{1} << 33), 22050);
  // The true quotient would be 2 to the power of 72, beyond even 64 bits, so the result stops at
  // the largest int.
  EXPECT_EQ(THandler::RawTriggerLength(int64_t{1} << 40, 1), INT_MAX);
}

TEST_F(RawSampleTriggerTest, TriggersAndTheirStopsAllocateNothingOnTheAudioThread) {
  TPlayerEngine& engine = Start();
  Select(0, 2000);
  // One full trigger runs before the counting starts, so that one-time work on first use is not
  // counted.
  NoteOn(kSamples, 60);
  Run(engine, 2 * 2000);
  NoteOff(kSamples, 60);
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int round = 0; round < 8; ++round) {
      NoteOn(kSamples, 60);
      // The selection lasts 1000 frames at note 60. The key goes up after 512, so each round
      // cancels its stop early, and the 1024 frames that follow carry the time past the point
      // where it was due.
      Run(engine, 2 * kBlock);
      NoteOff(kSamples, 60);
      Run(engine, 4 * kBlock);
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(RawSampleTriggerTest, AFullStopListTakesNoFurtherStopAndNeverGrows) {
  TPlayerEngine& engine = Start();
  Select(0, 2000);
  std::vector<TPtr<TStopRawSampleTriggerCommand>>& stops = Input().RawTriggerStops();
  // The capacity is the handler's reserve. Pushing beyond it would make the vector reallocate on
  // the audio thread, so a full list has to refuse the entry.
  const std::size_t room = stops.capacity();
  ASSERT_EQ(room, THandler::kReservedRawTriggerStops);
  while (stops.size() < room) {
    stops.push_back(TPtr<TStopRawSampleTriggerCommand>(new TStopRawSampleTriggerCommand(&Input(), 1, 0, 0, 0, 10, 0, 0)));
  }
  NoteOn(kSamples, 60);
  EXPECT_EQ(stops.size(), room);
  EXPECT_EQ(stops.capacity(), room);
  // The sound plays on until its key goes up.
  Run(engine, 4 * 2000);
  // 8000 frames have passed, eight times the 1000 after which a listed stop would have ended the
  // sound.
  EXPECT_TRUE(Sounding(engine));
  NoteOff(kSamples, 60);
  Run(engine, 8 * kBlock);
  EXPECT_FALSE(Sounding(engine));
}
