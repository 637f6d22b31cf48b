// The row of envelope racks: widths in proportion to the envelopes' lengths, the time scale of
// a rack, the zoom counted in racks with its levels, the locked position pulled back to fill
// the view, wheel zoom over the levels that fit, and unchanged envelope lists left alone.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

class MultipleEnvelopeScrollerTest : public EnvelopeViewTest {
protected:
  // Two more envelopes beside the test envelope.
  void ShowThree() {
    for (TPtr<TEnvelope>& envelope : mOthers) {
      envelope = new TEnvelope();
      envelope->mLength = kLength;
    }
    View().SetEnvelopes({{&Envelope(), TString(u"A")}, {mOthers[0].Get(), TString(u"B")},
                         {mOthers[1].Get(), TString(u"C")}});
  }
  void TearDown() override {
    RemoveView();
    EnvelopeViewTest::TearDown();
  }
  TMultipleEnvelopeScrollableContentView& Content() const { return *View().Content(); }
  TMultipleEnvelopeScrollerView& Scroller() const { return *View().Scroller(); }
  int GraphCentreY() const { return Graph().AbsoluteRect().mY + 50; }

  TPtr<TEnvelope> mOthers[2];
};

TEST_F(MultipleEnvelopeScrollerTest, RackWidthsFollowTheLayoutLengths) {
  const TPtr<TEnvelope> shorter = new TEnvelope();
  shorter->mLength = 32;
  View().SetEnvelopes({{&Envelope(), TString(u"A")}, {shorter.Get(), TString(u"B")}});
  ASSERT_EQ(Content().RackCount(), 2);
  EXPECT_EQ(Rack(0).EnvelopeLayoutLength(), 64);
  EXPECT_EQ(Rack(1).EnvelopeLayoutLength(), 31);
  EXPECT_TRUE(Graph(0).mContinuesIntoNext);
  EXPECT_FALSE(Graph(1).mContinuesIntoNext);
  Content().LayoutRacks(300, false);
  EXPECT_EQ(Rack(0).Width(), 202);
  EXPECT_EQ(Rack(1).Width(), 98);
  EXPECT_EQ(Rack(1).Position().mX, 202);
  // The row has one margin all around.
  EXPECT_EQ(Graph(0).mLeftMargin, 1);
  EXPECT_EQ(Graph(0).mRightMargin, 0);
  EXPECT_EQ(Graph(1).mLeftMargin, 0);
  EXPECT_EQ(Graph(1).mRightMargin, 1);
  // The current rack is drawn undimmed.
  EXPECT_FALSE(Graph(0).mDimmed);
  EXPECT_TRUE(Graph(1).mDimmed);
  EXPECT_TRUE(Bar(1).mDimmed);
}

TEST_F(MultipleEnvelopeScrollerTest, ALastRackSpreadsAllButItsLastUnitOverItsGraph) {
  Content().LayoutRacks(256, false);
  EXPECT_EQ(Rack().Width(), 256);
  EXPECT_DOUBLE_EQ(Rack().TimeConverter()->mTimePerPixel, 63.0 / (256 - 2));
  // A length change lays the row out again.
  Envelope().mLength = 33;
  EXPECT_DOUBLE_EQ(Rack().TimeConverter()->mTimePerPixel, 32.0 / (Rack().Width() - 2));
}

TEST_F(MultipleEnvelopeScrollerTest, TheBarsVisibleLengthChoosesTheZoomLevel) {
  MakeView(true);
  ShowThree();
  struct TCase {
    int mVisible;
    int mLevel;
  } cases[] = {{500000, 7}, {2000000, 9}, {1000000, 8}, {100, 0}, {3906 * 2, 1}};
  for (const TCase& testCase : cases) {
    Scroller().SetVisibleWidth(testCase.mVisible);
    EXPECT_EQ(View().ZoomLevel(), testCase.mLevel) << testCase.mVisible;
    EXPECT_EQ(Scroller().VisibleWidth(), std::max(testCase.mVisible, 3906)) << testCase.mVisible;
  }
  EXPECT_EQ(Utf8(TString(View().mZoomLevel.ValueNames()[7])), "1/2");
  EXPECT_EQ(Utf8(TString(View().mZoomLevel.ValueNames()[15])), "Full");
  // With a single rack two racks per view are more than there are: the whole row shows.
  MakeView(true);
  Scroller().SetVisibleWidth(2000000);
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoomFull);
}

TEST_F(MultipleEnvelopeScrollerTest, ALockedPositionIsPulledBackToFillTheView) {
  ShowThree();
  View().SetZoomLevel(TEnvelopeView::kZoom2);
  Content().mPosition = 2.5;
  Content().Relayout();
  EXPECT_DOUBLE_EQ(Content().mPosition, 1.0);
  // Racks 1 and 2 fill the viewport.
  const int viewport = Scroller().GetViewportRect().mWidth;
  EXPECT_EQ(-Content().Position().mX, Rack(1).Position().mX);
  EXPECT_NEAR(Rack(1).Width() + Rack(2).Width(), viewport, 2);
  EXPECT_TRUE(Content().IsRackMostlyVisible(2));
  EXPECT_FALSE(Content().IsRackMostlyVisible(0));
  // The scroller counts in millionths of a rack.
  EXPECT_EQ(Scroller().ContentWidth(), 3000000);
  EXPECT_EQ(Scroller().VisibleWidth(), 2000000);
  Scroller().SetHorizontalPosition(0, false);
  EXPECT_DOUBLE_EQ(Content().mPosition, 0.0);
  EXPECT_EQ(Content().Position().mX, 0);
}

TEST_F(MultipleEnvelopeScrollerTest, WheelUpZoomsInOverTheLevelsThatFit) {
  struct TCase {
    int mRacks;
    int mFrom;
    int mTo;
  } cases[] = {{1, 15, 8}, {3, 15, 9}, {1, 8, 7}, {3, 0, 0}};
  for (const TCase& testCase : cases) {
    MakeView(true);
    if (testCase.mRacks == 3) {
      ShowThree();
    }
    View().mZoomLevel.SetValue(testCase.mFrom);
    Send(kLeft + 100, GraphCentreY(), kMouseWheelUp, 0);
    EXPECT_EQ(View().ZoomLevel(), testCase.mTo) << testCase.mRacks << " racks from " << testCase.mFrom;
  }
  // Wheel down zooms out one level; without the zoomable bar the wheel does not zoom.
  Send(kLeft + 100, GraphCentreY(), kMouseWheelDown, 0);
  EXPECT_EQ(View().ZoomLevel(), 1);
  MakeView(false);
  View().mZoomLevel.SetValue(TEnvelopeView::kZoomFull);
  Send(kLeft + 100, GraphCentreY(), kMouseWheelUp, 0);
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoomFull);
}

TEST_F(MultipleEnvelopeScrollerTest, ZoomingInKeepsThePositionUnderThePointer) {
  MakeView(true);
  ShowThree();
  View().mZoomLevel.SetValue(TEnvelopeView::kZoom4);
  const int pointer = Rack(2).AbsoluteRect().mX + Rack(2).Width() / 2;
  const double under = Content().PositionAtPixel(pointer - Content().AbsoluteRect().mX);
  Send(pointer, GraphCentreY(), kMouseWheelUp, 0);
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoom2);
  EXPECT_NEAR(Content().PositionAtPixel(pointer - Content().AbsoluteRect().mX), under, 0.5);
}

TEST_F(MultipleEnvelopeScrollerTest, FittingZoomsToTheCurrentRackOrToTheWholeRow) {
  MakeView(true);
  ShowThree();
  View().SetZoomLevel(TEnvelopeView::kZoomFull);
  // Locked: from the whole row to one rack, and back.
  View().SetCurrentRack(2);
  Scroller().ResetHorizontalZoom();
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoom1);
  EXPECT_DOUBLE_EQ(Content().mPosition, 2.0);
  Scroller().ResetHorizontalZoom();
  EXPECT_EQ(View().ZoomLevel(), TEnvelopeView::kZoomFull);
  // Unlocked: the current rack is zoomed to fill the viewport.
  View().UnlockZoom();
  View().SetCurrentRack(1);
  const int viewport = Scroller().GetViewportRect().mWidth;
  Scroller().ResetHorizontalZoom();
  EXPECT_NEAR(Rack(1).Width(), viewport, 2);
  EXPECT_EQ(-Content().Position().mX, Rack(1).Position().mX);
  // Filling it already, the fit shows the whole row again.
  Scroller().ResetHorizontalZoom();
  EXPECT_EQ(Content().Width(), viewport);
}

TEST_F(MultipleEnvelopeScrollerTest, AnUnchangedListLeavesTheRacksAlone) {
  ShowThree();
  TSingleEnvelopeRackView* first = &Rack(0);
  Content().LayoutRacks(900, false);
  const int width = Rack(0).Width();
  View().SetEnvelopes({{&Envelope(), TString(u"A")}, {mOthers[0].Get(), TString(u"B")},
                       {mOthers[1].Get(), TString(u"C")}});
  EXPECT_EQ(&Rack(0), first);
  EXPECT_EQ(Rack(0).Width(), width);
  // A new caption is a change; fewer envelopes remove racks from the end.
  View().SetEnvelopes({{&Envelope(), TString(u"A2")}});
  EXPECT_EQ(Content().RackCount(), 1);
  EXPECT_EQ(&Rack(0), first);
  EXPECT_EQ(Utf8(Graph().mCaption), "A2");
  EXPECT_FALSE(Graph().mContinuesIntoNext);
}

}  // namespace
