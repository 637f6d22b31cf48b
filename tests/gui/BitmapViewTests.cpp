/*
 * Checks the views that show bitmaps, some of them picked by an observable index, and the
 * separator bar that is dragged between panels. Each test puts its view into a small main frame
 * and either sends mouse input through the frame or calls the view's handler directly. Results are
 * read from the mouse capture, the current bitmap, the frame's dirty rectangles, drawn pixels and
 * lists filled by callbacks. The clock and the input state are global, so the fixture sets and
 * clears them around each test.
 */
#include "app/graphics/bitmaps/Bitmap.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The skin, bitmaps written as grey BMP files, and a main frame to point into.
class BitmapViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // A fixed start time, so that nothing timed depends on how fast the test runs.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(300, 100);
  }
  void TearDown() override {
    // The fixture lets go of the frame while the skin still stands; the captured view is global
    // and would otherwise reach into the next test.
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // Writes a solid white square and loads it by the same name, so two bitmaps in one test need
  // different names. The object is a recolourable one behind the plain return type, and the hover
  // test's cast relies on that.
  TPtr<TBitmap> Square(const std::string& name, int size) {
    WriteGreyBmp("Skin/Icons/" + name + ".bmp", size, size, [](int, int) { return 255; });
    return new TRecolorableBitmap(TString(("Icons/" + name + ".bmp").c_str()));
  }

  // Appends the view after the frame's present children; the coordinates are those the mouse
  // driver uses.
  template <class TViewClass>
  void Place(const TPtr<TViewClass>& view, int x, int y) {
    view->SetPosition(x, y);
    mFrame->InsertChild(view.Get(), mFrame->ChildCount());
  }

  TPtr<TMainFrameView> mFrame;
};

TEST_F(BitmapViewTest, ReleaseOutsideAfterAPressInsideRunsNothingAndAnswersFalse) {
  TPtr<TBitmapView> view = new TBitmapView(Square("A", 10).Get());
  Place(view, 10, 10);
  std::vector<std::string> runs;
  view->mLeftPressAction = [&runs] { runs.push_back("press"); };
  view->mLeftReleaseAction = [&runs] { runs.push_back("release"); };
  TMouseDriver mouse(*mFrame);
  mouse.Press(15, 15);
  ASSERT_EQ(MouseCaptureView(), view.Get());
  // Called directly, since the view covers only 10 to 19 in both directions. The refused release
  // leaves the view able to take the next one, which lies inside.
  EXPECT_FALSE(view->OnLeftButtonUp(150, 60, 0));
  EXPECT_TRUE(view->OnLeftButtonUp(15, 15, 0));
  EXPECT_EQ(runs, (std::vector<std::string>{"press", "release"}));
  // Ends the driver's press. It comes after the comparison, so whatever it runs is not counted.
  mouse.Release(15, 15);

  view->SetEnabled(false);
  EXPECT_FALSE(view->OnLeftButtonDown(15, 15, 0)) << "disabled";
}

TEST_F(BitmapViewTest, MultiViewDrawsTheBitmapOfItsIndexAndNothingOutsideTheList) {
  TObservableBaseType<int> index(0);
  TPtr<TBitmap> small = Square("Small", 6);
  TPtr<TBitmap> large = Square("Large", 10);
  TPtr<TRecolorableMultiBitmapView> view = new TRecolorableMultiBitmapView(&index, {small, large});
  EXPECT_EQ(view->Size(), TPointT<int>(10, 10)) << "the largest of the bitmaps";
  Place(view, 20, 20);
  EXPECT_EQ(view->CurrentBitmap(), small.Get());
  const TPtr<TSurface> scratch = Canvas(300, 100);
  // Painting once empties the dirty rectangles left by the insertion; without it the check after
  // the index change would pass for the wrong reason.
  mFrame->PaintDirtyRects(*scratch);
  ASSERT_TRUE(mFrame->DirtyRects().empty());
  index.SetValue(1);
  EXPECT_EQ(view->CurrentBitmap(), large.Get());
  EXPECT_FALSE(mFrame->DirtyRects().empty()) << "the change of the index redraws";

  // The two neighbours of the valid indexes 0 and 1.
  for (const int outside : {-1, 2}) {
    index.SetValue(outside);
    EXPECT_EQ(view->CurrentBitmap(), nullptr) << outside;
    const TColor ground(200, 200, 200);
    const TPtr<TSurface> surface = Canvas(40, 40, 8, ground);
    view->Draw(*surface);
    // The point lies 5 pixels inside the view, which starts at 20,20, so a bitmap drawn there
    // would cover the ground colour.
    EXPECT_EQ(PixelAt(*surface, 25, 25), ground) << "nothing drawn at " << outside;
  }
}

TEST_F(BitmapViewTest, MultiViewHoverShowsTheHoverBitmapOfTheIndexWhileThePointerIsOver) {
  TObservableBaseType<int> index(1);
  TPtr<TBitmap> first = Square("First", 8);
  TPtr<TBitmap> second = Square("Second", 8);
  TPtr<TBitmap> hoverFirst = Square("HoverFirst", 8);
  TPtr<TRecolorableMultiBitmapView> view = new TRecolorableMultiBitmapView(&index, {first, second});
  Place(view, 20, 20);
  TMouseDriver mouse(*mFrame);
  mouse.Move(24, 24);
  EXPECT_FALSE(view->IsHovered()) << "no hover list: nothing changes";
  // Leaves the view, so that the next move into it is a fresh entry with the hover list in place.
  mouse.Move(200, 80);

  view->SetColors(TColor(100, 120, 140), TColor(0, 0, 0));
  // The hover colours are made from the view's colours times the factor; the list is shorter than
  // that of the plain bitmaps on purpose, to leave index 1 without a hover bitmap.
  view->SetHoverBitmaps({hoverFirst}, 1.25f);
  auto* recoloured = static_cast<TRecolorableBitmap*>(hoverFirst.Get());
  EXPECT_EQ(recoloured->FirstColor(), TColor(100, 120, 140) * 1.25f);
  mouse.Move(24, 24);
  EXPECT_TRUE(view->IsHovered());
  EXPECT_EQ(view->CurrentBitmap(), second.Get()) << "no hover bitmap of index 1: the plain one";
  // The pointer rests, so the switch to the hover bitmap comes from the index alone.
  index.SetValue(0);
  EXPECT_EQ(view->CurrentBitmap(), hoverFirst.Get());
  mouse.Move(200, 80);
  EXPECT_EQ(view->CurrentBitmap(), first.Get()) << "left: the plain bitmap again";
}

TEST_F(BitmapViewTest, MultiViewReadsNothingOnceItsIndexValueDied) {
  TPtr<TBitmap> bitmap = Square("Only", 8);
  TPtr<TRecolorableMultiBitmapView> view;
  {
    // The value lives only in this block while the view outlives it; the view must notice the end
    // and answer null rather than read through its old pointer.
    TObservableBaseType<int> index(0);
    view = new TRecolorableMultiBitmapView(&index, {bitmap});
    EXPECT_EQ(view->CurrentBitmap(), bitmap.Get());
  }
  EXPECT_EQ(view->CurrentBitmap(), nullptr);
}

// A separator between two panels whose owner keeps the bar within x 0..100.
class ResizeSeparatorTest : public BitmapViewTest {
protected:
  void SetUp() override {
    BitmapViewTest::SetUp();
    mBar = new TResizeSeparator(1, 0);
    Place(mBar, 50, 0);
    mBar->SetSize(4, 100);
    // The owner, not the bar, does the moving. It records the delta as reported and clamps only
    // the position, so a recorded delta can be larger than the step the bar takes.
    mBar->mOnDrag = [this](int delta, int y, int position) {
      mDeltas.push_back(delta);
      const int x = std::clamp(mBar->Position().mX + delta, 0, 100);
      mBar->SetPosition(x, 0);
    };
    mBar->mOnDragStart = [this](int position, int y, int modifiers) { mStarts.push_back(position); };
  }

  TPtr<TResizeSeparator> mBar;
  std::vector<int> mDeltas;
  std::vector<int> mStarts;
};

TEST_F(ResizeSeparatorTest, NoMovementIsReportedUntilThePointerIsBackOverTheLeadingEdge) {
  EXPECT_EQ(mBar->Cursor(), 19);
  TMouseDriver mouse(*mFrame);
  mouse.Press(51, 50);
  ASSERT_EQ(MouseCaptureView(), mBar.Get());
  EXPECT_EQ(mStarts, std::vector<int>{51});
  // The press was at 51, so the delta is 150 - 51 = 99; the bar would go from 50 to 149 and is
  // held at 100.
  mouse.Send(150, 50, kMouseMove, kMouseLeftHeld);
  EXPECT_EQ(mBar->Position().mX, 100) << "the owner's range ends at 100";
  mouse.Send(120, 50, kMouseMove, kMouseLeftHeld);
  mouse.Send(105, 50, kMouseMove, kMouseLeftHeld);
  EXPECT_EQ(mDeltas, std::vector<int>{99}) << "beyond the bar's end on the way back: nothing";
  // The bar covers 100 to 103, so 120 and 105 were still past it. The delta is measured from the
  // last pointer position, 101 - 105 = -4, and not from the last reported one, which would give
  // -49.
  mouse.Send(101, 50, kMouseMove, kMouseLeftHeld);
  EXPECT_EQ(mDeltas, (std::vector<int>{99, -4})) << "over the bar again: reported from the last position";
  EXPECT_EQ(mBar->Position().mX, 96);
  mouse.Release(101, 50);
}

TEST_F(ResizeSeparatorTest, RightPressAndALockedBarStartNoDrag) {
  TMouseDriver mouse(*mFrame);
  EXPECT_FALSE(mBar->WantsMouseCapture(51, 50, kMouseRightHeld));
  mouse.RightPress(51, 50);
  EXPECT_NE(MouseCaptureView(), mBar.Get());
  mouse.Send(51, 50, kMouseRightUp);

  mBar->mLocked = true;
  mouse.Press(51, 50);
  EXPECT_NE(MouseCaptureView(), mBar.Get());
  // A move of 39 pixels with the button held would fill the delta list if the locked press had
  // begun a drag.
  mouse.Send(90, 50, kMouseMove, kMouseLeftHeld);
  mouse.Release(90, 50);
  EXPECT_TRUE(mStarts.empty());
  EXPECT_TRUE(mDeltas.empty());
  EXPECT_EQ(mBar->Cursor(), 19) << "a locked bar keeps its cursor";

  TPtr<TResizeSeparator> horizontal = new TResizeSeparator(0, 3);
  EXPECT_EQ(horizontal->Size(), TPointT<int>(18, 4));
  EXPECT_EQ(horizontal->Cursor(), 18);
}

}  // namespace
