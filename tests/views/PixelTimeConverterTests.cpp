// The note and velocity converters: snapping halves away from zero, the grid step choice from
// the room for labels, and the label texts with their clamping.

#include "views/envelope_editor/PixelTimeConverter.h"

#include "base/core/Ptr.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "views/envelope_editor/RulerView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// A converter whose grid is set by the test.
class TFixedGridConverter : public TPixelTimeConverter {
public:
  TFixedGridConverter(double labelStep, double tickStep) : mLabelStep(labelStep), mTickStep(tickStep) {}
  void GetGridSteps(double& labelStep, double& tickStep) override {
    labelStep = mLabelStep;
    tickStep = mTickStep;
  }
  int LabelWidth() override { return 10; }
  TString TimeToText(double time) override { return TString(std::to_string(time).c_str()); }

  double mLabelStep;
  double mTickStep;
};

// The note and velocity converters with a label width fixed by the test, so the steps follow
// the zoom alone.
template <class TBase>
class TFixedWidthConverter : public TBase {
public:
  explicit TFixedWidthConverter(int width) : mWidth(width) {}
  int LabelWidth() override { return mWidth; }
  int mWidth;
};

struct TSteps {
  double mLabel;
  double mTick;
  bool operator==(const TSteps&) const = default;
};

TSteps StepsOf(TPixelTimeConverter& converter) {
  TSteps steps{-1, -1};
  converter.GetGridSteps(steps.mLabel, steps.mTick);
  return steps;
}

std::ostream& operator<<(std::ostream& out, const TSteps& steps) {
  return out << "(" << steps.mLabel << ", " << steps.mTick << ")";
}

TEST(PixelTimeConverter, SnapsTimeToTheNearestStepHalvesAwayFromZero) {
  const TPtr<TFixedGridConverter> ticks = new TFixedGridConverter(10, 1);
  const struct {
    double mTime;
    double mSnapped;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {0, 0}, {2.4, 2}, {-0.4, 0}, {7.0, 7}};
  for (const auto& entry : cases) {
    double time = entry.mTime;
    EXPECT_EQ(ticks->SnapTime(time), 1.0) << entry.mTime;
    EXPECT_EQ(time, entry.mSnapped) << entry.mTime;
  }
  // Without a tick step the label step snaps.
  const TPtr<TFixedGridConverter> labels = new TFixedGridConverter(4, 0);
  double time = 5.9;
  EXPECT_EQ(labels->SnapTime(time), 4.0);
  EXPECT_EQ(time, 4.0);
  // Without any step the time stays.
  const TPtr<TFixedGridConverter> none = new TFixedGridConverter(0, 0);
  time = 2.75;
  EXPECT_EQ(none->SnapTime(time), 0.0);
  EXPECT_EQ(time, 2.75);
}

TEST(PixelTimeConverter, SnapsPixelsThroughTheirTime) {
  const TPtr<TFixedGridConverter> converter = new TFixedGridConverter(0, 1);
  converter->mTimePerPixel = 0.5;
  int pixel = 3;  // time 1.5
  EXPECT_EQ(converter->SnapPixel(pixel), 4);
  EXPECT_EQ(pixel, 4);
  pixel = -3;
  EXPECT_EQ(converter->SnapPixel(pixel), -4);
  converter->mTimePerPixel = 3.0;
  pixel = 1;  // time 3 stays, one pixel
  EXPECT_EQ(converter->SnapPixel(pixel), 1);
  EXPECT_EQ(converter->PixelToText(2), converter->TimeToText(6.0));
  EXPECT_EQ(converter->UnitScale(), 1.0);
}

TEST(PixelTimeConverter, VelocityGridFollowsTheRoomForLabels) {
  const TPtr<TFixedWidthConverter<TVelocityPixelTimeConverter>> velocity =
      new TFixedWidthConverter<TVelocityPixelTimeConverter>(12);
  // A label box is 20 px; 128 units over so many pixels.
  const struct {
    double mPixels;
    TSteps mSteps;
  } cases[] = {
      {30, {0, 128}},   // not even two labels: both ends are labelled
      {44, {64, 16}},   // two labels, 11 cells
      {88, {32, 8}},    // four labels, 22 cells
      {170, {16, 4}},   // eight labels, 42 cells
      {256, {16, 2}},   // 64 cells
      {1000, {16, 2}},
  };
  for (const auto& entry : cases) {
    velocity->mTimePerPixel = 128.0 / entry.mPixels;
    EXPECT_EQ(StepsOf(*velocity), entry.mSteps) << entry.mPixels << " px";
  }
  // Two labels fit but too few cells for the coarsest division: the labels become the ticks.
  const TPtr<TFixedWidthConverter<TVelocityPixelTimeConverter>> narrow =
      new TFixedWidthConverter<TVelocityPixelTimeConverter>(-6);
  narrow->mTimePerPixel = 128.0 / 4.0;  // 4 px: two 2-px label boxes fit, one cell
  EXPECT_EQ(StepsOf(*narrow), (TSteps{0, 64}));
}

TEST(PixelTimeConverter, NoteGridFollowsTheRoomForLabels) {
  const TPtr<TFixedWidthConverter<TNotePixelTimeConverter>> notes =
      new TFixedWidthConverter<TNotePixelTimeConverter>(12);
  const struct {
    double mPixels;
    TSteps mSteps;
  } cases[] = {
      {2500, {1, 1}},   // room for 120 labels: every note
      {192, {0, 120}},  // fewer than ten labels
      {210, {12, 2.5}},  // ten labels, 52 cells: 48 divisions
      {240, {12, 2}},   // 60 cells
      {480, {12, 1}},   // 120 cells
      {2399, {12, 1}},
  };
  for (const auto& entry : cases) {
    notes->mTimePerPixel = 120.0 / entry.mPixels;
    EXPECT_EQ(StepsOf(*notes), entry.mSteps) << entry.mPixels << " px";
  }
  // Narrow labels reach the coarse tick steps, and below 12 cells the octave labels become
  // the ticks.
  const TPtr<TFixedWidthConverter<TNotePixelTimeConverter>> narrow =
      new TFixedWidthConverter<TNotePixelTimeConverter>(0);
  for (const auto& [pixels, steps] : {std::pair{80.0, TSteps{12, 10}}, std::pair{96.0, TSteps{12, 5}}}) {
    narrow->mTimePerPixel = 120.0 / pixels;
    EXPECT_EQ(StepsOf(*narrow), steps) << pixels << " px";
  }
  narrow->mWidth = -4;
  narrow->mTimePerPixel = 120.0 / 40.0;
  EXPECT_EQ(StepsOf(*narrow), (TSteps{0, 12}));
  // A tick step of 2.5 puts a label every five ticks: 12.5 notes apart.
  EXPECT_EQ(TRulerView::TicksPerLabel(12, 2.5), 5);
  EXPECT_EQ(TRulerView::TicksPerLabel(12, 10), 1);
  EXPECT_EQ(TRulerView::TicksPerLabel(0, 120), 0);
}

TEST(PixelTimeConverter, LabelsReadAsNotesAndHexVelocities) {
  const TPtr<TNotePixelTimeConverter> notes = new TNotePixelTimeConverter();
  const TPtr<TVelocityPixelTimeConverter> velocity = new TVelocityPixelTimeConverter();
  const struct {
    TPixelTimeConverter* mConverter;
    double mTime;
    const char16_t* mText;
  } cases[] = {
      {notes.Get(), 48, u"C-4"},   {notes.Get(), 30.9, u"F#2"}, {notes.Get(), 130, u"B-9"},
      {notes.Get(), -3, u"C-0"},   {notes.Get(), 119.5, u"B-9"}, {velocity.Get(), 0, u"80"},
      {velocity.Get(), 16, u"70"}, {velocity.Get(), 100.7, u"1c"}, {velocity.Get(), 128, u"0"},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.mConverter->TimeToText(entry.mTime), TString(entry.mText)) << entry.mTime;
  }
}

// The label widths are measured in the skin's default font.
class PixelTimeConverterFontTest : public SkinTest {};

TEST_F(PixelTimeConverterFontTest, LabelWidthsAreTheWidestTextsInTheDefaultFont) {
  const TPtr<TFont> font = Port().Font(kFontRoleStandard);
  ASSERT_TRUE(font);
  const TPtr<TNotePixelTimeConverter> notes = new TNotePixelTimeConverter();
  const TPtr<TVelocityPixelTimeConverter> velocity = new TVelocityPixelTimeConverter();
  EXPECT_EQ(notes->LabelWidth(), font->TextWidth(TString(u"C-4")));
  EXPECT_EQ(velocity->LabelWidth(), font->TextWidth(TString(u"00")));
  EXPECT_GT(velocity->LabelWidth(), 0);
}

}  // namespace
