/*
 * Checks the column of page buttons that reads and writes a shared observable page index.
 * Selection is tested both ways: mouse presses and the wheel change the observable, and a value
 * set from outside changes which button is highlighted. The fixture installs a skin and a fake
 * clock, draws its own icon bitmap, and leaves it to each test to build the chooser in the style
 * it needs. Colours are compared with the skin's own values, and the hovered and idle looks also
 * with golden images.
 */
#include "gui/widgets/bitmaps/SidebarChooser.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Three pages with 16 × 16 ring icons, the chooser at (10, 10) in a frame.
class SidebarChooserTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The clock is fixed before any view exists, so whatever reads the stopwatch during a test
    // gets a repeatable time.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    CopyShippedDefaultSet();
    TSkin::CreateInstance();
    WriteGreyBmp("Skin/Icons/SidebarPage.bmp", 16, 16, [](int x, int y) {
      // The doubled distance from the icon's centre at 7.5 keeps the sum in whole numbers. Along a
      // row, x 1, 2 and 3 give 13, 11 and 9 and are white, while x 0 gives 15 and x 4 gives 7 and
      // are black. The result is a square ring three pixels thick, one pixel in from the edge.
      const int d = std::max(std::abs(2 * x - 15), std::abs(2 * y - 15));
      return d >= 9 && d <= 13 ? 255 : 0;
    });
    // The bitmap is loaded by its path in the skin folder, so the file has to be written first.
    mIcon = new TRecolorableBitmap(TString(u"Icons/SidebarPage.bmp"));
    mFrame = new TMainFrameView();
    mFrame->SetSize(120, 160);
  }
  void TearDown() override {
    // The views are released before the input state, the clock and the skin they were used with.
    // The chooser was given the address of mSelection, which as a fixture member is still there at
    // this point.
    mChooser = nullptr;
    mFrame = nullptr;
    mIcon = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  void Build(int style = 2) {
    mChooser = new TSidebarChooser(&mSelection);
    mChooser->Build({mIcon.Get(), mIcon.Get(), mIcon.Get()},
                    {TString(u"General"), TString(u"Audio"), TString(u"MIDI")}, style);
    mChooser->SetPosition(10, 10);
    mFrame->InsertChild(mChooser.Get(), mFrame->ChildCount());
  }
  TSidebarChooserIconView& Button(int index) { return *mChooser->IconViews()[size_t(index)]; }
  // A point on the caption and off the icon: in a button 34 high it lies at y 26, while the 16
  // pixel icon ends at 18. For button 1 this is (20, 74) in the frame.
  TPointT<int> CaptionPoint(int index) {
    const TRectT<int> rect = Button(index).AbsoluteRect();
    return {rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight - 8};
  }

  TObservableBaseType<int> mSelection{0};
  TPtr<TBitmap> mIcon;
  TPtr<TMainFrameView> mFrame;
  TPtr<TSidebarChooser> mChooser;
};

TEST_F(SidebarChooserTest, ButtonsShareTheWidestWidthInAColumn) {
  Build();
  ASSERT_EQ(mChooser->IconViews().size(), 3u);
  EXPECT_EQ(Button(0).Size(), TPointT<int>(20, 34)) << "the icon + (4, 18)";
  EXPECT_EQ(Button(1).Position(), TPointT<int>(0, 38)) << "4 pixels between the buttons";
  EXPECT_EQ(Button(0).BitmapView()->Position(), TPointT<int>(2, 2));
  // Three buttons of 34 and two gaps of 4 make 110.
  EXPECT_EQ(mChooser->Size(), TPointT<int>(20, 3 * 34 + 2 * 4));
  EXPECT_EQ(Button(2).Index(), 2);
  EXPECT_EQ(Button(2).Caption(), TString(u"MIDI"));
}

TEST_F(SidebarChooserTest, WheelStepsThroughThePagesWithoutLeavingThem) {
  Build();
  const struct {
    int mStart;
    std::vector<int> mSteps;  // −1 wheel up, +1 wheel down
    int mEnd;
  } cases[] = {
      {0, {-1}, 0}, {0, {1}, 1}, {1, {1, 1, 1}, 2}, {2, {-1, -1, -1, -1}, 0}, {2, {1}, 2}, {1, {-1, 1, 1}, 2},
  };
  TMouseDriver mouse(*mFrame);
  for (const auto& c : cases) {
    mSelection.SetValue(c.mStart);
    for (const int step : c.mSteps) {
      // The pointer stays over button 1 whichever page is selected. The wheel therefore steps from
      // the selected page, not from the hovered one: starting at 2, one step down stays at 2.
      const TPointT<int> at = CaptionPoint(1);
      EXPECT_TRUE(mouse.Send(at.mX, at.mY, step < 0 ? kMouseWheelUp : kMouseWheelDown)) << "always handled";
    }
    EXPECT_EQ(mSelection.Value(), c.mEnd) << "from " << c.mStart;
  }
}

TEST_F(SidebarChooserTest, PressOnCaptionOrIconSelectsThePage) {
  Build();
  TMouseDriver mouse(*mFrame);
  const TPointT<int> caption = CaptionPoint(2);
  mouse.Move(caption.mX, caption.mY);
  mouse.Press(caption.mX, caption.mY);
  mouse.Release(caption.mX, caption.mY);
  EXPECT_EQ(mSelection.Value(), 2);
  // The icon is a view of its own inside the button, so a press at its centre has to reach the
  // button as well.
  const TRectT<int> icon = Button(1).BitmapView()->AbsoluteRect();
  mouse.Move(icon.mX + 8, icon.mY + 8);
  mouse.Press(icon.mX + 8, icon.mY + 8);
  mouse.Release(icon.mX + 8, icon.mY + 8);
  EXPECT_EQ(mSelection.Value(), 1) << "the icon selects too";
}

TEST_F(SidebarChooserTest, ValueSetFromOutsideHighlightsItsButton) {
  Build();
  TSkinColors& colours = *TSkinColors::Instance();
  TPtr<TSurface> scratch = Canvas(1, 1);
  // Painting uses up the dirty rectangles left from building the frame, so those found below come
  // from the change of value. The pixels are not looked at, which is why a 1 × 1 surface will do.
  mFrame->PaintDirtyRects(*scratch);
  mSelection.SetValue(2);
  EXPECT_TRUE(Button(2).IsSelected());
  EXPECT_FALSE(Button(0).IsSelected());
  EXPECT_EQ(Button(2).TextColor(), colours.mSelection_Font.Value());
  EXPECT_EQ(Button(2).BitmapView()->FirstColor(), colours.mSelection_Font.Value());
  EXPECT_EQ(Button(2).BitmapView()->SecondColor(), colours.mSelection_Back.Value());
  EXPECT_EQ(Button(0).TextColor(), colours.mStrong_Body_Font.Value());
  bool repaintsButton2 = false;
  for (const TRectT<int>& rect : mFrame->DirtyRects()) {
    // One rectangle has to cover the whole button; several that only touch parts of it would not
    // pass.
    repaintsButton2 = repaintsButton2 || rect.Contains(Button(2).AbsoluteRect());
  }
  EXPECT_TRUE(repaintsButton2);
}

TEST_F(SidebarChooserTest, HoveredStyle2ButtonShowsTheStrongIconAndDimsAfterLeaving) {
  Build(2);
  TSkinColors& colours = *TSkinColors::Instance();
  TMouseDriver mouse(*mFrame);
  const TPointT<int> at = CaptionPoint(1);
  mouse.Move(at.mX, at.mY);
  EXPECT_TRUE(Button(1).IsHovered());
  EXPECT_EQ(Button(1).IconForeground(), colours.mStrong_Body_Font.Value());
  EXPECT_EQ(Button(1).IconBackground(), colours.mBody_Back.Value());
  // The chooser covers x 10 to 30 and y 10 to 120, so this canvas holds the whole column.
  const TPtr<TSurface> hovered = Canvas(40, 140);
  mFrame->DrawTree(*hovered);
  ExpectSurfaceMatchesGoldenImage(*hovered, "gui/SidebarChooserHovered",
                                  "page 0 selected, page 1 hovered in the strong body font, page 2 idle");

  // This point is inside the 120 × 160 frame but outside the chooser, so the button sees the
  // pointer leave.
  mouse.Move(100, 150);
  EXPECT_FALSE(Button(1).IsHovered());
  EXPECT_EQ(Button(1).IconForeground(), colours.mBody_Font.Value() * 0.85f);
  EXPECT_EQ(Button(1).IconBackground(), colours.mBody_Back.Value() * 0.85f);
  const TPtr<TSurface> left = Canvas(40, 140);
  mFrame->DrawTree(*left);
  ExpectSurfaceMatchesGoldenImage(*left, "gui/SidebarChooserIdle", "page 1 back in the body font at 85 %");
}

TEST_F(SidebarChooserTest, ColoursFollowTheStyleTable) {
  TSkinColors& colours = *TSkinColors::Instance();
  // The first colour is taken by value, so blending changes the copy and leaves the skin's colour
  // alone.
  const auto blended = [](TColor colour, const TColor& towards) {
    colour.Blend(towards, 0.75f);
    return colour;
  };
  Build(0);
  EXPECT_EQ(Button(0).IconForeground(), colours.mSelected_Button_Font.Value());
  EXPECT_EQ(Button(0).IconBackground(), colours.mSelected_Button_Back.Value());
  EXPECT_EQ(Button(1).IconForeground(), blended(colours.mButton_Font.Value(), colours.mButton_Back.Value()));
  // Emphasis exchanges the font colour for the highlight one; the blend towards the button's
  // background stays.
  Button(1).SetEmphasised(true);
  EXPECT_EQ(Button(1).IconForeground(),
            blended(colours.mButton_Highlight_Font.Value(), colours.mButton_Back.Value()));

  Button(1).SetStyle(3);
  Button(0).SetStyle(3);
  // Style 3 uses the selection pair the other way round: the background colour for the text and
  // the font colour behind the icon.
  EXPECT_EQ(Button(0).TextColor(), colours.mSelection_Back.Value());
  EXPECT_EQ(Button(0).IconBackground(), colours.mSelection_Font.Value());
  EXPECT_EQ(Button(1).IconForeground(), colours.mBody_Font.Value()) << "style 3 does not dim";

  Button(1).SetStyle(7);
  EXPECT_EQ(Button(1).TextColor(), colours.mMain_Font.Value());
  // In style 7 the idle caption keeps the full main font colour and its icon is dimmed to 85 %.
  // Hovering brightens the icon to 125 %, so the pointer moves there only after the idle state is
  // checked.
  EXPECT_EQ(Button(1).IconForeground(), colours.mMain_Font.Value() * 0.85f);
  TMouseDriver mouse(*mFrame);
  const TPointT<int> at = CaptionPoint(1);
  mouse.Move(at.mX, at.mY);
  EXPECT_EQ(Button(1).IconForeground(), colours.mMain_Font.Value() * 1.25f);
}

}  // namespace
