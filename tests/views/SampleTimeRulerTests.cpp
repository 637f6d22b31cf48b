// The sample ruler converter: grid steps and labels of the four formats at chosen zooms, with
// the label width fixed so the steps follow the zoom alone.

#include "views/sample_editor/SampleTimeRuler.h"

#include "model/instrument/Sample.h"
#include "model/song/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class TFixedWidthSampleConverter : public TSampleTimePixelConverter {
public:
  TFixedWidthSampleConverter(TKorvaneSong* song, int format, int width)
      : TSampleTimePixelConverter(song, format), mWidth(width) {}
  int LabelWidth() override { return mWidth; }
  int mWidth;
};

class SampleTimeRulerTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mSong->SelectSample(0);
  }
  void TearDown() override {
    mSong.Reset();
    SongTest::TearDown();
  }
  void MakeFrames(unsigned frames, int rate = 44100) {
    ASSERT_TRUE(mSong->GetSelectedSample()->CreateSampleBuffer(frames, 1, 16, rate));
  }
  std::pair<double, double> Steps(int format, int width, double zoom) {
    const TPtr<TFixedWidthSampleConverter> converter = new TFixedWidthSampleConverter(mSong.Get(), format, width);
    converter->mTimePerPixel = zoom;
    std::pair<double, double> steps{-1, -1};
    converter->GetGridSteps(steps.first, steps.second);
    return steps;
  }
  std::string Text(int format, double frame) {
    const TPtr<TSampleTimePixelConverter> converter = new TSampleTimePixelConverter(mSong.Get(), format);
    return SongUtf8(converter->TimeToText(frame));
  }

  TPtr<TKorvaneSong> mSong;
};

TEST_F(SampleTimeRulerTest, EffectFormatSplitsTheSampleIn256WithTheEndReadingFF) {
  MakeFrames(1000);
  EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, 1.0), std::make_pair(62.5, 3.90625));
  // One tick wider than a label: every tick labelled.
  EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, 0.1), std::make_pair(3.90625, 3.90625));
  std::string labels;
  for (int label = 0; label < 16; ++label) {
    labels += Text(kSampleRulerFormatEffect, label * 62.5) + " ";
  }
  EXPECT_EQ(labels, "00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 ");
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 1000), "FF");
}

TEST_F(SampleTimeRulerTest, EffectFormatInCompatibilityModeCountsPagesOf256Frames) {
  MakeFrames(100000);
  mSong->GlobalSongData().mSampleOffsetCompatibilityMode = true;
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 0), "00");
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 65535), "FF");
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 65536), "");
  const struct {
    double mZoom;
    std::pair<double, double> mSteps;
  } cases[] = {{1, {256, 256}}, {30, {4096, 256}}, {500, {1e14, 1e14}}};
  for (const auto& entry : cases) {
    EXPECT_EQ(Steps(kSampleRulerFormatEffect, 10, entry.mZoom), entry.mSteps) << entry.mZoom;
  }
}

TEST_F(SampleTimeRulerTest, SampleFormatStepsFollowTheFramesUnderOneLabel) {
  MakeFrames(1000);
  const struct {
    double mZoom;
    std::pair<double, double> mSteps;
  } cases[] = {{0.1, {1, 1}}, {0.01, {1, 1}}, {0.5, {10, 1}}, {1.0, {10, 1}}, {5.7, {50, 5}}, {100, {1000, 100}}};
  for (const auto& entry : cases) {
    EXPECT_EQ(Steps(kSampleRulerFormatSamples, 10, entry.mZoom), entry.mSteps) << entry.mZoom;
  }
  EXPECT_EQ(Text(kSampleRulerFormatSamples, 123.9), "123");
}

TEST_F(SampleTimeRulerTest, MinuteFormatLabelsMinutesSecondsAndMilliseconds) {
  MakeFrames(44100 * 70);
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 0), "00.00.000");
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 65.25 * 44100), "01.05.250");
  // A millisecond wider than a label, then seconds divided by the first fitting entry.
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 0.001), std::make_pair(44.1, 44.1));
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 44.1), std::make_pair(441.0, 88.2));
  EXPECT_EQ(Steps(kSampleRulerFormatMinutes, 10, 44100.0 * 60 / 10 / 30), std::make_pair(44100.0 * 2, 44100.0 * 0.2));
}

TEST_F(SampleTimeRulerTest, BeatFormatDividesLinesByPowersOfTwo) {
  MakeFrames(44100 * 4);
  // 120 bpm, 4 lines per beat: a beat is 22050 frames, a line 5512.5.
  const double line = 5512.5;
  // Three label widths per line: two labels per line.
  EXPECT_EQ(Steps(kSampleRulerFormatBeats, 10, line / 30).first, line / 2);
  // Beats labelled in multiples of 4 when a line is narrower than a label.
  EXPECT_EQ(Steps(kSampleRulerFormatBeats, 10, line), std::make_pair(4 * 22050.0, 4 * line));
  EXPECT_EQ(Text(kSampleRulerFormatBeats, 0), "1.0.0");
  EXPECT_EQ(Text(kSampleRulerFormatBeats, 22050 + line * 2 + line / 2), "2.2.128");
}

TEST_F(SampleTimeRulerTest, TextsOfAnEmptySampleAreEmpty) {
  EXPECT_EQ(Text(kSampleRulerFormatEffect, 0), "");
  EXPECT_EQ(Text(kSampleRulerFormatMinutes, 0), "");
}

}  // namespace
