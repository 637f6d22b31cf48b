// The phrase identicon on the offscreen surface: the lines-per-bin choice, the strength of a
// bin, columns that fit, script phrases, the frame and the play markers, and one golden image.

#include "views/common/IdenticonViews.h"

#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr TColor kBase(100, 150, 200);
constexpr TColor kBackground(10, 20, 30);
constexpr TColor kBodyBack(200, 200, 200);
constexpr TColor kMarker(250, 0, 0);

class IdenticonViewsTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    mColours->mMain_Back.SetValue(kBackground);
    mColours->mBody_Back.SetValue(kBodyBack);
    mColours->mAutomation_Marker_Play.SetValue(kMarker);
    mPhrase = new TInstrumentPhrase();
  }
  void TearDown() override {
    if (mView) {
      mFrame->RemoveChild(mView.Get());
    }
    mView = nullptr;
    mPhrase = nullptr;
    mRole.reset();
    ValueWidgetTest::TearDown();
  }

  TTrackIdenticonView& Show(int lines, int columns, int width, int height) {
    mPhrase->mNumberOfLines = lines;
    mPhrase->mVisibleNoteColumns = columns;
    mView = new TTrackIdenticonView(mPhrase.Get());
    mView->mBaseColor = kBase;
    mView->SetPosition(0, 0);
    mView->SetSize(width, height);
    mFrame->InsertChild(mView.Get(), mFrame->ChildCount());
    return *mView;
  }
  // A note (or the given note value) in the column of the row, as an editor stores it.
  void Note(int row, int column, uint8_t note = 48) {
    TPatternLine line = mPhrase->GetLine(row);
    line.SetNoteColumnNote(column, note);
    mPhrase->SetLine(row, line, true);
  }
  TPtr<TSurface> Paint() {
    TPtr<TSurface> surface = Canvas(mView->Width(), mView->Height());
    mView->Draw(*surface);
    return surface;
  }
  static TColor Full() { return TTrackIdenticonView::ScaledColor(kBase, 1.35f); }
  static TColor Empty() { return TTrackIdenticonView::ScaledColor(kBase, 1.0f / 1.75f); }

  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TInstrumentPhrase> mPhrase;
  TPtr<TTrackIdenticonView> mView;
};

TEST_F(IdenticonViewsTest, TheBinsCoverAllButTwoLinesAtTheCoarsestStep) {
  struct TCase {
    int mLines;
    int mPixels;
    float mLinesPerBin;
  };
  const TCase cases[] = {
      {64, 64, 1.0f},  {100, 64, 1.5625f}, {16, 100, 0.16f},
      {256, 64, 4.0f}, {130, 64, 2.0f},    {1, 300, 0.0001f},
  };
  // A single line leaves at most two uncovered at the first step already: the smallest bin.
  for (const TCase& entry : cases) {
    SCOPED_TRACE(testing::Message() << entry.mLines << " lines on " << entry.mPixels << " pixels");
    EXPECT_NEAR(TTrackIdenticonView::ChooseLinesPerBin(entry.mLines, entry.mPixels), entry.mLinesPerBin,
                1e-6);
  }
  // In the view, along its time axis less the margins.
  Note(0, 0);
  TTrackIdenticonView& view = Show(100, 1, 8, 70);
  view.mMarginTop = 4;
  view.mMarginBottom = 2;
  view.Update();
  EXPECT_TRUE(view.HasContent());
  EXPECT_FLOAT_EQ(view.LinesPerBin(), 1.5625f);
  ASSERT_EQ(view.Bins().size(), 1u);
  EXPECT_EQ(view.Bins()[0].size(), 64u);
}

TEST_F(IdenticonViewsTest, ANoteGivesAtLeastHalfStrengthAndHalfTheLinesOfABinFullStrength) {
  EXPECT_EQ(TTrackIdenticonView::BinWeight(0, 4.0f), 1.0f);
  EXPECT_EQ(TTrackIdenticonView::BinWeight(1, 4.0f), 0.5f);
  EXPECT_EQ(TTrackIdenticonView::BinWeight(2, 4.0f), 0.0f);
  EXPECT_EQ(TTrackIdenticonView::BinWeight(1, 1.0f), 0.0f);
  EXPECT_EQ(TTrackIdenticonView::BinWeight(1, 0.16f), 0.0f);

  // 256 lines on 64 pixels: 4 lines per bin. Bin 0 holds one note, bin 2 two, bin 5 a note-off.
  Note(0, 0);
  Note(8, 0);
  Note(9, 0);
  Note(20, 0, 120);
  TTrackIdenticonView& view = Show(256, 1, 1, 64);
  EXPECT_FLOAT_EQ(view.LinesPerBin(), 4.0f);
  EXPECT_EQ(view.Bins()[0][0], 1u);
  EXPECT_EQ(view.Bins()[0][2], 2u);
  EXPECT_EQ(view.Bins()[0][5], 0u);
  const TPtr<TSurface> surface = Paint();
  EXPECT_EQ(PixelAt(*surface, 0, 0), TTrackIdenticonView::Blend(Empty(), Full(), 0.5f));
  EXPECT_EQ(PixelAt(*surface, 0, 2), Full());
  EXPECT_EQ(PixelAt(*surface, 0, 5), Empty());
  // Each channel: (128 × empty + 128 × full) >> 8.
  const TColor half = TTrackIdenticonView::Blend(TColor(0, 100, 255), TColor(255, 0, 255), 0.5f);
  EXPECT_EQ(half, TColor(127, 50, 255));
  EXPECT_EQ(TTrackIdenticonView::ScaledColor(TColor(200, 10, 0), 1.35f), TColor(255, 13, 0));
}

TEST_F(IdenticonViewsTest, SingleRowsWidenIntoTheEmptyPixelAfterThem) {
  // 16 lines on 100 pixels: every line lights one row of pixels, at 6.25 rows a line.
  Note(0, 0);
  Note(2, 0);
  Note(15, 0);
  TTrackIdenticonView& view = Show(16, 1, 1, 100);
  EXPECT_NEAR(view.LinesPerBin(), 0.16f, 1e-6);
  const TPtr<TSurface> surface = Paint();
  const auto lit = [&](int y) { return PixelAt(*surface, 0, y) == Full(); };
  EXPECT_TRUE(lit(0));
  EXPECT_TRUE(lit(1));
  EXPECT_FALSE(lit(2));
  EXPECT_TRUE(lit(12));
  EXPECT_TRUE(lit(13));
  EXPECT_FALSE(lit(14));
  EXPECT_TRUE(lit(93));
  EXPECT_TRUE(lit(94));
  EXPECT_FALSE(lit(95));

  // A row followed by exactly one empty pixel and another row is not widened.
  EXPECT_EQ(TTrackIdenticonView::ChooseLinesPerBin(4, 8), 0.5f);
  Note(0, 1);
  Note(1, 1);
  mView->mBaseColor = kBase;
  mPhrase->mNumberOfLines = 4;
  mPhrase->mVisibleNoteColumns = 2;
  mView->SetSize(2, 8);
  const TPtr<TSurface> small = Paint();
  // Lines 0 and 1 fall into pixels 0 and 2 of column 1.
  EXPECT_EQ(PixelAt(*small, 1, 0), Full());
  EXPECT_EQ(PixelAt(*small, 1, 1), Empty());
  EXPECT_EQ(PixelAt(*small, 1, 2), Full());
  EXPECT_EQ(PixelAt(*small, 1, 3), Full());
  EXPECT_EQ(PixelAt(*small, 1, 4), Empty());
}

TEST_F(IdenticonViewsTest, OnlyTheColumnsThatFitAreDrawnOnePixelEach) {
  for (int column = 0; column < 8; ++column) {
    Note(column, column);
  }
  TTrackIdenticonView& view = Show(8, 8, 3, 8);
  ASSERT_EQ(view.Bins().size(), 8u);
  const TPtr<TSurface> surface = Paint();
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(PixelAt(*surface, column, column), Full());
    EXPECT_EQ(PixelAt(*surface, (column + 1) % 3, column), Empty());
  }
  // Columns 3 to 7 have no pixel: their rows stay empty across the view.
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(PixelAt(*surface, x, 5), Empty());
  }

  // Two columns on five pixels: pitch 2.5, each two pixels thick.
  mPhrase->mVisibleNoteColumns = 2;
  mView->SetSize(5, 8);
  const TPtr<TSurface> wide = Paint();
  EXPECT_EQ(PixelAt(*wide, 0, 0), Full());
  EXPECT_EQ(PixelAt(*wide, 1, 0), Full());
  EXPECT_EQ(PixelAt(*wide, 2, 0), Empty());
  EXPECT_EQ(PixelAt(*wide, 2, 1), Full());
  EXPECT_EQ(PixelAt(*wide, 3, 1), Full());
  EXPECT_EQ(PixelAt(*wide, 4, 1), Empty());
}

TEST_F(IdenticonViewsTest, AScriptPhraseAndAnEmptyOneShowAnEmptyFill) {
  TTrackIdenticonView& view = Show(16, 2, 10, 16);
  EXPECT_FALSE(view.HasContent());
  Note(3, 0);
  // The line change reaches the view at once.
  EXPECT_TRUE(view.HasContent());
  EXPECT_EQ(view.Bins()[0][3], 1u);

  mPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_FALSE(view.HasContent());
  EXPECT_TRUE(view.Bins().empty());
  EXPECT_EQ(view.LinesPerBin(), 1.0f);
  const TPtr<TSurface> surface = Paint();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(PixelAt(*surface, 0, y), Empty()) << y;
  }
  // Without fill-always the area is the background.
  view.mFillAlways = false;
  const TPtr<TSurface> bare = Paint();
  EXPECT_EQ(PixelAt(*bare, 0, 3), kBackground);

  mPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModePattern);
  EXPECT_TRUE(view.HasContent());
  // Lines past the phrase's length count as nothing.
  mPhrase->mNumberOfLines = 2;
  EXPECT_FALSE(view.HasContent());
}

TEST_F(IdenticonViewsTest, MarkersStayInsideTheInnerRectangleAndTheFrameStaysVisible) {
  Note(0, 0);
  TTrackIdenticonView& view = Show(16, 1, 20, 40);
  view.mMarginLeft = 1;
  view.mMarginTop = 1;
  view.mMarginRight = 1;
  view.mMarginBottom = 1;
  view.mFrameWidth = 2;
  view.Update();
  view.mPlayMarkers = {0.0f, 0.5f, 1.0f};
  const TPtr<TSurface> surface = Paint();
  // Inner rectangle: at (3, 3), 14 × 34; the bars leave one pixel free at each side.
  EXPECT_EQ(PixelAt(*surface, 4, 3), kMarker);
  EXPECT_EQ(PixelAt(*surface, 4, 4), kMarker);
  EXPECT_EQ(PixelAt(*surface, 15, 3), kMarker);
  EXPECT_NE(PixelAt(*surface, 3, 3), kMarker);
  EXPECT_NE(PixelAt(*surface, 16, 3), kMarker);
  EXPECT_NE(PixelAt(*surface, 4, 2), kMarker);
  EXPECT_EQ(PixelAt(*surface, 4, 3 + 17), kMarker);
  // The marker at the end would start below the inner rectangle: nothing of it shows.
  for (int y = 37; y < 40; ++y) {
    EXPECT_NE(PixelAt(*surface, 10, y), kMarker) << y;
  }
  // The frame in the body colour, as it differs enough from the background.
  EXPECT_EQ(PixelAt(*surface, 10, 0), kBodyBack);

  // Too close to the background: the body's font colour frames it.
  mColours->mBody_Back.SetValue(TColor(30, 30, 40));
  const TColor font = mColours->mBody_Font.Value();
  const TPtr<TSurface> close = Paint();
  EXPECT_EQ(PixelAt(*close, 10, 0), font);

  // Time running to the right: the bars stand upright.
  view.mOrientation = TIdenticonView::kTimeRunsRight;
  view.mPlayMarkers = {0.0f};
  view.Update();
  const TPtr<TSurface> across = Paint();
  EXPECT_EQ(PixelAt(*across, 3, 4), kMarker);
  EXPECT_EQ(PixelAt(*across, 4, 4), kMarker);
  EXPECT_NE(PixelAt(*across, 5, 4), kMarker);
  EXPECT_NE(PixelAt(*across, 3, 3), kMarker);
}

TEST_F(IdenticonViewsTest, APhraseIdenticonLooksAsItAlwaysDid) {
  for (int row = 0; row < 64; ++row) {
    if (row % 3 == 0) {
      Note(row, 0);
    }
    if (row % 8 < 2) {
      Note(row, 1);
    }
    if (row == 40) {
      Note(row, 2, 120);
      Note(row, 3);
    }
  }
  TTrackIdenticonView& view = Show(64, 4, 24, 48);
  view.mMarginLeft = 2;
  view.mMarginRight = 2;
  view.mMarginTop = 2;
  view.mMarginBottom = 2;
  view.mFrameWidth = 1;
  view.Update();
  view.mPlayMarkers = {0.25f};
  const TPtr<TSurface> surface = Paint();
  ExpectSurfaceMatchesGoldenImage(*surface, "views/PhraseIdenticon");
}

}  // namespace
