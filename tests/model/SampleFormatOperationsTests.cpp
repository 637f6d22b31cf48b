// The format change, the volume change and drawing of the sample processor: lengths after a
// rate change, the requantisation table, channel reductions with a resampled right channel, a
// sine resampled as sox resamples it, the loop, selection and markers on the new time base,
// the gain and drawing tables, and one undo step each.

#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SampleProcessorTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace {

class SampleFormatOperationsTest : public SampleProcessorTest {
protected:
  // Sums in double so that long samples lose little precision. The values must not be empty, or 0
  // / 0 gives NaN.
  static double Rms(const std::vector<float>& values) {
    double sum = 0.0;
    for (const float value : values) {
      sum += double(value) * value;
    }
    return std::sqrt(sum / double(values.size()));
  }
  // Zero crossings upwards per second: the frequency of a sine.
  static double Frequency(const std::vector<float>& values, int rate) {
    // Only a step from below zero to zero or above counts, so a sine adds one per period. The
    // result is as coarse as the data is short: over 2205 values at 22050 Hz each crossing is
    // worth 10 Hz.
    int crossings = 0;
    for (size_t i = 1; i < values.size(); ++i) {
      crossings += values[i - 1] < 0.0f && values[i] >= 0.0f;
    }
    return crossings * double(rate) / double(values.size());
  }
};

TEST_F(SampleFormatOperationsTest, RateChangesGiveTheRoundedLengthAndMoveLoopSelectionAndMarkers) {
  struct TCase {
    unsigned mFrames;
    int mRate;
    int64_t mExpected;
  };
  // From 44100 Hz, 1001 frames give 500.5 and so 501; a single frame gives 0.5 and so 1, which
  // keeps the sample from becoming empty.
  for (const TCase& c : {TCase{1001, 22050, 501}, TCase{1, 22050, 1}, TCase{1000, 88200, 2000}}) {
    MakeSample(TChannels(1, std::vector<float>(c.mFrames, 1000.0f)));
    mProcessor->AdjustSampleType(1, 32, c.mRate, TSampleProcessor::kMonoMix);
    EXPECT_EQ(Sample().FrameCount(), c.mExpected) << c.mFrames << " at " << c.mRate;
    EXPECT_EQ(Sample().SampleRate(), c.mRate);
  }

  MakeSample(TChannels(2, std::vector<float>(2002, 100.0f)), 16);
  Sample().mLoopStart = 11u;
  Sample().mLoopEnd = 1001u;
  Sample().SetSelectionRange(100, 301);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixLeft);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(1001), false);
  // Leaves the format change as the only step, so that the one Undo below must bring back frames,
  // rate, loop and markers together.
  mSong->ClearUndoHistory();
  mProcessor->AdjustSampleType(2, 16, 22050, TSampleProcessor::kMonoMix);
  EXPECT_EQ(Sample().mLoopStart.Value(), 6u) << "5.5 rounds away from zero";
  EXPECT_EQ(Sample().mLoopEnd.Value(), 501u);
  EXPECT_EQ(Sample().SliceMarkers().At(0)->mSamplePosition.Value(), 500u) << "markers truncate";
  // The selection is halved and rounded like the loop: 100 gives 50 and 301 gives 150.5, so 151.
  // The view spans the new length of 1001 frames.
  EXPECT_EQ(ViewState(), (TViewState{50, 151, 0, 1001, TAudioTypes::kChannelMixLeft}));
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Adjust Sample Type");
  mSong->Undo();
  EXPECT_EQ(Sample().FrameCount(), 2002);
  EXPECT_EQ(Sample().SampleRate(), 44100);
  EXPECT_EQ(Sample().mLoopEnd.Value(), 1001u);
  EXPECT_EQ(Sample().SliceMarkers().At(0)->mSamplePosition.Value(), 1001u);

  // Made mono, both channels are selected; an unset selection stays unset.
  Sample().SetSelectionRange(-1, -1);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixRight);
  mProcessor->AdjustSampleType(1, 16, 44100, TSampleProcessor::kMonoMix);
  EXPECT_EQ(Sample().mSelectedChannel.Value(), TAudioTypes::kChannelMixLeftAndRight);
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), -1);
}

TEST_F(SampleFormatOperationsTest, RequantisingRoundsDownToTheDepthsStep) {
  struct TCase {
    float mValue;
    int mBits;
    float mExpected;
  };
  // The step is 1 at 16 bits, 256 at 8 and 1/256 at 24, and rounding goes towards minus infinity,
  // so -0.25 gives -1. Clamping comes first: 32768 at 8 bits becomes 32767, then 127 * 256 =
  // 32512. At 24 bits, 0.3 * 256 = 76.8 gives 76 / 256 = 0.296875.
  for (const TCase& c : {TCase{0.75f, 16, 0.0f}, TCase{-0.25f, 16, -1.0f}, TCase{32768.0f, 16, 32767.0f},
                         TCase{300.0f, 8, 256.0f}, TCase{-1.0f, 8, -256.0f}, TCase{32768.0f, 8, 32512.0f},
                         TCase{-40000.0f, 16, -32768.0f}, TCase{0.3f, 24, 0.296875f}}) {
    EXPECT_EQ(TSampleProcessor::RequantizeDown(c.mValue, c.mBits), c.mExpected) << c.mValue << " at " << c.mBits;
  }
  // Through the operation: only a lower depth requantises; the same format is still a step.
  MakeSample(TChannels{{0.75f, -0.25f, 300.0f}}, 24);
  mSong->ClearUndoHistory();
  mProcessor->AdjustSampleType(1, 24, 44100, TSampleProcessor::kMonoMix);
  EXPECT_EQ(Data(), (TChannels{{0.75f, -0.25f, 300.0f}}));
  EXPECT_EQ(UndoSteps(), 1) << "an identical format still records a step";
  mProcessor->AdjustSampleType(1, 8, 44100, TSampleProcessor::kMonoMix);
  EXPECT_EQ(Data(), (TChannels{{0.0f, -256.0f, 256.0f}}));
  EXPECT_EQ(Sample().BitsPerSample(), 8);
  // The detail lost at 8 bits does not come back; only the stated depth changes.
  mProcessor->AdjustSampleType(1, 32, 44100, TSampleProcessor::kMonoMix);
  EXPECT_EQ(Data(), (TChannels{{0.0f, -256.0f, 256.0f}})) << "raising the depth changes no value";
  EXPECT_EQ(Sample().BitsPerSample(), 32);
}

TEST_F(SampleFormatOperationsTest, MonoReductionsKeepTheChosenChannelThroughTheRateChange) {
  const int frames = 4410;
  TChannels stereo(2, std::vector<float>(frames));
  // The left channel is a constant and the right a sine around zero with 100 frames per period, so
  // the mean of the result tells which channels went into it.
  for (int i = 0; i < frames; ++i) {
    stereo[0][size_t(i)] = 8000.0f;
    stereo[1][size_t(i)] = float(10000.0 * std::sin(2 * std::numbers::pi * 441.0 * i / 44100.0));
  }
  for (const int mode : {TSampleProcessor::kMonoKeepRight, TSampleProcessor::kMonoMix}) {
    MakeSample(stereo);
    mProcessor->AdjustSampleType(1, 32, 22050, mode);
    ASSERT_EQ(Sample().ChannelCount(), 1);
    ASSERT_EQ(Sample().FrameCount(), 2205);
    const TChannels data = Data();
    double mean = 0.0;
    for (const float value : data[0]) {
      mean += value / double(data[0].size());
    }
    if (mode == TSampleProcessor::kMonoKeepRight) {
      EXPECT_NEAR(mean, 0.0, 50.0) << "the sine without the left's offset";
      // A sine's RMS is its peak divided by the square root of 2, here about 7071.
      EXPECT_NEAR(Rms(data[0]), 10000.0 / std::sqrt(2.0), 200.0);
    } else {
      EXPECT_NEAR(mean, 4000.0, 60.0) << "half of each";
      // The mix is a sine of peak 5000 around 4000. It still dips to -1000, which the count of
      // zero crossings depends on.
      EXPECT_NEAR(Frequency(data[0], 22050), 441.0, 5.0);
    }
    // The resampled data reaches the end: the converter's held-back frames were fetched.
    EXPECT_GT(std::abs(data[0][2204]) + std::abs(data[0][2203]), 1.0f);
  }
}

TEST_F(SampleFormatOperationsTest, ASineResampledMatchesSoxInFrequencyAndLevel) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-format-change-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "sine.wav").string();
  const std::string converted = (folder / "sine22050.f32").string();
  // Needs sox on the path. Its output is discarded, so the exit status is the only sign of
  // failure.
  ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 1 '" + source + "' synth 1 sine 1000 vol 0.5 > /dev/null 2>&1").c_str()),
            0);
  ASSERT_EQ(std::system(("sox '" + source + "' -r 22050 -t f32 -c 1 '" + converted + "' > /dev/null 2>&1").c_str()), 0);
  Sample().LoadFromFile(TString(source.c_str()), false);
  ASSERT_EQ(Sample().FrameCount(), 44100);
  mProcessor->AdjustSampleType(1, 16, 22050, TSampleProcessor::kMonoMix);
  const std::vector<float> ours = Data()[0];

  std::ifstream file(converted, std::ios::binary);
  std::vector<float> theirs;
  float value = 0.0f;
  while (file.read(reinterpret_cast<char*>(&value), sizeof value)) {
    // sox writes floats in the range -1 to 1, while sample data here spans -32768 to 32767.
    theirs.push_back(value * 32768.0f);
  }
  // The data is in memory by now. Removing the folder before the checks means that a failed
  // ASSERT, which returns at once, cannot leave it behind.
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours.size(), 22050u);
  // Two converters need not agree frame by frame, so only frequency and level are compared, each
  // to within one percent.
  EXPECT_NEAR(Frequency(ours, 22050) / Frequency(theirs, 22050), 1.0, 0.01);
  EXPECT_NEAR(Rms(ours) / Rms(theirs), 1.0, 0.01);
}

TEST_F(SampleFormatOperationsTest, VolumeScalesTheSelectedChannelsClampedAsOneStep) {
  MakeSample(TChannels{{20000.0f, -20000.0f, 100.0f}, {20000.0f, -20000.0f, 100.0f}}, 16);
  mSong->ClearUndoHistory();
  // With nothing selected the change applies to all frames. 20000 * 2 = 40000 exceeds the range
  // and is held at 32767, its negative at -32768.
  mProcessor->AdjustVolume(2.0f);
  EXPECT_EQ(Data(), (TChannels{{32767.0f, -32768.0f, 200.0f}, {32767.0f, -32768.0f, 200.0f}}));
  EXPECT_EQ(ViewState().mSelectionStart, 0) << "the whole sample became selected";
  EXPECT_EQ(ViewState().mSelectionEnd, 3);
  EXPECT_EQ(Sample().BitsPerSample(), 32);
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Adjust Volume");
  mSong->Undo();
  EXPECT_EQ(Data(), (TChannels{{20000.0f, -20000.0f, 100.0f}, {20000.0f, -20000.0f, 100.0f}}));

  // The end is exclusive: frames 1 and 2 of the right channel are halved, frame 0 and the whole
  // left channel stay.
  Sample().SetSelectionRange(1, 3);
  Sample().SetSelectedChannel(TAudioTypes::kChannelMixRight);
  mProcessor->AdjustVolume(0.5f);
  EXPECT_EQ(Data(), (TChannels{{20000.0f, -20000.0f, 100.0f}, {20000.0f, -10000.0f, 50.0f}}));
}

TEST_F(SampleFormatOperationsTest, DrawingWritesALineOnTheSamplesGrid) {
  MakeSample(TChannels{std::vector<float>(20, 7.0f)}, 16);
  mSong->ClearUndoHistory();
  // Both end frames are written, so the line has 4 frames and rises by 400 / 4 = 100 each. The end
  // value 400 itself is not reached. The slice checked below includes a neighbour on either side,
  // which must keep its 7.
  mProcessor->DrawInSample(0, 10, 13, 0.0f, 400.0f);
  const std::vector<float> drawn = Data()[0];
  EXPECT_EQ(std::vector<float>(drawn.begin() + 9, drawn.begin() + 15),
            (std::vector<float>{7.0f, 0.0f, 100.0f, 200.0f, 300.0f, 7.0f}));
  EXPECT_EQ(SongUtf8(mSong->UndoChain().UndoName()), "Draw in Sample");
  EXPECT_EQ(Sample().BitsPerSample(), 16);

  mProcessor->DrawInSample(0, 5, 5, 123.7f, 500.0f);
  EXPECT_EQ(Data()[0][5], 123.0f) << "a single frame gets the start value on the 16-bit grid";
  EXPECT_EQ(UndoSteps(), 2);
  // Each drawing is a step of its own, so it takes two undos to get back to the start.
  mSong->Undo();
  mSong->Undo();
  EXPECT_EQ(Data()[0], std::vector<float>(20, 7.0f));

  MakeSample(TChannels{std::vector<float>(4, 0.0f)}, 32);
  // Two frames from 0 to 1 rise by 1 / 2, so frame 1 gets 0.5, a value that the 16-bit grid would
  // round down to 0.
  mProcessor->DrawInSample(0, 0, 1, 0.0f, 1.0f);
  EXPECT_EQ(Data()[0][1], 0.5f) << "32-bit data is not requantised";
}

}  // namespace
