/*
 * Checks how a two-axis pad turns presses, drags and releases into values, and how its handle is
 * drawn. The first fixture puts one pad at a fixed offset in a frame, over two observable values,
 * and its helpers place the pointer and then send the matching mouse event. Each of its tests
 * first chooses whether the pad may warp the pointer: with warping a drag counts as relative
 * movement, without it the handle follows the pointer. The second fixture draws an idle and a
 * dragged pad on one surface and probes single pixels of their handles.
 */
#include "gui/widgets/values/XYPadView.h"

#include "app/graphics/surface/Surface.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A pad that records what it reports.
class TRecordingXYPad : public TXYPadView<float> {
public:
  using TXYPadView<float>::TXYPadView;
  void OnValuesEdited(bool rightButton) override { mEdits.push_back(rightButton); }
  // One entry per report in call order, true for the right button, so back() is the latest report.
  std::vector<bool> mEdits;
};

// A 108-pixel pad over 0..1 at (20, 30) of the window, defaults 0.5; the handle starts at the
// values given.
class XYPadViewTest : public ValueWidgetTest {
protected:
  void SetUp() override {
    ValueWidgetTest::SetUp();
    mPad = new TRecordingXYPad(&mX, &mY, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.5f, 0.5f);
    mPad->SetPosition(20, 30);
    mFrame->InsertChild(mPad.Get(), mFrame->ChildCount());
  }
  void TearDown() override {
    mPad = nullptr;
    ValueWidgetTest::TearDown();
  }

  void Press(int x, int y, int modifiers = 0) {
    PlacePointer(x, y);
    TMouseDriver(*mFrame).Press(x, y, modifiers);
  }
  // The pointer moves by the amount from where it is now (after the pad put it back).
  void DragBy(int dx, int dy, int modifiers = 0) {
    // Read afresh for each drag: a warping pad has moved the pointer since the last event, so
    // adding up the earlier offsets would give the wrong start.
    const TPointT<int> now = PointerInWindow();
    PlacePointer(now.mX + dx, now.mY + dy);
    TMouseDriver(*mFrame).Move(now.mX + dx, now.mY + dy, modifiers | kMouseLeftHeld);
  }
  void Release() {
    const TPointT<int> now = PointerInWindow();
    TMouseDriver(*mFrame).Release(now.mX, now.mY);
  }

  TObservableBaseType<float> mX{0.5f};
  TObservableBaseType<float> mY{0.5f};
  TPtr<TRecordingXYPad> mPad;
};

TEST_F(XYPadViewTest, APressNearTheHandleGrabsItAndOneFartherAwayJumps) {
  SetWarpPreference(true);
  EXPECT_EQ(mPad->Size(), TPointT<int>(108, 108));
  const TPointT<int> handle = mPad->HandlePoint();
  EXPECT_EQ(handle, TPointT<int>(20 + 54, 30 + 54));
  struct TCase {
    int mDx;
    int mDy;
    bool mJumps;
  };
  // The limit of 8 pixels holds per axis: (8, 8) is about 11 pixels away diagonally and still
  // grabs, while (9, 0) jumps, to x = 63 / 108 = 0.583.
  for (const TCase& test : {TCase{8, 8, false}, TCase{-8, 8, false}, TCase{9, 0, true}, TCase{0, -9, true}}) {
    SCOPED_TRACE(std::to_string(test.mDx) + "," + std::to_string(test.mDy));
    // A jump leaves the values moved, and the handle point above holds only for 0.5, so each case
    // starts from there again.
    mX.SetValue(0.5f);
    mY.SetValue(0.5f);
    Press(handle.mX + test.mDx, handle.mY + test.mDy);
    // Without this a press that missed the pad would pass the grab cases, as the values stay at
    // 0.5 there too.
    ASSERT_EQ(MouseCaptureView(), mPad.Get());
    if (test.mJumps) {
      EXPECT_NEAR(mX.Value(), (54.0f + float(test.mDx)) / 108.0f, 1e-5f);
      EXPECT_NEAR(mY.Value(), (54.0f - float(test.mDy)) / 108.0f, 1e-5f) << "upwards is more";
    } else {
      EXPECT_EQ(mX.Value(), 0.5f);
      EXPECT_EQ(mY.Value(), 0.5f);
    }
    Release();
  }
}

TEST_F(XYPadViewTest, RelativeDraggingSpansTheRangeOver200PixelsAndEightTimesThatWithControl) {
  SetWarpPreference(true);
  struct TCase {
    int mModifiers;
    float mStep;
  };
  for (const TCase& test : {TCase{0, 0.1f}, TCase{kMouseControl, 0.0125f}}) {
    SCOPED_TRACE(test.mModifiers);
    mX.SetValue(0.2f);
    mY.SetValue(0.8f);
    const TPointT<int> handle = mPad->HandlePoint();
    Press(handle.mX, handle.mY, test.mModifiers);
    EXPECT_EQ(mPad->Cursor(), TCursor::kEmptyCursor) << "the pointer hides while dragging";
    EXPECT_EQ(PointerInWindow(), mPad->HandlePoint()) << "and sits on the handle";
    // 20 pixels are 20 / 200 = 0.1 of the range, or 20 / 1600 = 0.0125 with control. On the
    // 108-pixel pad 0.1 is only about 11 pixels, so the pointer would run ahead of the handle if
    // it were not put back.
    DragBy(20, 0, test.mModifiers);
    EXPECT_NEAR(mX.Value(), 0.2f + test.mStep, 1e-5f);
    EXPECT_NEAR(mY.Value(), 0.8f, 1e-5f);
    EXPECT_EQ(PointerInWindow(), mPad->HandlePoint()) << "put back onto the handle";
    DragBy(0, -20, test.mModifiers);
    EXPECT_NEAR(mY.Value(), 0.8f + test.mStep, 1e-5f) << "up is more";
    // Twice the first distance the other way, so x ends one step below its start: 0.3 - 0.2 = 0.1
    // without control.
    DragBy(-40, 0, test.mModifiers);
    EXPECT_NEAR(mX.Value(), 0.2f - test.mStep, 1e-5f);
    Release();
    EXPECT_EQ(mPad->Cursor(), -1) << "the pad's own cursor again";
  }
}

TEST_F(XYPadViewTest, AStepLandingWithinHalfAStepOfTheDefaultSnapsOntoIt) {
  SetWarpPreference(true);
  struct TCase {
    float mStart;
    float mExpected;
  };
  // 10 pixels are a step of 0.05.
  for (const TCase& test : {TCase{0.47f, 0.5f}, TCase{0.40f, 0.45f}, TCase{0.44f, 0.5f}}) {
    SCOPED_TRACE(test.mStart);
    mX.SetValue(test.mStart);
    mY.SetValue(0.1f);
    const TPointT<int> handle = mPad->HandlePoint();
    Press(handle.mX, handle.mY);
    DragBy(10, 0);
    EXPECT_NEAR(mX.Value(), test.mExpected, 1e-5f);
    Release();
  }
}

TEST_F(XYPadViewTest, SpringBackReturnsBothValuesToTheirRestValues) {
  SetWarpPreference(true);
  TObservableBaseType<float> restX{0.25f};
  mPad->mSpringBack = true;
  mPad->mRestXSource = &restX;
  // This is (10, 10) inside the pad, far from the handle, so x jumps to 10 / 108 = 0.093. The drag
  // adds 30 / 200 = 0.15 and gives 0.243: close to the rest value, yet not snapped, since snapping
  // goes to the default.
  Press(30, 40);
  DragBy(30, -10);
  EXPECT_NE(mX.Value(), 0.25f);
  Release();
  EXPECT_EQ(mX.Value(), 0.25f) << "the rest source";
  EXPECT_EQ(mY.Value(), 0.5f) << "no rest source: the default";
  EXPECT_EQ(mPad->mEdits.back(), false);
}

TEST_F(XYPadViewTest, WithoutWarpingTheHandleFollowsThePointer) {
  SetWarpPreference(false);
  // (27, 81) inside the pad: x = 27 / 108, and y counts from the bottom, (108 - 81) / 108.
  Press(20 + 27, 30 + 81);
  EXPECT_NEAR(mX.Value(), 0.25f, 1e-5f);
  EXPECT_NEAR(mY.Value(), 0.25f, 1e-5f);
  EXPECT_EQ(mPad->Cursor(), -1) << "nothing hidden";
  DragBy(27, -27);
  EXPECT_NEAR(mX.Value(), 0.5f, 1e-5f);
  EXPECT_NEAR(mY.Value(), 0.5f, 1e-5f);
  DragBy(500, 500);
  EXPECT_EQ(mX.Value(), 1.0f) << "clamped at the pad's edges";
  EXPECT_EQ(mY.Value(), 0.0f);
  Release();
}

TEST_F(XYPadViewTest, ShowsTheDragValuesWhileHeldAndClampsModelValuesOnRelease) {
  SetWarpPreference(true);
  mX.SetValue(1.7f);
  EXPECT_EQ(mPad->CurrentX(), 1.0f) << "model values are clamped before they are shown";
  const TPointT<int> handle = mPad->HandlePoint();
  EXPECT_EQ(handle.mX, 20 + 108);
  // The handle of a full value lies at 128, one past the pad's last column, so the press goes one
  // pixel to its left.
  Press(handle.mX - 1, handle.mY, kMouseRightHeld);
  ASSERT_FALSE(mPad->mEdits.empty());
  EXPECT_TRUE(mPad->mEdits.back()) << "the right button is reported";
  EXPECT_EQ(mPad->CurrentX(), 1.0f) << "grabbed where it is shown";
  Release();
  EXPECT_EQ(mX.Value(), 1.0f) << "the value is written back into the range";

  Press(handle.mX - 1, handle.mY);
  mX.SetValue(0.3f);  // the model changes under the drag
  EXPECT_EQ(mPad->CurrentX(), 1.0f) << "the drag value is shown";
  // The model's 0.3 survives the release, so releasing clamps the model value and does not write
  // the drag value of 1.0 over it.
  Release();
  EXPECT_EQ(mPad->CurrentX(), 0.3f) << "the model's again";
}

TEST_F(XYPadViewTest, MissingValuesReadAsDefaultsAndTakeNoWrites) {
  SetWarpPreference(false);
  TPtr<TXYPadView<float>> loose = new TXYPadView<float>(nullptr, nullptr, {-1.0f, 1.0f}, {0.0f, 10.0f}, 0.25f, 4.0f);
  EXPECT_EQ(loose->CurrentX(), 0.25f);
  EXPECT_EQ(loose->CurrentY(), 4.0f);
  loose->SetPosition(200, 30);
  mFrame->InsertChild(loose.Get(), mFrame->ChildCount());
  // (10, 10) inside the loose pad, which lies clear of the fixture's own pad.
  Press(210, 40);
  Release();
  EXPECT_EQ(loose->CurrentX(), 0.25f);

  // A value that dies under the pad: the default shows and writes go nowhere.
  auto shortLived = std::make_unique<TObservableBaseType<float>>(0.9f);
  TPtr<TXYPadView<float>> pad = new TXYPadView<float>(shortLived.get(), &mY, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.1f, 0.5f);
  EXPECT_EQ(pad->CurrentX(), 0.9f);
  shortLived.reset();
  EXPECT_EQ(pad->CurrentX(), 0.1f);
  pad->SetX(0.7f);
  EXPECT_EQ(pad->CurrentX(), 0.1f);
}

class XYPadDrawingTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TSkin::CreateInstance();
  }
  void TearDown() override {
    // The drawing test starts a mouse capture and does not end it, so the input state is dropped
    // before the base tears down.
    ForgetGuiInputState();
    SkinTest::TearDown();
  }
};

TEST_F(XYPadDrawingTest, TheHandleGrowsWhileDragged) {
  TObservableBaseType<float> x{0.25f};
  TObservableBaseType<float> y{0.75f};
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(232, 116);
  TPtr<TXYPadView<float>> idle = new TXYPadView<float>(&x, &y, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.5f, 0.5f);
  TPtr<TXYPadView<float>> dragged = new TXYPadView<float>(&x, &y, {0.0f, 1.0f}, {0.0f, 1.0f}, 0.5f, 0.5f);
  idle->SetPosition(4, 4);
  dragged->SetPosition(120, 4);
  frame->InsertChild(idle.Get(), 0);
  frame->InsertChild(dragged.Get(), 1);
  // The handle of the right pad is at (120 + 27, 4 + 27), as y = 0.75 lies 27 pixels from the top;
  // the capture starts 3 pixels beside it, within grabbing distance.
  StartMouseCapture(dragged.Get(), 150, 31, kMouseLeftHeld);
  const TPtr<TSurface> surface = Canvas(232, 116);
  frame->DrawTree(*surface);
  // The outer circle: 5 pixels from the handle when idle, 7 while dragged.
  const TColor font = mColours->mMain_Font.Value();
  // A tolerance per channel, so that a ring pixel blended with the background still counts as the
  // font colour.
  const auto near = [&](const TColor& a) {
    return std::abs(a.mRed - font.mRed) < 60 && std::abs(a.mGreen - font.mGreen) < 60 &&
           std::abs(a.mBlue - font.mBlue) < 60;
  };
  EXPECT_TRUE(near(PixelAt(*surface, 4 + 27 + 5, 4 + 27)));
  EXPECT_FALSE(near(PixelAt(*surface, 4 + 27 + 7, 4 + 27)));
  EXPECT_TRUE(near(PixelAt(*surface, 120 + 27 + 7, 4 + 27)));
  // The ring moves outwards and is not filled: 5 pixels out, where the idle ring lies, the dragged
  // handle shows no font colour.
  EXPECT_FALSE(near(PixelAt(*surface, 120 + 27 + 5, 4 + 27)));
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/XYPadHandles", "idle left, dragged right: the ring 5 and 7 wide");
}

}  // namespace
