// The loop and sustain markers over an envelope graph, driven by synthetic drags: partners
// and the envelope's ends stop them, a marker whose condition is false is neither drawn nor
// hit, each drag is one undo step of the owner's document, and a hovered marker inverts.

#include "tests/views/envelope_editor/EnvelopeViewTestSupport.h"

#include "app/platform/headless/HeadlessSurface.h"
#include "document/NamingRules.h"
#include "gui/skin/SkinColors.h"
#include "views/envelope_editor/EnvelopeViewMarkers.h"

#include <gtest/gtest.h>

namespace {

// The owner's positions, undoable members of its document.
class TMarkerTestRoot : public TDocumentRoot {
public:
  // Each position is registered as an undoable member, so a write to it lands in this document's
  // own undo chain, which the drag test counts apart from the envelope's steps.
  TMarkerTestRoot() {
    AddObservableMember(mLoopStart, MemberNameToElementName(TString(u"mLoopStart")), kXmlReadWrite | kUndoable);
    AddObservableMember(mLoopEnd, MemberNameToElementName(TString(u"mLoopEnd")), kXmlReadWrite | kUndoable);
    AddObservableMember(mSustain, MemberNameToElementName(TString(u"mSustain")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  // The defaults lie in order within the envelope's 64 time units. The markers therefore start
  // apart from each other, and the drag cases count on these values.
  TObservableBaseType<int> mLoopStart{8};
  TObservableBaseType<int> mLoopEnd{24};
  TObservableBaseType<int> mSustain{40};
};

// Notes the rectangles filled on it.
class TFillRecordingSurface : public THeadlessSurface {
public:
  TFillRecordingSurface() : THeadlessSurface(660, 240, 32, kPixelFormatBgra32) {}
  // The rectangle and colour are noted before the base fills as usual; the alpha is passed on but
  // not recorded.
  void FillRect(const TRectT<int>& rect, const TColor& colour, float alpha) override {
    mFills.push_back({rect, colour});
    THeadlessSurface::FillRect(rect, colour, alpha);
  }
  std::vector<std::pair<TRectT<int>, TColor>> mFills;
};

// Puts a pair of loop markers and a lone sustain marker on the fixture's envelope graph. Their
// values belong to a second document, so undoing a marker drag and undoing an envelope edit stay
// separate.
class EnvelopeViewMarkersTest : public EnvelopeViewTest {
protected:
  void SetUp() override {
    EnvelopeViewTest::SetUp();
    // The owner comes first because the markers are given pointers to its members.
    mOwner = new TMarkerTestRoot();
    mStart = new TEnvelopeViewMarker(&mOwner->mLoopStart, TEnvelopeViewMarker::kStartMarker);
    mEnd = new TEnvelopeViewMarker(&mOwner->mLoopEnd, TEnvelopeViewMarker::kEndMarker);
    // The partners are linked both ways, since each end of the loop has to stop at the other.
    mStart->SetPartner(mEnd.Get());
    mEnd->SetPartner(mStart.Get());
    mSustain = new TEnvelopeViewMarker(&mOwner->mSustain, TEnvelopeViewMarker::kSingleMarker);
    // The condition reads the field when it is asked, so a test switches the marker off and on
    // just by setting mSustainOn.
    mSustain->SetActiveCondition([this] { return mSustainOn; });
    for (TEnvelopeViewMarker* marker : {mStart.Get(), mEnd.Get(), mSustain.Get()}) {
      View().AddMarker(marker);
    }
  }
  void TearDown() override {
    // The order matters: Graph() needs the view that the base teardown removes, and the markers
    // are let go before the owner whose values they point at.
    Graph().RemoveAllMarkerViews();
    mStart = mEnd = mSustain = nullptr;
    mOwner = nullptr;
    EnvelopeViewTest::TearDown();
  }
  // A drag of the marker's square to where its line stands for the time, one maneuver of the
  // owner's document per event.
  void DragMarker(TEnvelopeViewMarker& marker, int time) {
    const TRectT<int> rect = marker.AbsoluteRect();
    // The end marker is gripped left of its line and near its bottom edge, the other two right of
    // the line and near the top.
    const int x = marker.mKind == TEnvelopeViewMarker::kEndMarker ? marker.LineX() - 2 : marker.LineX() + 2;
    const int y = marker.mKind == TEnvelopeViewMarker::kEndMarker ? rect.mY + rect.mHeight - 3 : rect.mY + 3;
    // A loop marker's pointer target sits 4 pixels to its square's side of the line. Dragging the
    // start to time 12 ends at X(12) + 4, the end marker would stop at X(12) - 4, and the single
    // marker goes to X(12) itself.
    const int offset = marker.mKind == TEnvelopeViewMarker::kStartMarker ? 4 : -4;
    const int target = marker.mKind == TEnvelopeViewMarker::kSingleMarker ? X(time) : X(time) + offset;
    SendTo(x, y, kMouseLeftDown, kMouseLeftHeld);
    SendTo(target, y, kMouseMove, kMouseLeftHeld);
    SendTo(target, y, kMouseLeftUp, 0);
  }
  void SendTo(int x, int y, int code, int modifiers) {
    // A whole drag passes through three of these scopes, yet the drag test expects at most one
    // undo step from it.
    const TManeuverScope maneuver(mOwner.Get());
    if (code == kMouseMove) {
      mFrame->UpdateHover(x, y, modifiers);
    }
    mFrame->HandleMouseEvent(x, y, code, modifiers);
  }

  TPtr<TMarkerTestRoot> mOwner;
  TPtr<TEnvelopeViewMarker> mStart;
  TPtr<TEnvelopeViewMarker> mEnd;
  TPtr<TEnvelopeViewMarker> mSustain;
  bool mSustainOn = true;
};

TEST_F(EnvelopeViewMarkersTest, MarkersStandAtTheirTimesOverTheGraph) {
  EXPECT_EQ(mStart->Parent(), &Graph());
  EXPECT_EQ(mStart->LineX(), X(8));
  EXPECT_EQ(mEnd->LineX(), X(24));
  EXPECT_EQ(mSustain->LineX(), X(40));
  EXPECT_EQ(mStart->Height(), Graph().ValueAxisLength());
  // Writing the value is enough to move the line; no call on the marker is needed.
  mOwner->mLoopEnd = 30;
  EXPECT_EQ(mEnd->LineX(), X(30));
}

TEST_F(EnvelopeViewMarkersTest, DragsStopAtThePartnerAndTheEnvelopesEnds) {
  struct TCase {
    const char* mName;
    TEnvelopeViewMarker* mMarker;
    int mTime;
    int mStart;
    int mEnd;
    int mSustain;
  };
  // The cases run in order on the same markers, so each row's expected values include what the
  // rows before it left behind. The third row starts with both loop markers at 24, so that drag
  // changes nothing and adds no step. An end dragged to 90 stops at 63, the last time of a length
  // of 64.
  const std::vector<TCase> cases{
      {"the start within the loop", mStart.Get(), 12, 12, 24, 40},
      {"the start past its end stops at the end", mStart.Get(), 50, 24, 24, 40},
      {"the end before its start stops at the start", mEnd.Get(), 2, 24, 24, 40},
      {"the end beyond the envelope", mEnd.Get(), 90, 24, 63, 40},
      {"the start before the envelope", mStart.Get(), -20, 0, 63, 40},
      {"a single marker moves alone", mSustain.Get(), 20, 0, 63, 20},
  };
  const int envelopeSteps = UndoSteps();
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    const int steps = mOwner->UndoChain().CurrentIndex();
    const int before = testCase.mMarker->Value()->Value();
    DragMarker(*testCase.mMarker, testCase.mTime);
    EXPECT_EQ(mOwner->mLoopStart.Value(), testCase.mStart);
    EXPECT_EQ(mOwner->mLoopEnd.Value(), testCase.mEnd);
    EXPECT_EQ(mOwner->mSustain.Value(), testCase.mSustain);
    // A drag that moved the marker is one step; one that could not move it none.
    EXPECT_EQ(mOwner->UndoChain().CurrentIndex(), steps + (testCase.mMarker->Value()->Value() != before ? 1 : 0));
  }
  // Each drag undoes on its own; the envelope was never touched.
  mOwner->Undo();
  // The first undo takes back only the last drag, sustain from 40 to 20. The second takes back the
  // one before it, which had moved the start from 24 to 0.
  EXPECT_EQ(mOwner->mSustain.Value(), 40);
  EXPECT_EQ(mOwner->mLoopStart.Value(), 0);
  mOwner->Undo();
  EXPECT_EQ(mOwner->mLoopStart.Value(), 24);
  EXPECT_EQ(UndoSteps(), envelopeSteps);
}

TEST_F(EnvelopeViewMarkersTest, AFalseConditionDrawsNothingAndIgnoresThePointer) {
  mSustainOn = false;
  // The rectangle is read while the condition is false and used again once it is true, so both hit
  // tests try the same point and only the condition differs.
  const TRectT<int> rect = mSustain->AbsoluteRect();
  EXPECT_FALSE(mSustain->ContainsPoint(mSustain->LineX(), rect.mY + 3));
  const TPtr<TFillRecordingSurface> surface = new TFillRecordingSurface();
  mSustain->Draw(*surface);
  EXPECT_TRUE(surface->mFills.empty());
  // The press goes to the graph below, which starts a selection.
  DragMarker(*mSustain, 20);
  EXPECT_EQ(mOwner->mSustain.Value(), 40);
  EXPECT_TRUE(Envelope().Selection()->IsValid());
  mSustainOn = true;
  EXPECT_TRUE(mSustain->ContainsPoint(mSustain->LineX(), rect.mY + 3));
}

TEST_F(EnvelopeViewMarkersTest, AHoveredStartMarkerInvertsItsSquare) {
  const TColor pair = TSkinColors::Instance()->mAutomation_Marker_Pair.Value();
  // Each channel is mirrored on its own, so 200 becomes 55. Starting from the skin's colour keeps
  // the test valid when the skin changes.
  const TColor inverse{255 - pair.mRed, 255 - pair.mGreen, 255 - pair.mBlue};
  const TRectT<int> square{mStart->LineX(), mStart->AbsoluteRect().mY, 8, 8};
  // Each drawing gets a fresh surface, so a count of one fill belongs to that drawing alone.
  TPtr<TFillRecordingSurface> surface = new TFillRecordingSurface();
  mStart->Draw(*surface);
  ASSERT_EQ(surface->mFills.size(), 1u);
  EXPECT_EQ(surface->mFills[0].first, square);
  EXPECT_EQ(surface->mFills[0].second, pair);
  Move(mStart->LineX() + 2, square.mY + 2);
  EXPECT_TRUE(mStart->mHovered);
  surface = new TFillRecordingSurface();
  mStart->Draw(*surface);
  ASSERT_EQ(surface->mFills.size(), 1u);
  EXPECT_EQ(surface->mFills[0].second, inverse);
  // Time 50 is clear of the markers at 8, 24 and 40, so the hover ends without passing to another
  // one.
  Move(X(50), Y(0.5));
  EXPECT_FALSE(mStart->mHovered);
}

}  // namespace
