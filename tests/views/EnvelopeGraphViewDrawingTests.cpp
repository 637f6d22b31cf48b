// What the envelope graph draws, recorded as surface calls: the empty look of an envelope
// without points in its length, the extra vertices of fine zooms, the cursor look of a
// selection of one position, bipolar bars, the play markers of a dimmed graph, and the time
// converter's grid steps and labels.

#include "tests/views/EnvelopeGraphViewTestSupport.h"
#include "tests/app/SurfaceTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Notes the shapes drawn on it before drawing them.
class TShapeRecordingSurface : public THeadlessSurface {
public:
  TShapeRecordingSurface() : THeadlessSurface(600, 300, 32, kPixelFormatBgra32) {}

  struct TRectCall {
    TRectT<int> mRect;
    TColor mColour;
  };
  struct TLineCall {
    TPointT<int> mPoint;
    int mLength;
    TColor mColour;
  };

  // Each override notes the call and then forwards it unchanged, so the pixels come out as on a
  // plain headless surface. Alpha is not kept, so fills can be told apart by rectangle and colour
  // alone.
  void FillRect(const TRectT<int>& rect, const TColor& colour, float alpha) override {
    mFilledRects.push_back({rect, colour});
    THeadlessSurface::FillRect(rect, colour, alpha);
  }
  void DrawVerticalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) override {
    mVerticalLines.push_back({point, length, colour});
    THeadlessSurface::DrawVerticalLine(point, length, colour, alpha);
  }
  // Keeps the vertices but neither colour nor width; the tests look at how many lines there are
  // and where their vertices lie.
  void DrawPolyline(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                    float width) override {
    mPolylines.push_back(points);
    THeadlessSurface::DrawPolyline(points, colour, alpha, width);
  }
  void FillCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha) override {
    ++mCircles;
    THeadlessSurface::FillCircle(centre, radius, colour, alpha);
  }

  // Colours must match exactly, so an expected colour has to be blended in the same steps and
  // shares as the graph blends it.
  int RectsOf(const TColor& colour) const {
    return int(std::count_if(mFilledRects.begin(), mFilledRects.end(),
                             [&](const TRectCall& call) { return call.mColour == colour; }));
  }
  // Keeps the order of drawing: the front entry was drawn first and the back entry last, on top of
  // the others at this x. Callers rely on this to tell a grid line from what covers it.
  std::vector<TLineCall> VerticalLinesAt(int x) const {
    std::vector<TLineCall> lines;
    std::copy_if(mVerticalLines.begin(), mVerticalLines.end(), std::back_inserter(lines),
                 [x](const TLineCall& line) { return line.mPoint.mX == x; });
    return lines;
  }

  std::vector<TRectCall> mFilledRects;
  std::vector<TLineCall> mVerticalLines;
  std::vector<std::vector<TPointT<float>>> mPolylines;
  int mCircles = 0;
};

// Takes the colour by value because Blend changes it in place; the caller's skin colour stays as
// it is.
TColor Mix(TColor colour, const TColor& with, float share) {
  colour.Blend(with, share);
  return colour;
}

class EnvelopeGraphDrawingTest : public EnvelopeGraphTest {
protected:
  // Makes a new surface for each call, so the records hold one single Draw and counts from an
  // earlier state cannot leak in.
  TPtr<TShapeRecordingSurface> Paint() {
    TPtr<TShapeRecordingSurface> surface = new TShapeRecordingSurface();
    mGraph->Draw(*surface);
    return surface;
  }
  // The rectangles filled in the bar colour.
  std::vector<TRectT<int>> Bars() {
    const TPtr<TShapeRecordingSurface> surface = Paint();
    std::vector<TRectT<int>> bars;
    for (const auto& call : surface->mFilledRects) {
      if (call.mColour == mColours->mAutomation_Line_Fill.Value()) {
        bars.push_back(call.mRect);
      }
    }
    return bars;
  }
  // The expected fill of a selected range: selection colour mixed half and half with the main
  // background. The cursor test mixes its grid and dash colours from this result, so a change of
  // the share here moves those expectations too.
  TColor Selection() const { return Mix(mColours->mSelection_Back.Value(), mColours->mMain_Back.Value(), 0.5f); }
};

TEST_F(EnvelopeGraphDrawingTest, AnEnvelopeWithoutPointsInItsLengthShowsOnlyBackgroundCaptionAndMarkers) {
  // The length is cut below the first point, so both points, at 12 and 20, lie outside 0 to 10
  // although the envelope is not empty.
  Envelope().mLength = 10;
  SetPoints({{12, 0.5f}, {20, 0.8f}});
  mGraph->mCaption = TString(u"Cutoff");
  mGraph->mPlayMarkers = {{0, 4.0f}};
  const TPtr<TShapeRecordingSurface> surface = Paint();
  EXPECT_TRUE(surface->mPolylines.empty());
  EXPECT_EQ(surface->mCircles, 0);
  // A grid line may share the marker's pixel, so the last line drawn there is the one compared.
  EXPECT_EQ(surface->VerticalLinesAt(mGraph->TimeToPixel(4.0)).back().mColour,
            mColours->mAutomation_Marker_Play.Value());

  // The points were never removed, so restoring the length is enough to bring back one line and
  // two point circles.
  Envelope().mLength = kLength;
  const TPtr<TShapeRecordingSurface> drawn = Paint();
  EXPECT_EQ(drawn->mPolylines.size(), 1u);
  EXPECT_EQ(drawn->mCircles, 2);
}

TEST_F(EnvelopeGraphDrawingTest, FineZoomsAddVerticesBetweenTimeUnits) {
  Envelope().mLength = 4;
  SetPoints({{0, 0.0f}, {3, 1.0f}});
  // Width times time per pixel is 4 in each case, the whole envelope length, so what varies is the
  // pixels per unit: 8, 16 and 4. The extras keep vertices 4 pixels apart: 8 / 4 - 1 = 1, 16 / 4 -
  // 1 = 3 and 4 / 4 - 1 = 0.
  struct TZoomCase {
    int mWidth;
    double mTimePerPixel;
    size_t mExtraPerUnit;
  };
  for (const TZoomCase& zoom : {TZoomCase{32, 0.125, 1}, TZoomCase{64, 0.0625, 3}, TZoomCase{16, 0.25, 0}}) {
    SCOPED_TRACE(zoom.mWidth);
    mGraph->SetSize(zoom.mWidth, kHeight);
    mConverter->mTimePerPixel = zoom.mTimePerPixel;
    const TPtr<TShapeRecordingSurface> surface = Paint();
    // An assertion rather than an expectation, since the next line indexes the first polyline.
    ASSERT_EQ(surface->mPolylines.size(), 1u);
    const std::vector<TPointT<float>>& line = surface->mPolylines[0];
    // The first vertex, one per unit 1 .. 4, and the extras inside the three segments.
    EXPECT_EQ(line.size(), 5 + 3 * zoom.mExtraPerUnit);
    if (zoom.mExtraPerUnit == 1) {
      // Half way between units 0 and 1, on the rising line.
      EXPECT_FLOAT_EQ(line[1].mX, float(kLeft + 4));
      // The line climbs from 0 to 1 over three units, so at time 0.5 its value is 1/6, that is a
      // sixth of the height above the bottom edge.
      EXPECT_NEAR(line[1].mY, float(kTop + kHeight - kHeight / 6.0), 0.5f);
    }
  }
}

TEST_F(EnvelopeGraphDrawingTest, ACursorSelectionDrawsADottedLineAndSelectedGridAtItsPixel) {
  SetPoints({{10, 0.5f}, {60, 0.5f}});
  // Equal ends make a cursor instead of a range. Time 0 falls on kLeft, where a grid line is drawn
  // as well, so both looks can be checked at one pixel column.
  Envelope().Selection()->SetRange(0, 0);
  const TPtr<TShapeRecordingSurface> surface = Paint();
  EXPECT_EQ(surface->RectsOf(Selection()), 0) << "no selection rectangle";
  const TColor grid = mColours->mAutomation_Grid.Value();
  const TColor selMajor = Mix(grid, Selection(), 0.75f);
  const TColor selMinor = Mix(grid, Selection(), 0.3f);
  const TColor cursor = Mix(mColours->mAutomation_Point.Value(), Selection(), 0.3f);
  const std::vector<TShapeRecordingSurface::TLineCall> atCursor = surface->VerticalLinesAt(kLeft);
  ASSERT_FALSE(atCursor.empty());
  // The grid comes first in drawing order and the dashes go over it. Major or minor is left open,
  // as the test does not depend on which kind of line stands at 0.
  EXPECT_TRUE(atCursor[0].mColour == selMajor || atCursor[0].mColour == selMinor);
  // The length is checked with the colour, so a single solid line in the cursor colour would not
  // count as a dash. At a height of 200 the expected count is 50, one dash of 2 pixels for every 4
  // pixels.
  const int dashes = int(std::count_if(atCursor.begin(), atCursor.end(), [&](const auto& line) {
    return line.mColour == cursor && line.mLength == 2;
  }));
  EXPECT_EQ(dashes, kHeight / 4);
  // Grid lines elsewhere keep their plain colours.
  for (const auto& line : surface->mVerticalLines) {
    if (line.mPoint.mX != kLeft) {
      EXPECT_FALSE(line.mColour == selMajor || line.mColour == selMinor) << line.mPoint.mX;
    }
  }

  Envelope().Selection()->SetRange(10, 20);
  EXPECT_EQ(Paint()->RectsOf(Selection()), 1) << "a range is filled";
}

TEST_F(EnvelopeGraphDrawingTest, BipolarBarsReachFromThePointToTheCentreLine) {
  SetPoints({{10, 0.25f}, {20, 0.75f}}, TEnvelope::kPoints);
  Envelope().mPolarity.SetEnumValue(TEnvelope::kBipolar);
  std::vector<TRectT<int>> bars = Bars();
  const int centre = kTop + kHeight / 2;
  ASSERT_EQ(bars.size(), 2u);
  // The height is 200, so a value of 0.25 lies 0.25 * 200 = 50 pixels below the centre. The bar
  // starts at the centre and is 3 pixels wide around the point's x.
  EXPECT_EQ(bars[0], TRectT<int>(X(10) - 1, centre, 3, 50)) << "down from the centre";
  // A value of 0.75 lies 50 pixels above the centre, so here the point is the top of the bar.
  EXPECT_EQ(bars[1], TRectT<int>(X(20) - 1, centre - 50, 3, 50)) << "down to the centre";

  Envelope().mPolarity.SetEnumValue(TEnvelope::kUnipolar);
  bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  // The same 0.25 now measures from the bottom: 50 pixels high, starting 150 below the top.
  EXPECT_EQ(bars[0], TRectT<int>(X(10) - 1, kTop + 150, 3, 50)) << "standing on the bottom";
}

TEST_F(EnvelopeGraphDrawingTest, ADimmedGraphHidesMarkersOfKindOne) {
  std::vector<TEnvelopePlayMarker> markers{{0, 2.0f}, {1, 5.0f}};
  int polls = 0;
  // The list is filled from a local that the test changes between ticks, and the counter shows
  // whether a tick asked at all.
  mEnvelopeView->Callbacks()->mGetPlayMarkers = [&](std::vector<TEnvelopePlayMarker>& list) {
    ++polls;
    list = markers;
  };
  mGraph->OnTimerTick();
  EXPECT_EQ(mGraph->mPlayMarkers, markers);
  mGraph->mDimmed = true;
  mGraph->OnTimerTick();
  EXPECT_EQ(mGraph->mPlayMarkers, (std::vector<TEnvelopePlayMarker>{{0, 2.0f}}));
  mGraph->SetVisible(false);
  // Emptying the source makes a wrong poll visible twice: the count would reach 3 and the graph's
  // one remaining marker would vanish.
  markers = {};
  mGraph->OnTimerTick();
  EXPECT_EQ(polls, 2) << "hidden graphs do not poll";
  EXPECT_EQ(mGraph->mPlayMarkers.size(), 1u);
}

// ---- the time axis

TEST_F(EnvelopeGraphDrawingTest, TheTimeAxisLabelsBeatsAndTheirParts) {
  TPtr<TEnvelopeTimePixelConverter> converter = new TEnvelopeTimePixelConverter();
  converter->mUnitsPerBeat = 4;
  converter->mGridDirty = true;
  // The room one label takes in pixels: its text width plus 8. Zooms below are stated in such
  // boxes, so the test does not depend on the font's real width.
  const double box = converter->LabelWidth() + 8;
  ASSERT_GT(box, 8.0);
  struct TLabelCase {
    int mUnitsPerBeat;
    double mLabelsPerBeat;  // how many label boxes fit into a beat
    double mLabelStep;
    std::vector<std::string> mLabels;  // at 0, labelStep, 2 labelStep ...
  };
  // With 4 units a beat and 5.5 boxes in it, a box covers 4 / 5.5 = 0.73 units, so each unit can
  // have a label. With 3 boxes it covers 1.33 units, and the step grows to 2.
  const std::vector<TLabelCase> cases{
      {4, 5.5, 1.0, {"0", "0:1", "0:2", "0:3", "1"}},
      {4, 3.0, 2.0, {"0", "0:2", "1"}},
  };
  for (const TLabelCase& testCase : cases) {
    SCOPED_TRACE(testCase.mLabelsPerBeat);
    converter->mUnitsPerBeat = testCase.mUnitsPerBeat;
    converter->mGridDirty = true;
    // Makes one beat exactly box * mLabelsPerBeat pixels wide.
    converter->mTimePerPixel = testCase.mUnitsPerBeat / (box * testCase.mLabelsPerBeat);
    double labelStep = 0.0;
    double tickStep = 0.0;
    converter->GetGridSteps(labelStep, tickStep);
    EXPECT_EQ(labelStep, testCase.mLabelStep);
    for (size_t i = 0; i < testCase.mLabels.size(); ++i) {
      // A time on a whole beat shows the beat alone, others show beat and unit: at step 2, time 2
      // reads "0:2" and time 4 reads "1".
      EXPECT_EQ(Utf8(converter->TimeToText(double(i) * labelStep)), testCase.mLabels[i]);
    }
  }

  converter->mUnitsPerBeat = 1;
  converter->mGridDirty = true;
  EXPECT_EQ(converter->LabelWidth() + 8 < box, true) << "one unit a beat needs narrower labels";
  EXPECT_EQ(Utf8(converter->TimeToText(0)), "0");
  EXPECT_EQ(Utf8(converter->TimeToText(1)), "1");
  EXPECT_EQ(Utf8(converter->TimeToText(2)), "2");
  converter->mHexLabels = true;
  // 26 is 1A in base 16. Neither this switch nor the next one needs the grid marked dirty, as
  // TimeToText follows them at once.
  EXPECT_EQ(Utf8(converter->TimeToText(26)), "1A");
  converter->mShowLabels = false;
  EXPECT_EQ(Utf8(converter->TimeToText(26)), "");
}

TEST_F(EnvelopeGraphDrawingTest, BeatAndBarStepsAreCachedPerZoom) {
  TPtr<TEnvelopeTimePixelConverter> converter = new TEnvelopeTimePixelConverter();
  converter->mUnitsPerBeat = 4;
  converter->mTimePerPixel = 1.0;
  // The time covered by four label boxes, cut to a whole number. The loop then finds the largest
  // step, growing by fours from one beat, that is not above a quarter of the next power. For a box
  // of 40 pixels the span is 160, and the step goes 4, 16, 64 and stops, as 256 is too large.
  const double span = std::trunc(1.0 * (converter->LabelWidth() + 8) * 4.0);
  double expectedLabel = 4.0;
  while (expectedLabel * 4.0 <= span) {
    expectedLabel *= 4.0;
  }
  double labelStep = 0.0;
  double tickStep = 0.0;
  converter->GetGridSteps(labelStep, tickStep);
  EXPECT_EQ(labelStep, expectedLabel);
  // Halved while a half stays above 6 px worth of time, then up to whole beats.
  double expectedTick = expectedLabel;
  // From 64 this gives 32, 16 and 8; a further half would be 4, which is not above 6.
  while (expectedTick / 2 > 6.0) {
    expectedTick /= 2;
  }
  EXPECT_EQ(tickStep, std::ceil(expectedTick / 4.0) * 4.0);

  converter->mBeatsPerBar = 3.0f;
  converter->GetGridSteps(labelStep, tickStep);
  EXPECT_EQ(labelStep, expectedLabel) << "the settings are read only when the cache is dirty";
  converter->mGridDirty = true;
  // Only after the flag is set does the new bar length reach the label step.
  converter->GetGridSteps(labelStep, tickStep);
  EXPECT_NE(labelStep, expectedLabel);
  const double threeFour = labelStep;
  converter->mTimePerPixel = 4.0;
  // The flag is not set this time; the changed time per pixel is enough to drop the cached steps.
  converter->GetGridSteps(labelStep, tickStep);
  EXPECT_GT(labelStep, threeFour) << "a new zoom recomputes";
}

}  // namespace

namespace {

TEST_F(EnvelopeGraphDrawingTest, ThePlayModesMatchTheirGoldenImages) {
  // Leaves the same margin on both sides of the graph. The surface in the loop has the same size,
  // so the image holds the whole frame.
  mFrame->SetSize(kLeft * 2 + kWidth, kTop * 2 + kHeight);
  mConverter->mUnitsPerBeat = 4;
  mConverter->mGridDirty = true;
  mGraph->mCaption = TString(u"Cutoff");
  mGraph->mPlayMarkers = {{0, 70.0f}};
  // The third number bends the segment that follows the point; two segments have one, with
  // opposite signs.
  const std::vector<TEnvelopePoint> points{{0, 0.2f},   {15, 0.9f, -0.6f}, {30, 0.4f}, {45, 0.75f, 0.5f},
                                           {60, 0.1f},  {75, 0.6f},        {90, 0.3f}};
  const char* names[] = {"views/EnvelopeGraphPoints", "views/EnvelopeGraphLines", "views/EnvelopeGraphCurves"};
  // The mode is also the index into names, so the names must stay in the order of the enum values,
  // starting at kPoints.
  for (int mode = TEnvelope::kPoints; mode <= TEnvelope::kCurves; ++mode) {
    SCOPED_TRACE(names[mode]);
    SetPoints(points, mode);
    Envelope().Selection()->SetRange(28, 62);
    // Looked up in each pass after SetPoints has put the new points in place.
    mGraph->mCurrentPoint = Envelope().GetPointAt(45);
    const TPtr<TSurface> surface = THeadlessSurface::Make(kLeft * 2 + kWidth, kTop * 2 + kHeight);
    mFrame->DrawTree(*surface);
    ExpectSurfaceMatchesGoldenImage(*surface, names[mode],
                                    "grid of four units a beat, the span 28..62 selected, the point at 45 current, "
                                    "a play marker at 70, caption in the skin's bold face (DejaVu)");
  }
}

}  // namespace
