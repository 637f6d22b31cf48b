/*
 * Tests the view tree from its rectangles up to painted pixels: clipping, hit testing, dirty
 * rectangles, moves between parents, focus, cursor and drawing. Most tests build a small frame
 * with recording views that count draws and notifications, then change one thing and compare the
 * counts or the frame's dirty list. Building and changing a tree can itself leave dirty rectangles
 * and events behind, so these are cleared before the step that matters. The last test paints the
 * same tree at two scales against stored images.
 */
#include "gui/core/FocusRootView.h"
#include "gui/core/MainFrameView.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewRectTest, IntersectUniteAndContainsFollowTheEmptyOperandRules) {
  struct TCase {
    TRectT<int> mA, mB, mIntersection, mUnion;
  };
  // In the first case the overlap runs from 5 to 10 and the union from 0 to 15. An empty operand
  // adds nothing to a union: {3, 4, 0, 10} would otherwise stretch the height of 8 to 4 + 10 = 14.
  const TCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {20, 20, 5, 5}, {20, 20, 0, 0}, {0, 0, 25, 25}},
      {{3, 4, 0, 10}, {0, 0, 8, 8}, {0, 0, 0, 0}, {0, 0, 8, 8}},
      {{0, 0, 8, 8}, {3, 4, 5, 0}, {0, 0, 0, 0}, {0, 0, 8, 8}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    TRectT<int> intersection = c.mA;
    intersection.Intersect(c.mB);
    TRectT<int> united = c.mA;
    united.Unite(c.mB);
    // When two filled rectangles do not meet, only the size of the result is compared, as its
    // position means nothing. With an empty operand the whole result must be zero, position
    // included.
    EXPECT_EQ(intersection.mWidth, c.mIntersection.mWidth);
    EXPECT_EQ(intersection.mHeight, c.mIntersection.mHeight);
    if (c.mA.IsEmpty() || c.mB.IsEmpty()) {
      EXPECT_EQ(intersection, TRectT<int>());
    }
    EXPECT_EQ(united, c.mUnion);
  }
  // The far edge may touch: 9 + 1 = 10 is still inside, while 5 + 6 = 11 further down is not.
  EXPECT_TRUE(TRectT<int>(0, 0, 10, 10).Contains({9, 9, 1, 1}));
  EXPECT_TRUE(TRectT<int>(0, 0, 10, 10).Contains({0, 0, 10, 10}));
  EXPECT_FALSE(TRectT<int>(0, 0, 10, 10).Contains({5, 5, 6, 5}));
  EXPECT_FALSE(TRectT<int>(0, 0, 10, 10).Contains({-1, 0, 2, 2}));
}

class ViewTreeTest : public GuiToolkitTest {};

TEST_F(ViewTreeTest, ChildOutsideItsParentIsClippedButStillHit) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> parent = AddView(*frame, {10, 10, 40, 40});
  TPtr<TRecordingView> child = AddView(*parent, {30, 30, 30, 30});
  // The child starts at 10 + 30 = 40 and the parent ends at 10 + 40 = 50, so 10 x 10 of the
  // child's 30 x 30 remain visible.
  EXPECT_EQ(child->AbsolutePosition(), TPointT<int>(40, 40));
  EXPECT_EQ(child->ClipRect(), TRectT<int>(40, 40, 10, 10));
  // The point lies in the child's full area, 40 to 70, but outside its clip, so hit testing goes
  // by the bounds and not by what is drawn.
  EXPECT_TRUE(child->ContainsPoint(65, 65));
  EXPECT_FALSE(parent->ContainsPoint(65, 65));
  // Moving the parent moves the child's absolute place and clip along.
  parent->SetPosition(0, 0);
  EXPECT_EQ(child->AbsolutePosition(), TPointT<int>(30, 30));
  EXPECT_EQ(child->ClipRect(), TRectT<int>(30, 30, 10, 10));
}

TEST_F(ViewTreeTest, UnsizedViewIsNeverDrawnHitOrInvalidatedAndEmptiesItsChildrensClips) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> flat = AddView(*frame, {10, 10, 0, 40});
  // Has a size of its own, so its empty clip can come only from the parent, whose width is 0.
  TPtr<TRecordingView> child = AddView(*flat, {0, 0, 20, 20});
  ClearDirty(*frame);
  EXPECT_TRUE(flat->ClipRect().IsEmpty());
  EXPECT_TRUE(child->ClipRect().IsEmpty());
  EXPECT_FALSE(flat->ContainsPoint(10, 20));
  flat->Invalidate();
  EXPECT_TRUE(frame->DirtyRects().empty());
  flat->mDraws = child->mDraws = 0;
  frame->Invalidate();
  ClearDirty(*frame);
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(100, 100);
  // ClearDirty() has just emptied the list, so the frame is marked again. Without it nothing would
  // be painted and the two zero counts would prove nothing.
  frame->Invalidate();
  frame->PaintDirtyRects(*surface);
  EXPECT_EQ(flat->mDraws, 0);
  EXPECT_EQ(child->mDraws, 0);
}

TEST_F(ViewTreeTest, InsertingMovesBetweenParentsAndHonoursTheIndex) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> first = AddView(*frame, {0, 0, 10, 10});
  TPtr<TRecordingView> second = AddView(*frame, {0, 0, 10, 10});
  TPtr<TRecordingView> moved = AddView(*first, {0, 0, 5, 5});
  // Take() hands out the events so far and empties the record, so the adding of the moved view is
  // not mixed with its removal below.
  first->Take();
  // There is no RemoveChild() before this: InsertChild() takes the view from its old parent
  // itself, and each parent is told once.
  second->InsertChild(moved.Get(), 0);
  EXPECT_EQ(first->Take(), std::vector<std::string>{"childRemoved"});
  EXPECT_EQ(second->Take(), std::vector<std::string>{"childAdded"});
  EXPECT_EQ(moved->Parent(), second.Get());
  EXPECT_EQ(first->ChildCount(), 0);

  TPtr<TView> front = new TView();
  TPtr<TView> back = new TView();
  second->InsertChild(front.Get(), 0);
  // An index equal to the child count is allowed and appends.
  second->InsertChild(back.Get(), second->ChildCount());
  ASSERT_EQ(second->ChildCount(), 3);
  EXPECT_EQ(second->ChildAt(0), front.Get());
  EXPECT_EQ(second->ChildAt(1), moved.Get());
  EXPECT_EQ(second->ChildAt(2), back.Get());
  EXPECT_EQ(back->MainFrame(), frame.Get());
  second->RemoveChild(back.Get());
  EXPECT_EQ(back->MainFrame(), nullptr);
  EXPECT_EQ(back->Parent(), nullptr);
}

TEST_F(ViewTreeTest, RedrawLockGathersManyChangesIntoOneRectangle) {
  TPtr<TMainFrameView> frame = MakeFrame(400, 400);
  TPtr<TRecordingView> view = AddView(*frame, {0, 0, 10, 10});
  ClearDirty(*frame);
  {
    // Each of the 100 moves is still reported to the view, but the frame's dirty list stays empty
    // until the lock's destructor runs. What is added then is the last place alone, (100, 100).
    TRedrawLock lock(view.Get());
    for (int i = 1; i <= 100; ++i) {
      view->SetPosition(i, i);
    }
    EXPECT_TRUE(frame->DirtyRects().empty());
  }
  EXPECT_EQ(frame->DirtyRects(), (std::vector<TRectT<int>>{{100, 100, 10, 10}}));
  EXPECT_EQ(view->mMoves, 100);
}

TEST_F(ViewTreeTest, HiddenUnsizedAndUnattachedViewsAndUnchangedSettersAddNothing) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> parent = AddView(*frame, {0, 0, 50, 50});
  TPtr<TRecordingView> view = AddView(*parent, {5, 5, 10, 10});
  TPtr<TRecordingView> loose = new TRecordingView();
  loose->SetSize(10, 10);
  ClearDirty(*frame);
  parent->SetVisible(false);
  // Cleared again, because hiding the parent may mark its area, and only the calls that follow are
  // to be measured.
  ClearDirty(*frame);
  view->Invalidate();
  view->SetPosition(6, 6);
  loose->Invalidate();
  loose->SetPosition(3, 3);
  EXPECT_TRUE(frame->DirtyRects().empty());
  parent->SetVisible(true);
  ClearDirty(*frame);
  const int moves = view->mMoves, resizes = view->mResizes, childMoves = parent->mChildMoves,
            childResizes = parent->mChildResizes, visibility = view->mVisibilityChanges;
  // The view already moved to (6, 6) while its parent was hidden, so this setter and the next two
  // repeat current values. They must neither dirty the frame nor notify the view or its parent.
  view->SetPosition(6, 6);
  view->SetSize(10, 10);
  view->SetVisible(true);
  EXPECT_TRUE(frame->DirtyRects().empty());
  EXPECT_EQ(view->mMoves, moves);
  EXPECT_EQ(view->mResizes, resizes);
  EXPECT_EQ(parent->mChildMoves, childMoves);
  EXPECT_EQ(parent->mChildResizes, childResizes);
  EXPECT_EQ(view->mVisibilityChanges, visibility);
}

class TestFocusView : public TFocusRootView {};

TEST_F(ViewTreeTest, HidingTheFocusViewRefocusesThePreviousOneElseTheInitialOne) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TestFocusView> first = AddView<TestFocusView>(*frame, {0, 0, 10, 10});
  TPtr<TestFocusView> second = AddView<TestFocusView>(*frame, {20, 0, 10, 10});
  TPtr<TView> inner = AddView<TView>(*second, {0, 0, 5, 5});
  // The order matters: the second view takes the focus from the first, which makes the first the
  // one to return to when the second is hidden.
  first->TakeFocus();
  second->TakeFocus();
  EXPECT_TRUE(second->HasFocus());
  EXPECT_TRUE(inner->IsInFocusChain());
  EXPECT_FALSE(first->IsInFocusChain());
  second->SetVisible(false);
  EXPECT_TRUE(first->HasFocus());
  EXPECT_FALSE(inner->IsInFocusChain());
  // With the previous focus view gone, the frame's initial focus view (the frame) takes it.
  first->SetVisible(false);
  EXPECT_EQ(frame->FocusView(), frame.Get());
}

TEST_F(ViewTreeTest, ClickGivesTheFocusToTheFocusRootUnderThePointer) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TestFocusView> field = AddView<TestFocusView>(*frame, {10, 10, 30, 30});
  TPtr<TRecordingView> inside = AddView(*field, {5, 5, 10, 10});
  TMouseDriver mouse(*frame);
  // The point (12, 12) is in the field but not in the inner view, which starts at 10 + 5 = 15. The
  // inner view still joins the focus chain, since its focus root has the focus.
  mouse.Press(12, 12);
  mouse.Release(12, 12);
  EXPECT_TRUE(field->HasFocus());
  EXPECT_TRUE(inside->IsInFocusChain());
  field->SetFocusOnClickMode(TFocusRootView::kFocusOnDoubleClick);
  // Takes the focus away first, or the field would still have it from the click above and the
  // single press would show nothing.
  frame->TakeFocus();
  mouse.Press(12, 12);
  EXPECT_FALSE(field->HasFocus());
  mouse.Send(12, 12, kMouseLeftDoubleClick);
  EXPECT_TRUE(field->HasFocus());
}

TEST_F(ViewTreeTest, CursorMinusOneAfterTheViewsOwnHiddenCursorShowsTheArrow) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> view = AddView(*frame, {0, 0, 10, 10});
  view->mWantsCapture = true;
  TMouseDriver mouse(*frame);
  mouse.Press(5, 5);
  // The press gave the view the mouse capture, so its new shape is shown at once.
  view->SetCursor(9);
  EXPECT_EQ(TCursor::ShownCursor(), 9);
  mouse.Release(5, 5);
  // The pointer is no longer over the view (no capture, no window), yet the arrow comes back.
  view->SetCursor(-1);
  EXPECT_EQ(TCursor::ShownCursor(), 0);
  // A plain shape change away from the view applies nothing.
  view->SetCursor(4);
  EXPECT_EQ(TCursor::ShownCursor(), 0);
}

TEST_F(ViewTreeTest, OpaqueChildSpareItsParentTheDraw) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> parent = AddView(*frame, {0, 0, 50, 50});
  TPtr<TRecordingView> cover = AddView(*parent, {0, 0, 50, 50});
  ClearDirty(*frame);
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(100, 100);
  parent->mDraws = cover->mDraws = 0;
  parent->Invalidate();
  frame->PaintDirtyRects(*surface);
  EXPECT_EQ(parent->mDraws, 1);
  // The cover fills all of its parent's 50 x 50, so once it is opaque the parent need not draw:
  // the parent's count stays at 1 while the cover's goes from 1 to 2.
  cover->mOpaque = true;
  parent->Invalidate();
  frame->PaintDirtyRects(*surface);
  EXPECT_EQ(parent->mDraws, 1);
  EXPECT_EQ(cover->mDraws, 2);
}

class ViewPaintGoldenTest : public GuiToolkitTest, public ::testing::WithParamInterface<int> {};

TEST_P(ViewPaintGoldenTest, ChildSticksOutOfItsParentOnlyInsideTheParentsClip) {
  const int scale = GetParam();
  TPtr<TMainFrameView> frame = MakeFrame(40, 30);
  TPtr<TRecordingView> background = AddView(*frame, {0, 0, 40, 30});
  background->mFill = true;
  background->mColour = {20, 20, 60};
  TPtr<TRecordingView> parent = AddView(*background, {5, 5, 20, 15});
  parent->mFill = true;
  parent->mColour = {200, 200, 200};
  // Starts at (17, 13) in the frame, and the parent ends at (25, 20), so the picture may show only
  // 8 x 7 of its 20 x 20.
  TPtr<TRecordingView> child = AddView(*parent, {12, 8, 20, 20});
  child->mFill = true;
  child->mColour = {220, 40, 40};
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(40 * scale, 30 * scale);
  // The ratio counts in eighths: a scale of 2 gives 16/8, so 80 x 60 pixels are addressed as 40 x
  // 30 units. The clip and the views can then keep the same numbers at both scales.
  surface->SetScaleRatio({8 * scale, 8});
  surface->SetClipRect({0, 0, 40, 30});
  frame->Invalidate();
  EXPECT_EQ(frame->PaintDirtyRects(*surface).size(), 1u);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/ChildClippedByParent@" + std::to_string(scale) + "x");
}

INSTANTIATE_TEST_SUITE_P(UIScales, ViewPaintGoldenTest, ::testing::Values(1, 2));

}  // namespace
