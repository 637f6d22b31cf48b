#include "app/graphics/port/GraphPort.h"
#include "gui/core/CaptureView.h"
#include "base/globals/GlobalStorage.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/GuiGlobalStorageSlots.h"
#include "gui/core/MainFrameView.h"
#include "tests/app/FakeGraphPort.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

class EventTargetTest : public GuiToolkitTest {};

TEST_F(EventTargetTest, CapturedPressKeepsGettingDragsAndTheReleaseFarOutside) {
  TPtr<TMainFrameView> frame = MakeFrame(200, 200);
  TPtr<TRecordingView> view = AddView(*frame, {10, 10, 20, 20});
  TPtr<TRecordingView> other = AddView(*frame, {100, 100, 50, 50});
  view->mWantsCapture = true;
  TMouseDriver mouse(*frame);
  EXPECT_TRUE(mouse.Press(15, 15));
  EXPECT_TRUE(view->HasMouseCapture());
  view->mRecordsHover = true;
  EXPECT_TRUE(mouse.Move(120, 130));
  EXPECT_TRUE(mouse.Release(190, 190));
  // The capture view counts as under the pointer for the hover pass.
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"down 15,15", "enter 120,130", "drag 120,130", "up 190,190",
                                                     "captureReleased 190,190"}));
  EXPECT_EQ(MouseCaptureView(), nullptr);
  EXPECT_EQ(view->LastPressPosition(), TPointT<int>(15, 15));
  // The other view saw neither the drag nor the release.
  EXPECT_EQ(other->Take(), std::vector<std::string>{});
  // An automatic-repeat release keeps the capture.
  mouse.Press(15, 15);
  mouse.Release(15, 15, kMouseAutoRepeat);
  EXPECT_TRUE(view->HasMouseCapture());
}

TEST_F(EventTargetTest, DragGestureAndLongPressFollowDistanceAndTime) {
  TPtr<TMainFrameView> frame = MakeFrame(200, 200);
  TPtr<TRecordingView> view = AddView(*frame, {10, 10, 100, 100});
  view->mWantsCapture = true;
  TMouseDriver mouse(*frame);
  struct TCase {
    int mDx, mDy, mMilliseconds;
    bool mDrag, mLongPress;
  };
  const TCase cases[] = {
      {4, 4, 100, false, false}, {5, 0, 100, true, false},  {0, -5, 0, true, false},
      {0, 0, 251, true, true},   {4, -4, 200, false, true}, {40, 2, 200, true, false},
  };
  for (const TCase& c : cases) {
    mouse.Press(50, 50);
    AdvanceClock(c.mMilliseconds);
    EXPECT_EQ(view->IsDragGesture(50 + c.mDx, 50 + c.mDy), c.mDrag) << c.mDx << "," << c.mDy << " " << c.mMilliseconds;
    // A long one-axis drag is no long press.
    EXPECT_EQ(view->IsLongPress(50 + c.mDx, 50 + c.mDy), c.mLongPress) << c.mDx << "," << c.mDy;
    mouse.Release(50, 50);
  }
  EXPECT_FALSE(view->IsDragGesture(90, 90));
}

TEST_F(EventTargetTest, RightPressReachesAViewWithOnlyALeftHandler) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> view = AddView(*frame, {0, 0, 50, 50});
  TMouseDriver mouse(*frame);
  EXPECT_TRUE(mouse.RightPress(10, 10));
  EXPECT_TRUE(mouse.Send(10, 10, kMouseRightDoubleClick));
  EXPECT_TRUE(mouse.Send(10, 10, kMouseMiddleUp));
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"down 10,10", "down 10,10", "up 10,10"}));
  EXPECT_TRUE(view->IsPressed());
  // Top-most first: a covering view that handles the press hides it from the one below.
  TPtr<TRecordingView> cover = AddView(*frame, {0, 0, 20, 20});
  mouse.Press(5, 5);
  EXPECT_EQ(cover->Take(), std::vector<std::string>{"down 5,5"});
  EXPECT_EQ(view->Take(), std::vector<std::string>{});
}

class TTestDragContent : public TDragContent {
public:
  TTestDragContent(TGuiEventTarget* source, std::vector<TDragImage> images = {})
      : TDragContent(source, TString(u"test"), std::move(images)) {}
};

TEST_F(EventTargetTest, DuringADragOnlyWheelEventsReachTheViewUnderThePointer) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> source = AddView(*frame, {0, 0, 20, 20});
  TPtr<TRecordingView> target = AddView(*frame, {50, 50, 20, 20});
  SetCurrentDragContent(TPtr<TDragContent>(new TTestDragContent(source.Get())).Get());
  ASSERT_TRUE(IsDragAndDropRunning());
  TMouseDriver mouse(*frame);
  EXPECT_TRUE(mouse.Press(55, 55));
  EXPECT_TRUE(mouse.Send(55, 55, kMouseMove));
  EXPECT_TRUE(mouse.Release(55, 55));
  EXPECT_EQ(target->Take(), std::vector<std::string>{});
  EXPECT_TRUE(mouse.Wheel(55, 55));
  EXPECT_EQ(target->Take(), std::vector<std::string>{"wheel 55,55"});
  EXPECT_EQ(source->Take(), std::vector<std::string>{});
}

TEST_F(EventTargetTest, RemovingTheDragSourceCancelsTheDrag) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> source = AddView(*frame, {0, 0, 20, 20});
  TPtr<TRecordingView> target = AddView(*frame, {50, 50, 20, 20});
  TPtr<TView> image = new TView();
  image->SetSize(8, 8);
  {
    TPtr<TDragContent> content = new TTestDragContent(source.Get(), {{image, {2, 2}, true}});
    // The image floats above everything as the root's last child.
    EXPECT_EQ(frame->ChildAt(frame->ChildCount() - 1), image.Get());
    target->SetLastMousePosition({60, 61});
    content->SetCurrentTarget(target.Get());
    SetCurrentDragContent(content.Get());
  }
  TCursor::SetCursor(4, TCursor::kSetAndPin);
  frame->RemoveChild(source.Get());
  EXPECT_FALSE(IsDragAndDropRunning());
  EXPECT_EQ(target->Take(), std::vector<std::string>{"dragLeave 60,61"});
  EXPECT_EQ(source->Take(), std::vector<std::string>{"dragEnded 0,0"});
  EXPECT_EQ(TCursor::ShownCursor(), 0);
  EXPECT_FALSE(TCursor::IsCursorPinned());
  // The content died with the drag and took its image out of the tree.
  EXPECT_EQ(image->Parent(), nullptr);
}

TEST_F(EventTargetTest, ViewsRemovedAfterTheInputStateWentMakeNoNewOne) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> view = AddView(*frame, {0, 0, 20, 20});
  view->mWantsCapture = true;
  TMouseDriver(*frame).Press(5, 5);
  ASSERT_TRUE(view->HasMouseCapture());
  // The instance's finalisation drops its input state while views still live; those that go
  // later only ask it, and what nobody would free is never made again.
  ForgetGuiInputState();
  frame->RemoveChild(view.Get());
  EXPECT_EQ(MouseCaptureView(), nullptr);
  EXPECT_FALSE(IsDragAndDropRunning());
  CancelDragAndDrop();
  ReleaseMouseCapture(0, 0, 0);
  SetCurrentDragContent(nullptr);
  EXPECT_EQ(GetGlobalStorageSlot(kGlobalStorageSlotGuiInputState), nullptr);
}

TEST_F(EventTargetTest, FindDropTargetSearchesTopMostFirstAndAsksAcceptance) {
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> below = AddView(*frame, {0, 0, 50, 50});
  TPtr<TRecordingView> above = AddView(*frame, {10, 10, 20, 20});
  below->mAcceptsDrop = true;
  TPtr<TDragContent> content = new TTestDragContent(below.Get());
  EXPECT_EQ(FindDropTarget(frame.Get(), 15, 15, content.Get(), kDragMove), below.Get());
  above->mAcceptsDrop = true;
  EXPECT_EQ(FindDropTarget(frame.Get(), 15, 15, content.Get(), kDragMove), above.Get());
  EXPECT_EQ(FindDropTarget(frame.Get(), 80, 80, content.Get(), kDragMove), nullptr);
}

// A graph port whose offscreen surfaces are software surfaces.
class TOffscreenGraphPort : public TFakeGraphPort {
public:
  TPtr<TSurface> CreateOffscreenSurface(const TPointT<int>& size, int, TLostCallback) override {
    return TPtr<TSurface>(TMemoryTestSurface::Make(size.mX, size.mY).Get());
  }
};

TEST_F(EventTargetTest, CaptureViewTurnsBrightnessIntoOpacity) {
  struct TCase {
    TColor mColour;
    uint8_t mAlpha;
  };
  const TCase cases[] = {
      {{0, 0, 0}, 0}, {{170, 170, 170}, 255}, {{255, 255, 255}, 255}, {{255, 0, 0}, 127}, {{60, 90, 120}, 135},
  };
  TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(int(std::size(cases)), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    surface->SetPixel({int(i), 0}, cases[i].mColour, 1.0f);
  }
  TCaptureView::ApplyBrightnessAlpha(*surface);
  ASSERT_NE(surface->AlphaMask(), nullptr);
  const auto& mask = static_cast<const TPixelCopyAlphaMask&>(*surface->AlphaMask());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(mask.ByteAt({int(i), 0}), cases[i].mAlpha) << i;
  }
}

TEST_F(EventTargetTest, CaptureViewPaintsThePicturedViewAloneAndPutsItBack) {
  TGraphPort::CreateInstanceOf<TOffscreenGraphPort>();
  TPtr<TMainFrameView> frame = MakeFrame(100, 100);
  TPtr<TRecordingView> pictured = AddView(*frame, {30, 40, 4, 2});
  pictured->mFill = true;
  pictured->mColour = {255, 255, 255};
  TPtr<TCaptureView> capture = new TCaptureView(pictured.Get());
  EXPECT_EQ(capture->Size(), TPointT<int>(4, 2));
  ASSERT_NE(capture->CapturedSurface(), nullptr);
  EXPECT_EQ(capture->CapturedSurface()->GetPixel({3, 1}), TColor(255, 255, 255));
  EXPECT_EQ(pictured->Parent(), frame.Get());
  EXPECT_EQ(pictured->AbsolutePosition(), TPointT<int>(30, 40));
  EXPECT_EQ(pictured->ClipRect(), TRectT<int>(30, 40, 4, 2));
  capture = nullptr;
  TGraphPort::DestroyInstance();
  // Without a graph port it takes the size and has nothing to draw.
  TPtr<TCaptureView> bare = new TCaptureView(pictured.Get());
  EXPECT_EQ(bare->Size(), TPointT<int>(4, 2));
  EXPECT_EQ(bare->CapturedSurface(), nullptr);
}

}  // namespace
