// The sample processor: its table of kinds, the flow around each operation (status texts,
// undo steps, quantisation, the depth afterwards), undo and redo of every range kind, the
// operations' results on small fixtures, and what an operation that throws or a snapshot that
// failed leaves behind.

#include "model/sample_editing/SampleProcessor.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "document/FileBasedChain.h"
#include "document/UndoChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleStates.h"
#include "tests/model/SampleProcessorTestSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the numbered operations of TSampleProcessor on the fixture's selected sample and compares
// data, view state, undo steps and status texts with written-out results. A test builds the sample
// first, then sets selection and channel, calls ProcessSample and reads the outcome back through
// Data, ViewState, UndoSteps and mStatus. The recorded texts pile up within a test, so a test that
// compares them clears them first. Selections stop before their end frame, whereas
// QuantizeToBitDepth takes a range that includes its last frame. OnGrid tells quantised values
// from free floats by the remainder left by the grid step.
bool OnGrid(float value, int bits) {
  // Samples are floats on a 16-bit scale, so a step is 1 at 16 bits, 256 at 8 bits and 1/256 at 24
  // bits.
  const double step = std::ldexp(1.0, 16 - bits);
  return std::fmod(double(value), step) == 0.0;
}

// Addresses the range kinds by plain number, so an entry that moves in the operation table or
// changes a flag fails here. The kinds with a function are then run once to check that the flags
// agree with the resulting depth and undo name.
TEST_F(SampleProcessorTest, EachRangeKindNamesItsStepQuantisesAndSetsTheDepth) {
  struct TCase {
    int kind;
    const char* name;
    bool quantize;
    // Depth of a 16-bit sample after the operation; 32 goes with mLeavesFloatData, and the kinds
    // that have it are not quantised.
    int bitsAfter;
  };
  // Reverse and cross reverse stay at 16 bits without quantising because they move existing values
  // and compute no new ones.
  const TCase cases[] = {
      {7, "Reverse Sample", false, 16},
      {8, "Cross Reverse Sample", false, 16},
      {9, "Cross Fade Sample", true, 16},
      {10, "Normalize Sample", true, 16},
      {11, "DC Adjust Sample", true, 16},
      {13, "Fade Out Sample", true, 16},
      {14, "Fade Out Sample Logarithmic", true, 16},
      {15, "Fade In Sample", true, 16},
      {16, "Fade In Sample Logarithmic", true, 16},
      {17, "Smooth Sample", false, 32},
      {18, "Process DSP chain on Sample", false, 32},
      {19, "Mute Sample", true, 16},
      {20, "Invert Sample", true, 16},
      {21, "Swap Stereo Channels", true, 16},
      {22, "Cross Fade Loop", true, 16},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    const TSampleProcessor::TOperationInfo& info = TSampleProcessor::Operation(test.kind);
    EXPECT_EQ(SongUtf8(TString(info.mUndoName)), test.name);
    EXPECT_EQ(info.mSnapshot, TSampleProcessor::kRangeSnapshot);
    EXPECT_EQ(info.mQuantize, test.quantize);
    EXPECT_EQ(info.mLeavesFloatData, test.bitsAfter == 32);
    // The name and flags were checked above, so an entry without a function is still covered as
    // far as the table goes.
    if (!info.mRun) {
      continue;  // rendering through a device chain comes with its own operation
    }
    // Each kind needs a fresh 16-bit sample, or the 32 bits left by kind 17 would carry over into
    // the kinds after it.
    MakeRampSample(300, 2, 16);
    // Two channels and 260 selected frames meet the conditions of the pickier kinds: stereo data
    // for 8 and 21, enough frames for the loop of 22.
    Sample().SetSelectionRange(20, 280);
    mProcessor->ProcessSample(test.kind);
    EXPECT_EQ(Sample().BitsPerSample(), test.bitsAfter);
    EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), test.name);
  }
  EXPECT_EQ(TSampleProcessor::Operation(12).mRun, nullptr);
  // These kinds keep the whole sample for undo instead of the selected range; slice markers force
  // a snapshot for the same five in a later test.
  for (const int kind : {0, 1, 5, 6, 23}) {
    EXPECT_EQ(TSampleProcessor::Operation(kind).mSnapshot, TSampleProcessor::kWholeSampleSnapshot) << kind;
  }
}

// Runs two operations in a row on one sample, so smoothing starts from data already on the grid
// and any value off it must be its own.
TEST_F(SampleProcessorTest, AFadeLandsOnTheSixteenBitGridWhileSmoothingLeavesFloats) {
  MakeRampSample(1000, 1, 16);
  Sample().SetSelectionRange(100, 900);
  mProcessor->ProcessSample(TSampleProcessor::kFadeIn);
  const TChannels faded = Data();
  // Frame 900 is the selection's end and not part of it, so this loop and the iterators below stop
  // before it.
  for (int frame = 100; frame < 900; ++frame) {
    ASSERT_TRUE(OnGrid(faded[0][frame], 16)) << frame << " " << faded[0][frame];
  }
  mProcessor->ProcessSample(TSampleProcessor::kSmooth);
  EXPECT_EQ(Sample().BitsPerSample(), 32);
  const TChannels smoothed = Data();
  // One value off the grid is enough, since an average of whole numbers can be whole itself.
  EXPECT_TRUE(std::any_of(smoothed[0].begin() + 100, smoothed[0].begin() + 900,
                          [](float value) { return !OnGrid(value, 16); }));
}

// The operation reports its name and its end inside the texts of the surrounding flow, hence two
// closing texts for Reverse. Normalize has the quantising text between them, because its table
// entry asks for quantising.
TEST_F(SampleProcessorTest, ShowsTheStepsOfTheFlowInOrder) {
  struct TCase {
    int kind;
    std::vector<std::string> expected;
  };
  const TCase cases[] = {
      {7, {"Generating undo data...", "Processing sample...", "Reversing Sample...", "Done.", "Done."}},
      {10,
       {"Generating undo data...", "Processing sample...", "Normalizing Sample...", "Done.",
        "Quantizing sample data...", "Done."}},
      {17, {"Generating undo data...", "Processing sample...", "Smoothing Sample...", "Done..", "Done."}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.kind);
    MakeRampSample(100, 1, 16);
    mStatus.clear();
    mProcessor->ProcessSample(test.kind);
    EXPECT_EQ(mStatus, test.expected);
  }
  // Without undo no snapshot is announced.
  mPrefs->mUndo = false;
  mStatus.clear();
  // The sample is still the smoothed one of the last case; Reverse does not quantise, so four
  // texts remain.
  mProcessor->ProcessSample(TSampleProcessor::kReverse);
  EXPECT_EQ(mStatus, (std::vector<std::string>{"Processing sample...", "Reversing Sample...", "Done.", "Done."}));
}

// Calls the quantiser directly, without the flow around it, at 8 bits where a grid step is 256.
TEST_F(SampleProcessorTest, QuantisesByTruncatingTowardZero) {
  struct TCase {
    float value, at8Bits;
  };
  // Each expected value is the multiple of 256 at or below the input: 511.9 gives 256 and -0.5
  // gives -256. Inputs beyond full scale land on the ends of the grid, so 32768 gives 127 * 256 =
  // 32512 and -40000 gives -32768.
  const TCase cases[] = {{100.7f, 0.0f},          {-100.7f, -256.0f}, {32767.9f, 32512.0f},
                         {32768.0f, 32512.0f},    {-40000.0f, -32768.0f}, {256.0f, 256.0f},
                         {-0.5f, -256.0f},        {511.9f, 256.0f}};
  std::vector<float> values;
  for (const TCase& test : cases) {
    values.push_back(test.value);
  }
  // The buffer holds floats whatever its declared depth, so an 8-bit sample can start with values
  // off its grid.
  MakeSample({values}, 8);
  TSampleProcessor::QuantizeToBitDepth(Sample(), TIntRange(0, int(values.size()) - 1));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(Sample().ChannelData(0)[i], cases[i].at8Bits) << cases[i].value;
  }
  // A range whose first frame lies after its last changes nothing; neither does 32-bit data.
  MakeSample({values}, 8);
  TSampleProcessor::QuantizeToBitDepth(Sample(), TIntRange(3, 2));
  // The values were written anew and lie off the grid, so equality proves that no frame was
  // touched.
  EXPECT_EQ(Data()[0], values);
  MakeSample({values}, 32);
  TSampleProcessor::QuantizeToBitDepth(Sample(), TIntRange(0, int(values.size()) - 1));
  EXPECT_EQ(Data()[0], values);
}

TEST_F(SampleProcessorTest, OperationsOnSmallSelections) {
  // Without undo the cases leave no steps behind, which the last check of this test confirms.
  mPrefs->mUndo = false;
  struct TCase {
    const char* what;
    int kind;
    TChannels before;
    // The channel is 0 for left, 1 for right and 2 for both. A mono sample is processed even with
    // 1, and kinds 8 and 21 change both channels whatever is selected.
    int start, end, channel;
    TChannels after;
  };
  // Cross reverse fills half of each channel with the mirrored half of the other. Cross fade
  // averages each frame with its mirror: (10 + 100) / 2 = 55. Normalize takes its gain from the
  // peak, 32767 / 16383.5 = 2 or 32768 / 8192 = 4, and leaves silence alone. Linear fades over 4
  // frames go in quarters and include the full level, so a single frame keeps its value. Smoothing
  // gives (0 + 9 + 3) / 3 = 4 and keeps the end frames. Inverting -32768 stops at 32767.
  const TCase cases[] = {
      {"reverse 5", 7, {{1, 2, 3, 4, 5}}, -1, -1, 2, {{5, 4, 3, 2, 1}}},
      {"reverse 4", 7, {{1, 2, 3, 4}}, 0, 4, 2, {{4, 3, 2, 1}}},
      {"reverse the right channel of a mono sample", 7, {{1, 2, 3}}, 0, 3, 1, {{3, 2, 1}}},
      {"reverse past the end", 7, {{1, 2, 3}}, 1, 1000, 2, {{1, 3, 2}}},
      {"cross reverse 8",
       8,
       {{1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}},
       0,
       8,
       0,
       {{1, 2, 3, 4, 14, 13, 12, 11}, {8, 7, 6, 5, 15, 16, 17, 18}}},
      {"cross fade", 9, {{10, 20, 35, 60, 100}}, 0, 5, 2, {{55, 40, 35, 40, 55}}},
      {"normalize 16383.5", 10, {{16383.5f, -100, 0}}, 0, 3, 2, {{32767, -200, 0}}},
      {"normalize -8192/100", 10, {{-8192, 100}}, 0, 2, 2, {{-32768, 400}}},
      {"normalize zeros", 10, {{0, 0, 0}}, 0, 3, 2, {{0, 0, 0}}},
      {"normalize at full scale", 10, {{32767, -5}}, 0, 2, 2, {{32767, -5}}},
      {"fade in 4", 15, {{100, 100, 100, 100}}, 0, 4, 2, {{25, 50, 75, 100}}},
      {"fade out 4", 13, {{100, 100, 100, 100}}, 0, 4, 2, {{100, 75, 50, 25}}},
      {"fade in 1", 15, {{100, 100}}, 0, 1, 2, {{100, 100}}},
      {"fade out 1", 13, {{100, 100}}, 1, 2, 2, {{100, 100}}},
      {"log fade in 1", 16, {{100}}, 0, 1, 2, {{100}}},
      {"log fade out 4", 14, {{1000, 1000, 1000, 1000}}, 0, 4, 2, {{1000, 445.12716f, 182.744f, 58.670659f}}},
      {"fade only the left", 15, {{100, 100}, {100, 100}}, 0, 2, 0, {{50, 100}, {100, 100}}},
      {"invert", 20, {{-32768, 32767, 5}}, 0, 3, 2, {{32767, -32767, -5}}},
      {"smooth 3", 17, {{0, 9, 3}}, 0, 3, 2, {{0, 4, 3}}},
      {"smooth 2", 17, {{0, 9}}, 0, 2, 2, {{0, 9}}},
      {"mute", 19, {{1, 2, 3}}, 1, 3, 2, {{1, 0, 0}}},
      {"swap", 21, {{1, 2, 3}, {4, 5, 6}}, 1, 3, 1, {{1, 5, 6}, {4, 2, 3}}},
      {"cross fade loop 6 of 8", 22, {{10, 20, 30, 40, 50, 60, 70, 80}}, 0, 6, 2, {{10, 20, 30, 20, 30, 60, 70, 80}}},
      {"cross fade loop 4 at the end", 22, {{10, 20, 30, 40}}, 0, 4, 2, {{10, 20, 30, 20}}},
      {"cross fade loop 5 of 8", 22, {{10, 20, 30, 40, 50, 60, 70, 80}}, 0, 5, 2, {{10, 20, 30, 40, 50, 60, 70, 80}}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.what);
    // The default depth of 32 bits keeps fractions, such as those of the logarithmic fade, from
    // being rounded to a grid.
    MakeSample(test.before);
    // The range -1 to -1 counts as no selection, and 1 to 1000 on three frames is cut off at the
    // sample's end.
    Sample().SetSelectionRange(test.start, test.end);
    Sample().SetSelectedChannel(test.channel);
    mProcessor->ProcessSample(test.kind);
    const TChannels after = Data();
    // Must stop the test on a mismatch, because the loops index the expected channels with the
    // actual sizes.
    ASSERT_EQ(after.size(), test.after.size());
    for (size_t channel = 0; channel < after.size(); ++channel) {
      for (size_t frame = 0; frame < after[channel].size(); ++frame) {
        EXPECT_NEAR(after[channel][frame], test.after[channel][frame], 1e-3) << channel << ":" << frame;
      }
    }
  }
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(SampleProcessorTest, CrossFadeLoopSetsAForwardLoopOrWarns) {
  struct TCase {
    int frames, start, end;
    int loopStart, loopEnd;  // -1: the warning
  };
  // A selection ending inside the sample is cut in thirds and the loop takes the middle one: 1 to
  // 7 of 10 gives 3 to 5. A selection reaching the sample's end is cut in halves and the loop
  // takes the second: 3 to 9 of 9 gives 6 to 9. Five frames inside the sample and three at its end
  // are too few.
  const TCase cases[] = {{8, 0, 6, 2, 4}, {10, 1, 7, 3, 5}, {4, 0, 4, 2, 4}, {9, 3, 9, 6, 9}, {8, 0, 5, -1, -1},
                         {4, 1, 4, -1, -1}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.start) + ".." + std::to_string(test.end) + " of " + std::to_string(test.frames));
    MakeSample({std::vector<float>(size_t(test.frames), 100.0f)});
    // Starts from no loop, so that a forward loop below comes from the operation and a warning can
    // be seen to leave the mode alone.
    Sample().mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
    Sample().SetSelectionRange(test.start, test.end);
    mStatus.clear();
    mProcessor->ProcessSample(TSampleProcessor::kCrossFadeLoop);
    if (test.loopStart < 0) {
      EXPECT_NE(std::find(mStatus.begin(), mStatus.end(), "Selection is too short to cross fade loop./1"),
                mStatus.end());
      EXPECT_EQ(Sample().mLoopMode.Value(), TAudioTypes::kLoopModeOff);
      continue;
    }
    EXPECT_EQ(Sample().mLoopMode.Value(), TAudioTypes::kLoopModeForward);
    EXPECT_EQ(int(Sample().mLoopStart.Value()), test.loopStart);
    EXPECT_EQ(int(Sample().mLoopEnd.Value()), test.loopEnd);
  }
}

TEST_F(SampleProcessorTest, DcAdjustDrivesAConstantTowardsZero) {
  // The low rate of 1000 Hz makes 2000 frames last two seconds, long enough for the filter to
  // settle.
  MakeSample({std::vector<float>(2000, 1000.0f), std::vector<float>(2000, -500.0f)}, 32, 1000);
  Sample().SetSelectionRange(0, 2000);
  Sample().SetSelectedChannel(0);
  mProcessor->ProcessSample(TSampleProcessor::kDcAdjust);
  const TChannels after = Data();
  // Fifty passes of a 1 Hz blocker at 1 kHz over two seconds leave little of the offset.
  const float tail = *std::max_element(after[0].begin() + 1000, after[0].end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_LT(std::abs(tail), 10.0f);
  EXPECT_LT(std::abs(after[0][0]), 1000.0f);
  // The right channel was not selected and must keep its offset exactly.
  EXPECT_EQ(after[1], std::vector<float>(2000, -500.0f));
}

// Uses one song for the whole run of kinds, so the undo chain grows and the step count is compared
// with the count before each operation.
TEST_F(SampleProcessorTest, UndoAndRedoOfEveryKindRestoreDataAndViewState) {
  for (int kind = TSampleProcessor::kReverse; kind <= TSampleProcessor::kCrossFadeLoop; ++kind) {
    // The chain render needs the player; its own tests in tests/views drive it.
    if (!TSampleProcessor::IsOperationAvailable(kind)) {
      continue;
    }
    SCOPED_TRACE(kind);
    MakeRampSample(600, 2, 16);
    Sample().SetDisplayRange(10, 590);
    Sample().SetSelectionRange(50, 550);
    // Varies the channel with the kind: 7 works on the right, 8 on both, 9 on the left, and so on.
    Sample().SetSelectedChannel(kind % 3);
    const TChannels before = Data();
    const TViewState viewBefore = ViewState();
    const int steps = UndoSteps();
    mProcessor->ProcessSample(kind);
    ASSERT_EQ(UndoSteps(), steps + 1);
    const TChannels after = Data();
    const TViewState viewAfter = ViewState();
    // Without a real change the comparison after Undo would pass even if nothing were restored.
    EXPECT_NE(after, before);
    mSong->Undo();
    EXPECT_EQ(Data(), before);
    EXPECT_TRUE(ViewState() == viewBefore);
    mSong->Redo();
    EXPECT_EQ(Data(), after);
    // Redo has to bring back the view the operation left, which can differ from the one before it.
    EXPECT_TRUE(ViewState() == viewAfter);
  }
}

TEST_F(SampleProcessorTest, WithoutASelectionTheWholeSampleAndBothChannelsAreProcessed) {
  MakeSample({{1, 2, 3}, {4, 5, 6}});
  // A range with equal ends is empty; the operation then widens it to the whole sample and
  // switches the channel from 0 to 2, as the checks below show.
  Sample().SetSelectionRange(1, 1);
  Sample().SetSelectedChannel(0);
  mProcessor->ProcessSample(TSampleProcessor::kReverse);
  EXPECT_EQ(Data(), (TChannels{{3, 2, 1}, {6, 5, 4}}));
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 0);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 3);
  EXPECT_EQ(int(Sample().mSelectedChannel.Value()), 2);

  // An empty sample changes nothing and records nothing.
  ASSERT_TRUE(Sample().CreateSampleBuffer(0, 0, 16, 44100));
  const int steps = UndoSteps();
  mProcessor->ProcessSample(TSampleProcessor::kNormalize);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(SampleProcessorTest, UndoOffRecordsNothingButForcedWholeSampleSnapshots) {
  mPrefs->mUndo = false;
  MakeRampSample(100, 1, 16);
  mProcessor->ProcessSample(TSampleProcessor::kReverse);
  EXPECT_EQ(UndoSteps(), 0);

  // Without slice markers a cut follows the preference, so nothing is forced here.
  EXPECT_FALSE(TSampleProcessor::IsUndoDataForced(&Sample(), TSampleProcessor::kCut));
  // Slice markers cannot be rebuilt from the data: whole-sample edits keep snapshots.
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(50), false);
  for (const int kind : {0, 1, 5, 6, 23}) {
    EXPECT_TRUE(TSampleProcessor::IsUndoDataForced(&Sample(), kind)) << kind;
  }
  // Reverse keeps a range snapshot and copying leaves the sample as it is, so markers force
  // neither.
  EXPECT_FALSE(TSampleProcessor::IsUndoDataForced(&Sample(), TSampleProcessor::kReverse));
  EXPECT_FALSE(TSampleProcessor::IsUndoDataForced(&Sample(), TSampleProcessor::kCopy));
  // A paste with an empty clipboard pastes nothing, whatever the sample holds.
  EXPECT_FALSE(TSampleProcessor::IsUndoDataForced(nullptr, TSampleProcessor::kPaste));
}

TEST_F(SampleProcessorTest, StereoOnlyKindsWarnOnAMonoSampleAndRecordNoStep) {
  struct TCase {
    int kind;
    const char* warning;
  };
  const TCase cases[] = {{8, "Cross Reverse can only be applied to stereo samples./1"},
                         {21, "Swap Stereo Channels can only be applied to stereo samples./1"}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.kind);
    MakeRampSample(50, 1, 16);
    const TChannels before = Data();
    mStatus.clear();
    mProcessor->ProcessSample(test.kind);
    EXPECT_EQ(Data(), before);
    EXPECT_EQ(UndoSteps(), 0);
    // The warning is followed by the closing text alone: no quantising is announced, although the
    // table asks for it for kind 21.
    ASSERT_EQ(mStatus.size(), 3u);
    EXPECT_EQ(mStatus[1], test.warning);
    EXPECT_EQ(mStatus[2], "Done.");
  }
}

TEST_F(SampleProcessorTest, AnOperationThatThrowsLeavesTheDataAsItWasAndNoStep) {
  MakeRampSample(400, 2, 16);
  Sample().SetSelectionRange(10, 300);
  // Quiet data, so that normalising changes it.
  for (int channel = 0; channel < 2; ++channel) {
    for (int frame = 0; frame < 400; ++frame) {
      Sample().ChannelData(channel)[frame] /= 8.0f;
    }
  }
  // Taken after the data was made quieter, since this is the state the failed operation has to
  // return to.
  const TChannels before = Data();
  const TViewState viewBefore = ViewState();
  // The status handler fails when Normalize reports that it is done, after it changed the data.
  mThrowAfter = "Normalizing Sample...";
  mProcessor->ProcessSample(TSampleProcessor::kNormalize);
  EXPECT_EQ(Data(), before);
  EXPECT_TRUE(ViewState() == viewBefore);
  EXPECT_EQ(UndoSteps(), 0);
  // The handler throws only on a closing text that follows the chosen one, so reporting the error
  // does not throw again.
  EXPECT_EQ(mStatus.back(), "The disk is on fire./2");
  // The one closing text is the operation's own, recorded just before the throw; the flow's final
  // one must not follow an error.
  EXPECT_EQ(std::count(mStatus.begin(), mStatus.end(), "Done."), 1);
}

TEST_F(SampleProcessorTest, ASnapshotThatCouldNotBeWrittenStopsTheOperation) {
  MakeRampSample(300000, 1, 16);
  // A first step succeeds while the folder exists, so the failure below is due to its removal.
  mProcessor->ProcessSample(TSampleProcessor::kInvert);
  ASSERT_EQ(UndoSteps(), 1);
  // The chain's folder is gone: the next snapshot file cannot be written.
  std::filesystem::remove_all(SongUtf8(mSong->UndoChain().FileChain().Folder().Path()));
  const TChannels before = Data();
  mStatus.clear();
  mProcessor->ProcessSample(TSampleProcessor::kReverse);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_EQ(mStatus.back(), "There was a file I/O error while trying to generate a sample action!/2");
  // The flow must give up before the operation starts, or the change could not be undone.
  EXPECT_EQ(std::find(mStatus.begin(), mStatus.end(), "Processing sample..."), mStatus.end());
}

TEST_F(SampleProcessorTest, CreatesANewSampleAsOneStepAndNamesIt) {
  TSample& sample = Sample();
  TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
  // An instrument without a name takes over the name of its new first sample.
  instrument.mName = TString();
  ASSERT_TRUE(mProcessor->CreateNewSample(sample, 1000, 2, 24, 48000));
  EXPECT_EQ(sample.FrameCount(), 1000);
  EXPECT_EQ(sample.ChannelCount(), 2);
  EXPECT_EQ(sample.BitsPerSample(), 24);
  EXPECT_EQ(SongUtf8(sample.mName.Value()), "New Sample 01");
  EXPECT_EQ(SongUtf8(instrument.mName.Value()), "New Sample 01");
  // The loop end follows the new length, so the loop can cover the whole sample.
  EXPECT_EQ(int(sample.mLoopEnd.Value()), 1000);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Create New Sample");
  mSong->Undo();
  // The sample was empty before, and undo empties the same object instead of replacing it; the
  // reference is used on after redo.
  EXPECT_EQ(sample.FrameCount(), 0);
  mSong->Redo();
  EXPECT_EQ(sample.FrameCount(), 1000);

  // A named instrument keeps its name for a sample after its first.
  instrument.mName = TString(u"Drums");
  // The number in the new name follows the position counted from one, so index 1 becomes 02.
  TSample& second = *instrument.SampleGenerator().InsertSample(1);
  ASSERT_TRUE(mProcessor->CreateNewSample(second, 10, 1, 16, 44100));
  EXPECT_EQ(SongUtf8(second.mName.Value()), "New Sample 02");
  EXPECT_EQ(SongUtf8(instrument.mName.Value()), "Drums");

  // Too many frames: out of memory, reported, and the data unchanged.
  PrepareOutOfMemoryMessage();
  mStatus.clear();
  // One frame above the limit is refused with a false result, and the 10 frames made before stay
  // in place.
  EXPECT_FALSE(mProcessor->CreateNewSample(second, TSample::kMaximumFrameCount + 1u, 1, 16, 44100));
  EXPECT_EQ(second.FrameCount(), 10);
  EXPECT_NE(std::find(mStatus.begin(), mStatus.end(),
                      "Out of Memory! Please try to free up some memory and try again./2"),
            mStatus.end());
  // The message is set outside the fixture, so it is cleared here to keep it from later tests.
  SetOutOfMemoryMessage(TString());
}

}  // namespace
