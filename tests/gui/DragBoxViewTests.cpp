/*
 * Drives drag boxes inside a container that writes down each report it gets, and checks handle
 * sizes, hit zones, drag gestures, cursors and drawing. Mouse input enters at the main frame in
 * window coordinates, reaches the box, and comes out as strings in the container's event list. The
 * zones are 0 for the body, 1 left, 2 right, 3 top, 4 bottom and -1 for none. Time comes from a
 * fake clock, so a gesture that depends on holding the button is stepped by hand.
 */
#include "app/graphics/surface/Surface.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/dragbox/DragBoxParentContainerView.h"
#include "gui/widgets/dragbox/DragBoxView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A container that records what its boxes report and moves a body drag as the editors do.
class TRecordingBoxContainer : public TDragBoxParentContainerView {
public:
  bool HidesBoxCursorAt(int x, int y) override { return mHidesCursor; }
  void OnBoxDragStarted(TDragBoxView* box, int zone) override { mEvents.push_back("started " + std::to_string(zone)); }
  void OnBoxDragged(TDragBoxView* box, int zone, int x, int y) override {
    mEvents.push_back("dragged " + std::to_string(zone) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnBoxReleased(TDragBoxView* box) override { mEvents.push_back("released"); }

  // Hands out the events and leaves the list empty, so that each comparison covers only what
  // happened since the last one.
  std::vector<std::string> Take() { return std::exchange(mEvents, {}); }

  bool mHidesCursor = false;
  std::vector<std::string> mEvents;
};

class DragBoxViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The clock stands still unless a test advances it, so presses and moves in a test happen at
    // the same moment by default.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(300, 200);
    mContainer = new TRecordingBoxContainer();
    // The offset matters for each expected coordinate: a box at (20, 20) in the container starts
    // at (40, 30) in the window, and hit tests take window coordinates.
    mContainer->SetPosition(20, 10);
    mContainer->SetSize(260, 180);
    mFrame->InsertChild(mContainer.Get(), 0);
  }
  void TearDown() override {
    mContainer = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // A box in the container at the position relative to it.
  TPtr<TDragBoxView> AddBox(const TRectT<int>& rect) {
    TPtr<TDragBoxView> box = new TDragBoxView(mContainer.Get());
    box->SetPosition(rect.mX, rect.mY);
    box->SetSize(rect.mWidth, rect.mHeight);
    // Inserted at the end, after the boxes already there.
    mContainer->InsertChild(box.Get(), mContainer->ChildCount());
    return box;
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TRecordingBoxContainer> mContainer;
};

TEST_F(DragBoxViewTest, HandleSizesFollowTheInnerSizeAndTheAllowedEdges) {
  struct TCase {
    int mWidth;
    int mHeight;
    std::vector<int32_t> mZones;
    TPointT<int> mExpected;
  };
  // In these cases a handle is at most 8 and at most a third of its inner side, but not under 2:
  // an inner 58 gives 8, 18 gives 6 and 12 gives 4. A direction without an allowed edge gets 0.
  const TCase cases[] = {
      {30, 12, {0, 1, 2, 3, 4}, {6, 3}},  // inner 28 x 10: min(8, 10 - 4), min(3, 28 - 4)
      {30, 12, {0, 1, 2}, {6, 0}},
      {30, 12, {0, 3}, {0, 3}},
      {60, 60, {0, 1, 2, 3, 4}, {8, 8}},
      {20, 20, {0, 1, 2, 3, 4}, {6, 6}},   // inner 18
      {14, 40, {0, 1, 2, 3, 4}, {4, 8}},   // inner 12 x 38: hh lowered to 12 - 4
      {8, 8, {0, 1, 2, 3, 4}, {2, 2}},     // inner 6: 2 either way
      {10, 7, {0, 1, 2, 3, 4}, {2, 2}},    // inner 8 x 5: min(3, 1) is below 3
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.mWidth) + "x" + std::to_string(test.mHeight));
    TPtr<TDragBoxView> box = AddBox({0, 0, test.mWidth, test.mHeight});
    box->SetAllowedZones(test.mZones);
    EXPECT_EQ(box->HandleSizes(), test.mExpected);
    mContainer->RemoveChild(box.Get());
  }
  TPtr<TDragBoxView> box = AddBox({5, 5, 30, 12});
  // The inner rectangle leaves a one pixel inset on each side: 20 + 5 + 1 and 10 + 5 + 1 for the
  // corner, 30 - 2 and 12 - 2 for the size.
  EXPECT_EQ(box->InnerRect(), TRectT<int>(26, 16, 28, 10));
}

TEST_F(DragBoxViewTest, ZoneUnderThePointer) {
  // Window rectangle 40, 30, 40 x 30; inner 41, 31, 38 x 28; hw = hh = 8.
  TPtr<TDragBoxView> box = AddBox({20, 20, 40, 30});
  struct TCase {
    int mX;
    int mY;
    int mZone;
  };
  // The near edges include their far limit and the far edges do not overlap it: left covers 41 to
  // 49, nine columns, and right covers 71 to 78, eight. Likewise top covers rows 31 to 39 and
  // bottom 51 to 58.
  const TCase cases[] = {
      {60, 45, 0},  {41, 45, 1}, {49, 45, 1}, {50, 45, 0}, {71, 45, 2}, {78, 45, 2}, {70, 45, 0},
      {60, 31, 3},  {60, 39, 3}, {60, 51, 4}, {60, 58, 4}, {41, 31, 1},  // a corner: left or right first
      {40, 45, -1}, {79, 45, -1}, {60, 30, -1}, {60, 59, -1},              // the insets
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(box->ZoneAt(test.mX, test.mY), test.mZone) << test.mX << "," << test.mY;
  }
  box->SetAllowedZones({1, 2, 3, 4});
  EXPECT_EQ(box->ZoneAt(60, 45), -1) << "no body zone";
  box->SetAllowedZones({0, 1, 2});
  EXPECT_EQ(box->ZoneAt(60, 31), 0) << "no top edge";
  EXPECT_TRUE(box->IsOnEdge(41, 45));
  EXPECT_FALSE(box->IsOnEdge(60, 45));
  box->SetEnabled(false);
  EXPECT_FALSE(box->IsOnEdge(41, 45));
  box->SetEnabled(true);
  mContainer->SetVisible(false);
  EXPECT_EQ(box->ZoneAt(60, 45), -1) << "an ancestor is hidden";
}

TEST_F(DragBoxViewTest, OverlappingEdgesOfANarrowBoxPickBySide) {
  // Inner 4 wide: hw = 2, so the left edge reaches x + 1 + 2 and the right one starts there.
  for (const int x : {0, 12}) {
    SCOPED_TRACE(x);
    TPtr<TDragBoxView> box = AddBox({x, 0, 6, 60});
    box->SetAllowedZones({0, 1, 2});
    // This is the one column both edges claim. With x = 0 the box touches the container's left
    // border and column 23 goes to the right edge; with x = 12 column 35 goes to the left edge.
    EXPECT_EQ(box->ZoneAt(20 + x + 3, 30), x == 0 ? 2 : 1);
    EXPECT_EQ(box->ZoneAt(20 + x + 1, 30), 1);
    mContainer->RemoveChild(box.Get());
  }
  TPtr<TDragBoxView> box = AddBox({40, 0, 60, 6});
  box->SetAllowedZones({0, 3, 4});
  // The inner rows are 11 to 14 and the handle height is 2, so row 13 belongs to both edges. After
  // the move below, the shared row is 43 and the top edge takes it.
  EXPECT_EQ(box->ZoneAt(90, 13), 4) << "at the container's top border the bottom edge wins";
  box->SetPosition(40, 30);
  EXPECT_EQ(box->ZoneAt(90, 43), 3);
}

TEST_F(DragBoxViewTest, PressesReportToTheContainer) {
  TPtr<TDragBoxView> box = AddBox({20, 20, 40, 30});
  TMouseDriver mouse(*mFrame);

  mouse.Press(60, 45);
  EXPECT_EQ(MouseCaptureView(), box.Get());
  EXPECT_EQ(box->DragZone(), 0);
  EXPECT_TRUE(box->IsHighlighted());
  mouse.Release(60, 45);
  EXPECT_EQ(mContainer->Take(), std::vector<std::string>{"released"}) << "a click is no drag";

  mouse.Press(41, 45);
  // Three pixels from the press is still a click. The next move is six pixels away and starts the
  // drag.
  mouse.Move(44, 45);
  EXPECT_TRUE(mContainer->mEvents.empty()) << "within the gesture threshold";
  mouse.Move(47, 46);
  EXPECT_TRUE(box->IsDragging());
  mouse.Move(50, 47);
  mouse.Release(50, 47);
  // The move that crosses the threshold reports only the start; positions are reported from the
  // following move on, in window coordinates.
  EXPECT_EQ(mContainer->Take(), (std::vector<std::string>{"started 1", "dragged 1 50,47", "released"}));
  EXPECT_FALSE(box->IsDragging());
  EXPECT_EQ(box->DragZone(), -1);

  mouse.Press(60, 45);
  // Holding the button also starts a drag: after 300 ms a move event at the unchanged position is
  // enough, and no "dragged" follows.
  TFakeStopwatchClock::sMilliseconds += 300;
  mouse.Move(60, 45);
  mouse.Release(60, 45);
  EXPECT_EQ(mContainer->Take(), (std::vector<std::string>{"started 0", "released"})) << "held long enough";
}

TEST_F(DragBoxViewTest, RightPressesAndDisabledBodiesNeverDrag) {
  TPtr<TDragBoxView> box = AddBox({20, 20, 40, 30});
  TMouseDriver mouse(*mFrame);
  for (const TPointT<int>& point : {TPointT<int>{60, 45}, TPointT<int>{41, 45}}) {
    mouse.RightPress(point.mX, point.mY);
    EXPECT_EQ(MouseCaptureView(), nullptr);
    // Twenty pixels is well past the gesture threshold, so the empty event list checked below
    // shows that a right press cannot start a drag.
    mouse.Move(point.mX + 20, point.mY);
    mouse.Send(point.mX + 20, point.mY, kMouseRightUp);
  }
  box->SetEnabled(false);
  mouse.Press(60, 45);
  EXPECT_EQ(MouseCaptureView(), nullptr);
  mouse.Release(60, 45);
  EXPECT_TRUE(mContainer->mEvents.empty());
  EXPECT_FALSE(box->WantsMouseCapture(41, 45, kMouseLeftHeld));
  box->SetEnabled(true);
  EXPECT_FALSE(box->WantsMouseCapture(41, 45, kMouseLeftHeld | kMouseRightHeld));
}

TEST_F(DragBoxViewTest, CursorFollowsTheZone) {
  TPtr<TDragBoxView> box = AddBox({20, 20, 40, 30});
  TMouseDriver mouse(*mFrame);
  struct TCase {
    int mX;
    int mY;
    int mCursor;
  };
  for (const TCase& test : {TCase{60, 45, 15}, TCase{41, 45, 21}, TCase{78, 45, 21}, TCase{60, 31, 20}}) {
    mouse.Move(test.mX, test.mY);
    EXPECT_EQ(box->Cursor(), test.mCursor) << test.mX << "," << test.mY;
  }
  mouse.Press(41, 45);
  // The pointer is now over the body, whose cursor would be 15, but the left edge taken by the
  // press decides until the release.
  mouse.Move(60, 45);
  EXPECT_EQ(box->Cursor(), 21) << "the grabbed zone's cursor while the press lasts";
  mouse.Release(60, 45);
  EXPECT_EQ(box->Cursor(), 15);

  mContainer->mHidesCursor = true;
  mouse.Move(61, 45);
  EXPECT_EQ(box->Cursor(), -1) << "hidden by the container in state 2";
  box->SetState(0);
  mouse.Move(60, 45);
  EXPECT_EQ(box->Cursor(), 15) << "the strongest box keeps its cursor";
  // Being disabled outweighs state 0: the cursor is hidden again.
  box->SetEnabled(false);
  mouse.Move(61, 45);
  EXPECT_EQ(box->Cursor(), -1);
}

TEST_F(DragBoxViewTest, StatesDrawBodyFrameLabelAndHandles) {
  EXPECT_EQ(AddBox({0, 0, 10, 10})->Opacity(), 0.35f);
  const char16_t* labels[] = {u"C-4", u"Bass", u"Pad"};
  for (int state = 0; state < 3; ++state) {
    TPtr<TDragBoxView> box = AddBox({10 + state * 80, 10, 70, 30});
    box->SetLabel(TString(labels[state]));
    box->SetState(state);
    // The local pointer ends with each pass, but the box stays a child of the container and is
    // drawn with the others below.
    EXPECT_EQ(box->Opacity(), box->mStateOpacities[state]);
  }
  TPtr<TDragBoxView> tall = AddBox({10, 60, 20, 100});
  tall->SetLabel(TString(u"Vertical label"));
  tall->SetState(0);
  TPtr<TDragBoxView> narrow = AddBox({60, 60, 20, 20});
  narrow->SetLabel(TString(u"Across"));
  narrow->SetAllowedZones({0, 1, 2});
  narrow->SetShowsHandles(false);
  TPtr<TDragBoxView> disabled = AddBox({100, 60, 70, 30});
  disabled->SetLabel(TString(u"Off"));
  disabled->SetState(0);
  disabled->SetEnabled(false);
  // A disabled box shows 0.35, the opacity of a fresh box, although its state is 0.
  EXPECT_EQ(disabled->Opacity(), 0.35f);

  const TPtr<TSurface> surface = Canvas(300, 200, 8, TColor(30, 30, 30));
  mFrame->DrawTree(*surface);
  // The state-0 box's left handle: an opaque square at the left edge, vertically centred.
  EXPECT_EQ(PixelAt(*surface, 31, 36), tall->mHandleColor);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/DragBoxStates",
                                  "three states across, a tall box with its label turned, a narrow one without "
                                  "handles, a disabled one");
}

}  // namespace
