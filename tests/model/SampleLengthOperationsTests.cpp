// Deleting, trimming and inserting silence through the sample processor: the frames of every
// channel, the loop, the slice markers, the view and the names after each case, and undo and
// redo of each edit back to the same bytes.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SampleProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A run of the original channel's frames [mFrom, mTo), or mTo zeros when mFrom is -1.
struct TRun {
  // With mFrom at -1, mTo is a count and not an end: {-1, 50} is fifty zeros, while {100, 150} is
  // the fifty frames from 100 to 149.
  int mFrom;
  int mTo;
};
using TRuns = std::vector<TRun>;

// Numbering starts at 1, so no original frame can be mistaken for inserted silence, and channels
// stay distinct up to 10000 frames: frame 0 is 1 in the left channel and 10001 in the right one.
class SampleLengthOperationsTest : public SampleProcessorTest {
protected:
  // Frame i of channel c holds i + 1 + 10000 c: every frame tells where it came from.
  static float Original(int channel, int frame) { return float(frame + 1 + 10000 * channel); }
  // Tests that compare with Expected use the default of 32 bits. The 16-bit sample of the undo
  // test is compared only with data read back from the sample itself, so it needs no exact match
  // with Original.
  void MakeNumberedSample(int frames, int channels, int bits = 32) const {
    TChannels data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int channel = 0; channel < channels; ++channel) {
      for (int frame = 0; frame < frames; ++frame) {
        data[size_t(channel)][size_t(frame)] = Original(channel, frame);
      }
    }
    MakeSample(data, bits);
  }
  // Joins the runs in the order given. {{0, 100}, {-1, 50}, {100, 1000}} gives 100 original
  // frames, 50 zeros and 900 more original frames, 1050 values in all.
  static std::vector<float> Expected(int channel, const TRuns& runs) {
    std::vector<float> values;
    for (const TRun& run : runs) {
      for (int i = 0; i < (run.mFrom < 0 ? run.mTo : run.mTo - run.mFrom); ++i) {
        values.push_back(run.mFrom < 0 ? 0.0f : Original(channel, run.mFrom + i));
      }
    }
    return values;
  }
  // Adds to the markers already there, which is why tests that run several cases on one sample
  // delete all markers between them.
  void AddMarkers(const std::vector<int>& positions) const {
    for (const int position : positions) {
      Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(uint32_t(position)), false);
    }
  }
  std::vector<int> Markers() const {
    std::vector<int> positions;
    for (int i = 0; i < Sample().SliceMarkers().Count(); ++i) {
      positions.push_back(int(Sample().SliceMarkers().At(i)->mSamplePosition.Value()));
    }
    return positions;
  }
  std::pair<int, int> Loop() const { return {int(Sample().mLoopStart.Value()), int(Sample().mLoopEnd.Value())}; }
  std::pair<int, int> Selection() const {
    return {Sample().mSelectionRangeStart.Value(), Sample().mSelectionRangeEnd.Value()};
  }
};

TEST_F(SampleLengthOperationsTest, EveryCaseMovesFramesLoopAndMarkers) {
  struct TCase {
    const char* name;
    int kind;
    int channels;
    // The channel is 0 for left, 1 for right and 2 for both; mono cases use 2 as well. The
    // selection is half open, so 100 to 200 covers 100 frames.
    int start, end, channel;
    std::pair<int, int> loop;
    std::vector<int> markers;
    std::vector<TRuns> frames;  // per channel of the result
    std::pair<int, int> loopAfter;
    std::vector<int> markersAfter;
    std::pair<int, int> selectionAfter;
  };
  const int kDelete = TSampleProcessor::kDeleteSelection;
  const int kTrim = TSampleProcessor::kTrim;
  const int kSilence = TSampleProcessor::kInsertSilence;
  // For a deletion of 100 to 200 out of 1000 frames, loop ends behind the gap move back by 100 and
  // ends inside it land on 100. A loop of 120 to 180 would thus be empty, and becomes the whole
  // sample, 0 to 900. With a gap of 100 to 600, the loop 300 to 800 becomes 100 to 300: its start
  // falls on the gap, its end moves by 500. Deleting in one channel of two fills that channel's
  // tail with zeros, so length and loop stay, yet the markers still move.
  const TCase cases[] = {
      {"delete: a loop after the gap moves back", kDelete, 1, 100, 200, 2, {300, 800}, {}, {{{0, 100}, {200, 1000}}},
       {200, 700}, {}, {100, 100}},
      {"delete: a loop starting inside the gap starts at it", kDelete, 1, 100, 200, 2, {150, 800}, {},
       {{{0, 100}, {200, 1000}}}, {100, 700}, {}, {100, 100}},
      {"delete: a loop ending inside the gap ends at it", kDelete, 1, 100, 200, 2, {0, 150}, {},
       {{{0, 100}, {200, 1000}}}, {0, 100}, {}, {100, 100}},
      {"delete: a loop inside the gap becomes the whole sample", kDelete, 1, 100, 200, 2, {120, 180}, {},
       {{{0, 100}, {200, 1000}}}, {0, 900}, {}, {100, 100}},
      {"delete: a long gap over the loop start", kDelete, 1, 100, 600, 2, {300, 800}, {}, {{{0, 100}, {600, 1000}}},
       {100, 300}, {}, {100, 100}},
      {"delete: markers inside and at both ends go, later ones move back", kDelete, 1, 100, 200, 2, {0, 1000},
       {50, 100, 150, 200, 201, 900}, {{{0, 100}, {200, 1000}}}, {0, 900}, {50, 101, 800}, {100, 100}},
      {"delete in the left channel keeps the length", kDelete, 2, 100, 200, 0, {300, 800}, {100, 200, 300},
       {{{0, 100}, {200, 1000}, {-1, 100}}, {{0, 1000}}}, {300, 800}, {200}, {100, 100}},
      {"delete in the right channel keeps the length", kDelete, 2, 0, 10, 1, {0, 1000}, {},
       {{{0, 1000}}, {{10, 1000}, {-1, 10}}}, {0, 1000}, {}, {0, 0}},
      {"trim keeps the selection; markers at and outside its ends go", kTrim, 1, 100, 300, 2, {50, 250},
       {100, 150, 300, 400}, {{{100, 300}}}, {0, 150}, {50}, {-1, -1}},
      {"trim: a loop reaching past the selection ends with it", kTrim, 1, 100, 300, 2, {200, 900}, {},
       {{{100, 300}}}, {100, 200}, {}, {-1, -1}},
      {"trim of the right channel gives a mono sample", kTrim, 2, 100, 300, 1, {0, 1000}, {}, {{{100, 300}}},
       {0, 200}, {}, {-1, -1}},
      {"trim of both channels keeps both", kTrim, 2, 0, 500, 2, {0, 1000}, {}, {{{0, 500}}, {{0, 500}}}, {0, 500},
       {}, {-1, -1}},
      {"silence goes before the selection, which moves back", kSilence, 1, 100, 150, 2, {120, 800}, {100, 101},
       {{{0, 100}, {-1, 50}, {100, 1000}}}, {170, 850}, {100, 151}, {100, 150}},
      {"silence after the loop leaves it", kSilence, 1, 100, 150, 2, {50, 100}, {}, {{{0, 100}, {-1, 50}, {100, 1000}}},
       {50, 100}, {}, {100, 150}},
      {"silence in the left channel pads the right one", kSilence, 2, 990, 1000, 0, {0, 1000}, {},
       {{{0, 990}, {-1, 10}, {990, 1000}}, {{0, 1000}, {-1, 10}}}, {0, 1010}, {}, {990, 1000}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    // All cases share one sample. Without emptying the buffer and the marker list, the markers of
    // one case would turn up in the results of the next.
    ASSERT_TRUE(Sample().CreateSampleBuffer(0, 0, 32, 44100));
    Sample().SliceMarkers().DeleteAllMarkers(false);
    MakeNumberedSample(1000, test.channels);
    Sample().mLoopStart = unsigned(test.loop.first);
    Sample().mLoopEnd = unsigned(test.loop.second);
    AddMarkers(test.markers);
    Sample().SetSelectionRange(test.start, test.end);
    Sample().SetSelectedChannel(test.channel);
    // Read after the whole setup, so that the check below counts only what ProcessSample adds:
    // exactly one step for every kind of edit.
    const int steps = UndoSteps();
    mProcessor->ProcessSample(test.kind);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // Has to stop the test on a mismatch, because the loop below uses the channel number as an
    // index into test.frames.
    ASSERT_EQ(Sample().ChannelCount(), int(test.frames.size()));
    for (int channel = 0; channel < Sample().ChannelCount(); ++channel) {
      // A mono result of one stereo channel holds that channel's frames.
      const int source = test.channels == 2 && test.frames.size() == 1 ? test.channel : channel;
      EXPECT_EQ(Data()[size_t(channel)], Expected(source, test.frames[size_t(channel)])) << "channel " << channel;
    }
    // A trim subtracts the selection start and clamps to the new length: with 100 to 300 kept, the
    // loop 50 to 250 becomes 0 to 150, and 200 to 900 becomes 100 to 200. Inserted silence moves
    // only loop ends behind the insertion point, so 50 frames at 100 turn 120 to 800 into 170 to
    // 850 but leave 50 to 100 alone.
    EXPECT_EQ(Loop(), test.loopAfter);
    // Markers exactly on an edge are the delicate ones. A deletion of 100 to 200 removes those at
    // 100 and 200 and moves 201 to 101, and a trim drops both of its ends too. Silence inserted at
    // 100 leaves the marker at 100 and moves 101 to 151.
    EXPECT_EQ(Markers(), test.markersAfter);
    // A deletion leaves a cursor at its start, a trim leaves -1 for both ends, and silence leaves
    // the new frames selected.
    EXPECT_EQ(Selection(), test.selectionAfter);
    EXPECT_LE(Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value(), int(Sample().FrameCount()));
  }
}

// Deleting 100 to 900 leaves 200 frames, fewer than the 600 where the view started. Shortening the
// view is therefore not enough: its start has to move back too, without falling below zero.
TEST_F(SampleLengthOperationsTest, TheDisplayRangeNeverEndsPastTheNewEnd) {
  MakeNumberedSample(1000, 1);
  Sample().SetDisplayRange(600, 1000);
  Sample().SetSelectionRange(100, 900);
  mProcessor->ProcessSample(TSampleProcessor::kDeleteSelection);
  ASSERT_EQ(Sample().FrameCount(), 200);
  EXPECT_LE(Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value(), 200);
  EXPECT_GE(Sample().mDisplayStart.Value(), 0);
}

// The instrument's name goes only with the last sample data. The first half deletes the only data
// and sees both names cleared; the second half gives another sample ten frames and sees the
// instrument's name stay.
TEST_F(SampleLengthOperationsTest, DeletingEverythingEmptiesTheSampleAndTheNamesItLeaves) {
  TKorvaneInstrument& instrument = *Sample().GetInstrument();
  MakeNumberedSample(100, 2);
  Sample().mName = TString(u"kick");
  Sample().SetSelectionRange(0, 100);
  mProcessor->ProcessSample(TSampleProcessor::kDeleteSelection);
  EXPECT_EQ(Sample().FrameCount(), 0);
  EXPECT_TRUE(Sample().mName.Value().IsEmpty());
  EXPECT_TRUE(instrument.mName.Value().IsEmpty()) << "no sample has data left";

  // One undo has to bring back the frames, the sample's name and the instrument's name together,
  // so clearing the names belongs to the same step as the deletion.
  mSong->Undo();
  EXPECT_EQ(Sample().FrameCount(), 100);
  EXPECT_EQ(Sample().mName.Value(), TString(u"kick"));
  EXPECT_EQ(instrument.mName.Value(), TString(u"one"));

  // While another sample holds data the instrument keeps its name.
  instrument.SampleGenerator().InsertSample(1);
  // Sample() is expected to follow the generator's selection: the ten frames go into sample 1, and
  // selecting sample 0 again aims the deletion at the first one.
  instrument.SampleGenerator().SelectSample(1);
  MakeNumberedSample(10, 1);
  instrument.SampleGenerator().SelectSample(0);
  Sample().SetSelectionRange(0, 100);
  mProcessor->ProcessSample(TSampleProcessor::kDeleteSelection);
  EXPECT_EQ(Sample().FrameCount(), 0);
  EXPECT_EQ(instrument.mName.Value(), TString(u"one"));
}

TEST_F(SampleLengthOperationsTest, TrimOfTheWholeSampleOrOfNothingChangesNothing) {
  MakeNumberedSample(100, 2);
  const TChannels before = Data();
  // The first pair selects all 100 frames; the second is a cursor at 40, which is widened to the
  // whole sample. Both trims therefore keep every frame, but still announce themselves once.
  for (const auto& [start, end] : {std::pair{0, 100}, std::pair{40, 40}}) {
    Sample().SetSelectionRange(start, end);
    // Both channels have to be selected, since trimming a single channel of a stereo sample gives
    // a mono one and would change the data.
    Sample().SetSelectedChannel(2);
    mStatus.clear();
    mProcessor->ProcessSample(TSampleProcessor::kTrim);
    EXPECT_EQ(Data(), before);
    // A cursor selects the whole sample first.
    EXPECT_EQ(std::count(mStatus.begin(), mStatus.end(), "Trimming Sample..."), 1);
  }
}

// Covers the two ways to insert silence. The direct call takes a frame count and inserts at the
// cursor; the processor takes its count from the length of the selection. Their undo names differ,
// which shows which path recorded a step.
TEST_F(SampleLengthOperationsTest, InsertSilenceFromTheDialogIsAStepOfItsOwn) {
  MakeNumberedSample(100, 1);
  Sample().SetSelectionRange(10, 10);
  const TChannels before = Data();
  mProcessor->InsertSilence(0);
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(Data(), before);

  mStatus.clear();
  mProcessor->InsertSilence(25);
  EXPECT_EQ(mStatus, (std::vector<std::string>{"Inserting Silence...", "Generating undo data...", "Done."}));
  // With the cursor at 10, 25 zeros go between frames 9 and 10, and the selection then spans them,
  // 10 to 35.
  EXPECT_EQ(Data()[0], Expected(0, {{0, 10}, {-1, 25}, {10, 100}}));
  EXPECT_EQ(Selection(), std::make_pair(10, 35));
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Insert Silence");
  mSong->Undo();
  EXPECT_EQ(Data(), before);

  // More frames than a sample holds: the out-of-memory error, nothing changed or recorded.
  mStatus.clear();
  const int steps = UndoSteps();
  mProcessor->InsertSilence(INT32_MAX);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(UndoSteps(), steps);
  // The error may stand anywhere among the messages. The size check has to come first: for an
  // entry shorter than two characters the subtraction would wrap around and substr would throw.
  EXPECT_TRUE(std::any_of(mStatus.begin(), mStatus.end(),
                          [](const std::string& entry) { return entry.size() >= 2 && entry.substr(entry.size() - 2) == "/2"; }));

  // Through the processor a cursor inserts nothing; a selection inserts its length.
  mProcessor->ProcessSample(TSampleProcessor::kInsertSilence);
  EXPECT_EQ(Sample().FrameCount(), 100);
  Sample().SetSelectionRange(10, 30);
  mProcessor->ProcessSample(TSampleProcessor::kInsertSilence);
  EXPECT_EQ(Sample().FrameCount(), 120);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Insert Silence in Sample");
}

TEST_F(SampleLengthOperationsTest, UndoAndRedoRestoreTheSameBytesLoopMarkersAndSelection) {
  struct TState {
    TChannels mData;
    std::pair<int, int> mLoop;
    std::vector<int> mMarkers;
    std::pair<int, int> mSelection;
  };
  const auto state = [this] { return TState{Data(), Loop(), Markers(), Selection()}; };
  const auto ExpectState = [](const TState& actual, const TState& expected, const char* step) {
    // Compared inside EXPECT_TRUE, so a mismatch prints the step's name and not two lists of 6000
    // frames.
    EXPECT_TRUE(actual.mData == expected.mData) << step;
    EXPECT_EQ(actual.mLoop, expected.mLoop) << step;
    EXPECT_EQ(actual.mMarkers, expected.mMarkers) << step;
    EXPECT_EQ(actual.mSelection, expected.mSelection) << step;
  };
  for (const int kind : {TSampleProcessor::kCut, TSampleProcessor::kDeleteSelection, TSampleProcessor::kTrim,
                         TSampleProcessor::kInsertSilence}) {
    SCOPED_TRACE(kind);
    // The loop reuses one sample and AddMarkers only adds, so the markers of the previous kind
    // have to go first.
    Sample().SliceMarkers().DeleteAllMarkers(false);
    MakeNumberedSample(3000, 2, 16);
    Sample().mLoopStart = 500u;
    Sample().mLoopEnd = 2500u;
    AddMarkers({100, 1200, 2800});
    Sample().SetSelectionRange(1000, 2000);
    // A trim works on both channels and keeps the sample stereo. The other kinds edit the left
    // channel alone, so undo must also restore the pairing with a right channel that may only have
    // been padded.
    Sample().SetSelectedChannel(kind == TSampleProcessor::kTrim ? 2 : 0);
    const TState before = state();
    mProcessor->ProcessSample(kind);
    const TState after = state();
    // Guards the checks that follow: if the edit had changed nothing, undo and redo would pass
    // without proving anything.
    ASSERT_NE(after.mData, before.mData);
    mSong->Undo();
    ExpectState(state(), before, "undo");
    mSong->Redo();
    ExpectState(state(), after, "redo");
  }
}

// With the undo preference off, a cut from a sample without markers records nothing. Once there
// are markers, the same cut has to record one step, and undoing it must restore frames and markers
// together.
TEST_F(SampleLengthOperationsTest, WithUndoOffACutFromASampleWithMarkersStillRecordsWholeSnapshots) {
  mPrefs->mUndo = false;
  MakeNumberedSample(1000, 1);
  Sample().SetSelectionRange(100, 200);
  mProcessor->ProcessSample(TSampleProcessor::kCut);
  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(Sample().FrameCount(), 900);

  AddMarkers({50, 500});
  const TChannels before = Data();
  const int steps = UndoSteps();
  Sample().SetSelectionRange(100, 200);
  mProcessor->ProcessSample(TSampleProcessor::kCut);
  ASSERT_EQ(UndoSteps(), steps + 1);
  // The cut of 100 to 200 leaves the marker at 50 and moves 500 back by 100 frames to 400.
  EXPECT_EQ(Markers(), (std::vector<int>{50, 400}));
  mSong->Undo();
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(Markers(), (std::vector<int>{50, 500}));
}

}  // namespace
