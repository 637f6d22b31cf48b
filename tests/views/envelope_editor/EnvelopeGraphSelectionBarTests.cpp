// The selection bar above an envelope graph: range selection with synthetic mouse events (the
// anchor, the right button, the double click), the selection living in the envelope, and the
// labels and ticks it draws.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include "app/graphics/fonts/Font.h"
#include "app/platform/headless/HeadlessSurface.h"

#include <gtest/gtest.h>

namespace {

class EnvelopeGraphSelectionBarTest : public EnvelopeViewTest {};

TEST_F(EnvelopeGraphSelectionBarTest, APressAndDragSelectFromTheAnchorToThePointer) {
  Press(X(10), BarY());
  EXPECT_EQ(Selection(), "10,10");
  Drag(X(4), BarY());
  EXPECT_EQ(Selection(), "4,10");
  Drag(X(12), BarY());
  EXPECT_EQ(Selection(), "10,12");
  // Beyond the envelope's end the selection stops at its last time.
  Drag(X(63) + 40, BarY());
  EXPECT_EQ(Selection(), "10,63");
  Release(X(63) + 40, BarY());
  EXPECT_FALSE(Bar().mSelecting);
  EXPECT_FALSE(Graph().mSelectingRange);
}

TEST_F(EnvelopeGraphSelectionBarTest, TheRightButtonAloneDoesNotExtend) {
  Press(X(10), BarY());
  Move(X(30), BarY(), kMouseRightHeld);
  EXPECT_EQ(Selection(), "10,10");
  Move(X(30), BarY(), kMouseMiddleHeld);
  EXPECT_EQ(Selection(), "10,30");
  Release(X(30), BarY());
  // Without a left press the bar never starts a selection.
  Envelope().Selection()->Clear();
  Send(X(20), BarY(), kMouseRightDown, kMouseRightHeld);
  Move(X(40), BarY(), kMouseRightHeld);
  EXPECT_EQ(Selection(), "-1,-1");
}

TEST_F(EnvelopeGraphSelectionBarTest, ADoubleClickSelectsTheWholeEnvelope) {
  DoubleClick(X(20), BarY());
  EXPECT_EQ(Selection(), "0,63");
  // On the graph it takes Shift.
  Envelope().Selection()->Clear();
  DoubleClick(X(20), Y(0.5), kMouseShift);
  EXPECT_EQ(Selection(), "0,63");
}

TEST_F(EnvelopeGraphSelectionBarTest, TheSelectionIsTheEnvelopesAndSurvivesNewViews) {
  Press(X(8), BarY());
  Drag(X(16), BarY());
  Release(X(16), BarY());
  MakeView(true);
  EXPECT_EQ(Selection(), "8,16");
  EXPECT_EQ(Bar().Envelope(), &Envelope());
  // Without an envelope the bar leaves the press to others.
  View().SetEnvelope(nullptr, TString());
  EXPECT_FALSE(Bar().OnLeftButtonDown(X(8), BarY(), kMouseLeftHeld));
}

TEST_F(EnvelopeGraphSelectionBarTest, TheOwnersSnappingMovesTheSelectedTimesUnlessControlIsHeld) {
  View().Callbacks()->mAdjustPoint = [](TEnvelope&, TEnvelopePoint& point, int& step) {
    point.mTime = (point.mTime + 2) / 4 * 4;
    step = 4;
  };
  Press(X(9), BarY());
  Drag(X(13), BarY());
  EXPECT_EQ(Selection(), "8,12");
  Release(X(13), BarY());
  Graph().SetControlHeld(true);
  Graph().BeginRangeSelection(X(9), BarY());
  Graph().ExtendRangeSelection(X(13), BarY());
  EXPECT_EQ(Selection(), "9,13");
}

// A grid of one label per time unit and no ticks between, with the converter's texts.
class TUnitLabelConverter : public TEnvelopeTimePixelConverter {
public:
  void GetGridSteps(double& labelStep, double& tickStep) override { labelStep = tickStep = 1.0; }
};

// Notes the texts drawn on it, with their places and fonts.
class TTextRecordingSurface : public THeadlessSurface {
public:
  TTextRecordingSurface() : THeadlessSurface(240, 40, 32, kPixelFormatBgra32) {}
  struct TText {
    std::string mText;
    TPointT<int> mAt;
    int mFont;
  };
  TPointT<int> DrawText(const TPointT<int>& position, const TString& text, const TColor& colour,
                        int fontRole) override {
    mTexts.push_back({text.ToStdString(TString::kEncodingUtf8), position, fontRole});
    return THeadlessSurface::DrawText(position, text, colour, fontRole);
  }
  const TText* Find(const std::string& text) const {
    for (const TText& drawn : mTexts) {
      if (drawn.mText == text) {
        return &drawn;
      }
    }
    return nullptr;
  }
  std::vector<TText> mTexts;
};

TEST_F(EnvelopeGraphSelectionBarTest, BeatLabelsAreBoldAndHigherAndLabelsAtTheRightEdgeAreSkipped) {
  const TPtr<TUnitLabelConverter> converter = new TUnitLabelConverter();
  converter->mUnitsPerBeat = 4;
  converter->mTimePerPixel = 1.0 / 10.0;
  const TPtr<TEnvelopeGraphSelectionBar> bar = new TEnvelopeGraphSelectionBar(converter.Get(), nullptr, nullptr);
  bar->SetPosition(10, 20);
  bar->SetSize(200, TEnvelopeGraphSelectionBar::kHeight);
  bar->mLeftMargin = 1;
  const TPtr<TTextRecordingSurface> surface = new TTextRecordingSurface();
  bar->Draw(*surface);

  const TTextRecordingSurface::TText* beat = surface->Find("3");
  const TTextRecordingSurface::TText* part = surface->Find("3:1");
  ASSERT_TRUE(beat && part);
  EXPECT_EQ(beat->mFont, kFontRoleBold);
  EXPECT_EQ(beat->mAt, (TPointT<int>{10 + 1 + 120 + 2, 20 - 2}));
  EXPECT_EQ(part->mFont, kFontRoleStandard);
  EXPECT_EQ(part->mAt, (TPointT<int>{10 + 1 + 130 + 2, 20}));
  // A label is drawn exactly when it ends 8 pixels before the bar's right edge.
  for (int t = 0; t < 24; ++t) {
    const TString text = converter->TimeToText(t);
    const bool fits = 10 * t + 8 + surface->TextWidth(text, kFontRoleStandard) < 200;
    EXPECT_EQ(surface->Find(Utf8(text)) != nullptr, fits) << Utf8(text);
  }
  EXPECT_EQ(surface->Find("4:3"), nullptr);
  // Without parts of a beat every label is in the standard font, two pixels higher.
  converter->mUnitsPerBeat = 1;
  const TPtr<TTextRecordingSurface> plain = new TTextRecordingSurface();
  bar->Draw(*plain);
  ASSERT_FALSE(plain->mTexts.empty());
  for (const TTextRecordingSurface::TText& drawn : plain->mTexts) {
    EXPECT_EQ(drawn.mFont, kFontRoleStandard);
    EXPECT_EQ(drawn.mAt.mY, 18);
  }
}

}  // namespace
