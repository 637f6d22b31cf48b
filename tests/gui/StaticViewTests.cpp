/*
 * Checks background views, text views, slideable views and the switchable view that shows one of
 * several views. SetUp installs a fake stopwatch clock, the skin and a frame; the slide tests then
 * advance time through Tick, so they count steps instead of waiting. Drawing is compared by single
 * pixels, against a reference view or with golden images. Text widths are measured with the port's
 * font, so those expectations follow the font in use.
 */
#include "app/events/ApplicationEvents.h"
#include "app/application/TimerDispatcher.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/files/Directory.h"
#include "document/ObservableValue.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/statics/SlideableView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/skin/BackgroundStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class StaticViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The fake time is static and outlives a test, so it is set back to a fixed start before the
    // clock is installed. Tick(0) at the end has to come after both.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 100);
    Tick(0);  // the dispatcher's stopwatch on the fake clock
  }
  void TearDown() override {
    // The frame is let go first, while the fake clock is still installed; the clock is reset
    // before the base class takes down its part.
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  static void Tick(int milliseconds) { TickGuiTimers(milliseconds); }

  // Creates a view, places it and appends it behind the parent's present children. The caller's
  // pointer keeps the view alive, so a test can still ask it things after it has left the parent.
  template <class TViewClass>
  static TPtr<TViewClass> AddView(TView& parent, const TRectT<int>& rect) {
    TPtr<TViewClass> view = new TViewClass();
    view->SetPosition(rect.mX, rect.mY);
    view->SetSize(rect.mWidth, rect.mHeight);
    parent.InsertChild(view.Get(), parent.ChildCount());
    return view;
  }

  // Measures with font 0, the one the text views here are built with, so no pixel width has to be
  // written into a test.
  static int Width(const char16_t* text) { return TGraphPort::Instance()->Font(0)->TextWidth(TString(text)); }

  TPtr<TMainFrameView> mFrame;
};

// A slideable view that records its hooks.
class TRecordingSlideableView : public TSlideableView {
public:
  void OnPositionSlideStarted() override { mEvents.push_back("started"); }
  // Arrivals and jumps get different names, so one comparison of mEvents checks the hooks' order,
  // their number and how each slide ended.
  void OnPositionSlideFinished(bool jumped) override { mEvents.push_back(jumped ? "jumped" : "arrived"); }
  void OnSizeSlideFinished(bool jumped) override {
    mEvents.push_back(jumped ? "size jumped" : "size arrived");
  }
  std::vector<std::string> mEvents;
};

TEST_F(StaticViewTest, BackgroundStylesDrawTheirCaptionsAsTheTableSays) {
  struct TCase {
    const char* mName;
    int mStyle;
    bool mEnabled;
    int mColorIndex;
    bool mDrawsAnything;
  };
  // Index 1000 lies beyond its colour group and has to fall back to a colour that exists. Style 0
  // is the one row that must leave the canvas untouched.
  const TCase cases[] = {
      {"gui/BackgroundStyle0Caption", 0, true, 1, false},
      {"gui/BackgroundStyle26Caption", 26, true, 1, true},
      {"gui/BackgroundStyle20Disabled", 20, false, 1, true},
      {"gui/BackgroundStyle29BeyondGroup", 29, true, 1000, true},
  };
  const TColor ground(200, 200, 200);
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    TPtr<TBackgroundView> view = new TBackgroundView(test.mStyle);
    view->SetSize(80, 24);
    view->SetText(TString(u"Caption"));
    view->mCaptionAlignment = 2;
    view->mEnabled = test.mEnabled;
    view->mColorIndex = test.mColorIndex;
    const TPtr<TSurface> surface = Canvas(80, 24, 8, ground);
    view->Draw(*surface);
    // Counts the pixels that differ from the ground. For style 26 the 2 × 2 pixels at the top left
    // tell a bare caption from a filled box, which would reach into that corner.
    int touched = 0;
    bool cornerTouched = false;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 80; ++x) {
        if (PixelAt(*surface, x, y) != ground) {
          ++touched;
          cornerTouched = cornerTouched || (x < 2 && y < 2);
        }
      }
    }
    EXPECT_EQ(touched > 0, test.mDrawsAnything);
    if (test.mStyle == 26) {
      EXPECT_FALSE(cornerTouched) << "the caption alone, no background";
    }
    ExpectSurfaceMatchesGoldenImage(*surface, test.mName);
  }

  // Style 20 given to the constructor brings font role 4. Once disabled, its text colour is the
  // value box's font colour blended with its back colour at 0.35.
  TPtr<TBackgroundView> field = new TBackgroundView(20);
  EXPECT_EQ(field->mFontRole, 4);
  field->mEnabled = false;
  TColor blended = mColours->mValueBox_Font.Value();
  blended.Blend(mColours->mValueBox_Back.Value(), 0.35f);
  EXPECT_EQ(field->TextColor(), blended);
  TPtr<TBackgroundView> themed = new TBackgroundView(29);
  themed->mColorGroup = 4;
  themed->mColorIndex = 1000;
  EXPECT_EQ(themed->TextColor(), mColours->ColorAt(4, 0).Value()) << "the group's first colour";
}

TEST_F(StaticViewTest, BackgroundCoversOpaqueOnlyWhereItsStyleHasASkinBox) {
  // The inner probe covers x 20 to 39 and y 8 to 15, well inside the 80 × 24 view. The second
  // probe runs from 70 to 110, past the right edge, so even an opaque style must answer false.
  const TRectT<int> inner{20, 8, 20, 8};
  for (const int style : {1, 3, 8, 11, 15, 19, 20, 21}) {
    TPtr<TBackgroundView> view = AddView<TBackgroundView>(*mFrame, {0, 0, 80, 24});
    view->SetStyle(style);
    EXPECT_TRUE(view->IsCoveredOpaque(inner)) << style;
    EXPECT_FALSE(view->IsCoveredOpaque({70, 0, 40, 24})) << style << ": the probe sticks out";
    // Takes the view out again, so the next style's view is not stacked on this one.
    mFrame->RemoveChild(view.Get());
  }
  for (const int style : {0, 22, 23, 26, 29, 30}) {
    TPtr<TBackgroundView> view = AddView<TBackgroundView>(*mFrame, {0, 0, 80, 24});
    view->SetStyle(style);
    EXPECT_FALSE(view->IsCoveredOpaque(inner)) << style;
    mFrame->RemoveChild(view.Get());
  }
}

TEST_F(StaticViewTest, BackgroundDrawsItsRecolorableBitmapCentredInTheCaptionColour) {
  // A solid 4 × 4 bitmap, written before the view's bitmap is created from its path. That path
  // leaves out the leading Skin folder.
  WriteGreyBmp("Skin/Icons/Dot.bmp", 4, 4, [](int, int) { return 255; });
  TPtr<TBackgroundView> view = new TBackgroundView(27);
  view->SetSize(20, 10);
  view->mBitmap = new TRecolorableBitmap(TString(u"Icons/Dot.bmp"));
  const TPtr<TSurface> surface = Canvas(20, 10);
  view->Draw(*surface);
  // Centred in 20 × 10, the bitmap starts at x (20 − 4) / 2 = 8 and y (10 − 4) / 2 = 3. It covers
  // x 8 to 11, so 9 is inside, while 7 and 12 are the nearest columns outside.
  const TColor centre = PixelAt(*surface, 9, 4);
  const TColor font = mColours->mBody_Font.Value();
  EXPECT_NEAR(centre.mRed, font.mRed, 2) << "the bitmap recoloured in the caption colour";
  EXPECT_NEAR(centre.mGreen, font.mGreen, 2);
  EXPECT_NEAR(centre.mBlue, font.mBlue, 2);
  EXPECT_EQ(PixelAt(*surface, 7, 4), TColor(200, 200, 200)) << "left of the centred bitmap";
  EXPECT_EQ(PixelAt(*surface, 12, 4), TColor(200, 200, 200)) << "right of it";
}

TEST_F(StaticViewTest, ADynamicLayoutDrawsItsBackgroundStyleAsABackgroundViewDoes) {
  // Without it, what a hidden child drew stays on screen where no other child covers it.
  for (const int style : {kBackgroundStylePanel, kBackgroundStyleRounded, kBackgroundStyleControlBar}) {
    TPtr<TDynamicColumnLayoutView> layout = new TDynamicColumnLayoutView();
    layout->SetSize(30, 16);
    layout->SetBackgroundStyle(style);
    TPtr<TBackgroundView> reference = new TBackgroundView(style);
    reference->SetSize(30, 16);
    // Both canvases start in the same unusual colour, so a pixel that neither view paints compares
    // equal and one that is painted can be counted.
    const TPtr<TSurface> drawn = Canvas(30, 16, 8, TColor(1, 2, 3));
    const TPtr<TSurface> expected = Canvas(30, 16, 8, TColor(1, 2, 3));
    layout->Draw(*drawn);
    reference->Draw(*expected);
    int painted = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 30; ++x) {
        // An ASSERT ends the test at the first difference; up to 480 pixels could otherwise fail
        // for each style.
        ASSERT_EQ(PixelAt(*drawn, x, y), PixelAt(*expected, x, y)) << style << " at " << x << "," << y;
        // Adds 1 for each painted pixel. Without this count, two views that draw nothing would
        // pass as equal.
        painted += PixelAt(*drawn, x, y) != TColor(1, 2, 3);
      }
    }
    EXPECT_GT(painted, 0) << style;
  }
  // Style 0 draws nothing.
  TPtr<TDynamicRowLayoutView> plain = new TDynamicRowLayoutView();
  plain->SetSize(10, 10);
  const TPtr<TSurface> untouched = Canvas(10, 10, 8, TColor(1, 2, 3));
  plain->Draw(*untouched);
  EXPECT_EQ(PixelAt(*untouched, 5, 5), TColor(1, 2, 3));
}

TEST_F(StaticViewTest, TextViewAbbreviatesToItsWidthAndOffersTheFullTextAsTooltip) {
  const TString text(u"A rather long instrument name");
  TPtr<TTextView> view = new TTextView(text, 1, 0, 0);
  // A view built from a text takes its size from it: the measured width plus 4, and 18 high.
  EXPECT_EQ(view->Size(), TPointT<int>(Width(u"A rather long instrument name") + 4, 18));
  EXPECT_EQ(view->TooltipText(), TString());
  // Sizing the view from outside ends the automatic size. The text no longer fits, so DisplayText
  // is shortened and the full text moves to the tooltip; at 400 pixels both go back.
  view->SetSize(60, 18);
  EXPECT_FALSE(view->IsAutoSized());
  EXPECT_NE(view->DisplayText(), text);
  EXPECT_LT(Width(view->DisplayText().Chars()), 60);
  EXPECT_EQ(view->TooltipText(), text);
  const TPtr<TSurface> surface = Canvas(60, 18);
  view->Draw(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/TextViewAbbreviated", "the text cut at its end with a dot");
  view->SetSize(400, 18);
  EXPECT_EQ(view->DisplayText(), text);
  EXPECT_EQ(view->TooltipText(), TString()) << "fits again: no tooltip";
}

TEST_F(StaticViewTest, BoundTextViewsFollowTheirValueAndIgnoreSetText) {
  TObservableBaseType<TString> name(TString(u"Kick"));
  TPtr<TTextView> view = new TTextView(&name, 1, 0);
  // A view bound to a value starts at 60 × 18 and is not measured from the text.
  EXPECT_EQ(view->Size(), TPointT<int>(60, 18));
  EXPECT_EQ(view->CurrentText(), TString(u"Kick"));
  view->SetText(TString(u"Other"));
  EXPECT_EQ(view->CurrentText(), TString(u"Kick")) << "bound: SetText changes nothing";
  name.SetValue(TString(u"A snare with a much longer name"));
  EXPECT_EQ(view->TooltipText(), TString(u"A snare with a much longer name"))
      << "the change reached the view";

  const TString longPath(u"/home/someone/samples/drums/acoustic/kick.wav");
  TObservableBaseType<TDirectory> path{TDirectory(longPath)};
  TPtr<TTextView> pathView = new TTextView(&path);
  pathView->SetSize(150, 18);
  const TString shown = pathView->DisplayText();
  // A path loses its middle, so the root and the last folder stay readable. The closing slash
  // comes from TDirectory, as the string put in has none.
  EXPECT_TRUE(shown.StartsWith(TString(u"/ho...")));
  EXPECT_TRUE(shown.EndsWith(TString(u"acoustic/kick.wav/"))) << shown.ToStdString(TString::kEncodingUtf8);
  EXPECT_LT(Width(shown.Chars()), 150);
  EXPECT_TRUE(pathView->IsAbbreviated());

  {
    // The value dies at the end of this block while the assignment to view keeps the text view
    // alive. The view must then let go of the value and use its own text, which SetText can change
    // again.
    TObservableBaseType<TString> shortLived(TString(u"Gone soon"));
    TPtr<TTextView> orphan = new TTextView(&shortLived, 1, 0);
    view = orphan;
  }
  EXPECT_EQ(view->CurrentText(), TString()) << "the own text once the value died";
  view->SetText(TString(u"Own"));
  EXPECT_EQ(view->CurrentText(), TString(u"Own"));
}

TEST_F(StaticViewTest, AutoSizeFollowsTheTextUntilResizedFromOutside) {
  TPtr<TTextView> view = new TTextView(TString(u"One"), 1, 0, 0);
  view->SetAutoSize(true);
  view->SetText(TString(u"Two lines\nof text"));
  const TPtr<TFont> font = TGraphPort::Instance()->Font(0);
  EXPECT_EQ(view->Size(), TPointT<int>(font->TextWidth(TString(u"Two lines\nof text")) + 4,
                                       font->TextHeight(TString(u"Two lines\nof text")) + 4));
  // Turning the text swaps the measured sizes: the width now comes from the text's height plus 4.
  view->SetOrientation(1);
  EXPECT_EQ(view->Width(), font->TextHeight(TString(u"Two lines\nof text")) + 4) << "vertical: swapped";
  EXPECT_TRUE(view->IsAutoSized());
  // A size set from outside wins for good, so the longer text set next leaves the view at 30 × 30.
  view->SetSize(30, 30);
  EXPECT_FALSE(view->IsAutoSized());
  view->SetText(TString(u"Something else entirely"));
  EXPECT_EQ(view->Size(), TPointT<int>(30, 30));
}

TEST_F(StaticViewTest, FontRoleAndSingleLineModeMeasureTheTextAgain) {
  const TString text(u"Cutoff\nfrequency");
  TPtr<TTextView> view = new TTextView(text, 1, 0, 0);
  view->SetAutoSize(true);
  view->SetSingleLine(true);
  const TPtr<TFont> standard = TGraphPort::Instance()->Font(0);
  EXPECT_EQ(view->Size(), TPointT<int>(standard->TextWidth(TString(u"Cutoff frequency")) + 4, 18))
      << "one line: the break shows as a space";
  const TPtr<TFont> other = TGraphPort::Instance()->Font(1);
  // Guards the check below: if both fonts gave the same width, the test could not tell whether the
  // new role made the view measure again.
  ASSERT_NE(other->TextWidth(TString(u"Cutoff frequency")),
            standard->TextWidth(TString(u"Cutoff frequency")));
  view->SetFontRole(1);
  EXPECT_EQ(view->Font(), other.Get());
  EXPECT_EQ(view->Width(), other->TextWidth(TString(u"Cutoff frequency")) + 4);

  TPtr<TTextView> fixed = new TTextView(text, 1, 0, 0);
  // Setting a font directly gives role −1, so a font change has no role from which to look up
  // another font.
  fixed->SetFont(standard.Get());
  EXPECT_EQ(fixed->FontRole(), -1);
  fixed->NotifyFontsChanged();
  EXPECT_EQ(fixed->Font(), standard.Get()) << "a font set directly stays";
}

TEST_F(StaticViewTest, ViewBuildsTextAndBackgroundViews) {
  TTextView* text = mFrame->AddTextView({4, 4}, {80, 18}, TString(u"Gain"), 2, 1, 0);
  EXPECT_EQ(text->Parent(), mFrame.Get());
  EXPECT_EQ(text->Size(), TPointT<int>(80, 18));
  EXPECT_EQ(text->Text(), TString(u"Gain"));
  EXPECT_EQ(text->ColourStyle(), 2);
  EXPECT_EQ(text->Alignment(), 1);
  TBackgroundView* back = mFrame->AddBackgroundView({0, 30}, {100, 40}, 20);
  EXPECT_EQ(back->Style(), 20);
  // Compare a view constructed with style 20, whose font role is 4: the role is chosen at
  // construction and a later change of style leaves it alone.
  EXPECT_EQ(back->mFontRole, 0) << "built with style 3, then given the style";
  EXPECT_EQ(back->Position(), TPointT<int>(0, 30));
}

TEST_F(StaticViewTest, TextPlacementInABox) {
  const TString text(u"Mix");
  const int width = Width(u"Mix");
  // Left and right alignment keep 2 pixels from the edge, centring keeps none. In a box of width 0
  // a 21 pixel text starts at −21 / 2 = −10, where rounding down would give −11.
  EXPECT_EQ(AlignedTextX(text, 0, 100, 0), 2);
  EXPECT_EQ(AlignedTextX(text, 1, 100, 0), 100 - width - 2);
  EXPECT_EQ(AlignedTextX(text, 2, 100, 0), (100 - width) / 2);
  EXPECT_EQ(AlignedTextX(text, 2, 0, 0), -width / 2) << "truncates toward zero";
  const int height = TGraphPort::Instance()->Font(0)->TextHeight(text);
  EXPECT_EQ(CenteredTextY(text, 1, 0), (1 - height) / 2);
}

TEST_F(StaticViewTest, SlideCoversATwelfthOfTheRemainingDistancePerTickAndEndsBelowOnePixel) {
  TPtr<TRecordingSlideableView> view = AddView<TRecordingSlideableView>(*mFrame, {0, 0, 10, 10});
  view->SlideTo({400, 0});
  EXPECT_TRUE(view->IsSliding());
  EXPECT_EQ(view->TargetPosition(), TPointT<int>(400, 0));
  // Follows the slide in double precision, so rounding to whole pixels does not build up. The
  // first tick covers 400 / 12 = 33.3, shown as 33; the second adds 30.6 and gives 63.9, shown as
  // 64.
  double expected = 0.0;
  int ticks = 0;
  // The limit of 1000 ticks ends the loop should the slide never arrive.
  while (view->IsSliding() && ticks < 1000) {
    Tick(10);
    ++ticks;
    expected += (400.0 - expected) / 12.0;
    // The tick that ends the slide puts the view on the target itself, so its position is not
    // compared with the fraction.
    if (view->IsSliding()) {
      EXPECT_EQ(view->Position().mX, int(std::lround(expected))) << "tick " << ticks;
    }
  }
  EXPECT_FALSE(view->IsSliding());
  EXPECT_EQ(view->Position(), TPointT<int>(400, 0));
  EXPECT_LT(400.0 - expected, 1.0) << "arrived once less than one pixel (0.25 %) remained";
  // Works back to the tick before. A step leaves 11/12 of the distance, so the earlier distance is
  // the present one plus an eleventh of it. After 69 ticks about 0.99 pixels remain, and one tick
  // earlier it was about 1.08, still too far to arrive.
  EXPECT_GE(400.0 - (expected - (400.0 - expected) / 11.0), 1.0) << "not a tick earlier";
  EXPECT_EQ(view->mEvents, (std::vector<std::string>{"started", "arrived"}));
  EXPECT_FALSE(view->IsAnimating()) << "the timer registration is gone";
  const int x = view->Position().mX;
  Tick(10);
  EXPECT_EQ(view->Position().mX, x) << "no more steps";
}

TEST_F(StaticViewTest, SecondSlideToTheSameTargetRestartsAndStopReturnsToTheStart) {
  TPtr<TRecordingSlideableView> view = AddView<TRecordingSlideableView>(*mFrame, {0, 0, 10, 10});
  view->SlideTo({120, 0});
  EXPECT_TRUE(view->IsAnimating());
  Tick(10);
  Tick(10);
  // Two ticks towards 120 cover 10 and then 9.2 pixels, so the view stands at 19.
  const TPointT<int> middle = view->Position();
  ASSERT_GT(middle.mX, 0);
  // The target is the same, but the start is now the middle position, and that is where StopSlide
  // returns. The first slide was replaced, so it reports no end of its own: two starts, one jump.
  view->SlideTo({120, 0});
  view->StopSlide();
  EXPECT_EQ(view->Position(), middle) << "the second slide started where the first had got to";
  EXPECT_EQ(view->mEvents, (std::vector<std::string>{"started", "started", "jumped"}));

  view->SlideTo({0, 60});
  Tick(10);
  view->StopSlide();
  EXPECT_EQ(view->Position(), middle);
  Tick(10);
  EXPECT_EQ(view->Position(), middle) << "a stopped slide takes no more steps";
  EXPECT_FALSE(view->IsAnimating());

  // A nonzero value makes SlideTo set the position at once, without any timer.
  view->mPositionSlidingOff = 1;
  view->SlideTo({5, 5});
  EXPECT_EQ(view->Position(), TPointT<int>(5, 5)) << "sliding off: a jump";
  EXPECT_FALSE(view->IsSliding());
}

TEST_F(StaticViewTest, SizeSlideFinishesWithThePositionSlide) {
  TPtr<TRecordingSlideableView> view = AddView<TRecordingSlideableView>(*mFrame, {0, 0, 10, 10});
  view->SlideTo({40, 0});
  // Gives the position slide a lead of five ticks, so it arrives while the size still has a way to
  // go. The arrival takes the size along, and the size hook comes before the position hook.
  for (int i = 0; i < 5; ++i) {
    Tick(10);
  }
  view->SlideSizeTo({300, 10});
  while (view->IsSliding()) {
    Tick(10);
  }
  EXPECT_EQ(view->Size(), TPointT<int>(300, 10)) << "the size jumps to its target with the arrival";
  EXPECT_EQ(view->mEvents, (std::vector<std::string>{"started", "size jumped", "arrived"}));
}

TEST_F(StaticViewTest, SwitchableViewShowsOneViewOrSlidesItsContainer) {
  TPtr<TSwitchableView> plain = AddView<TSwitchableView>(*mFrame, {0, 0, 100, 50});
  std::vector<TPtr<TView>> views;
  for (int i = 0; i < 4; ++i) {
    views.push_back(new TView());
    // Index −1 appends. An inserted view takes the switchable view's size and stays hidden until
    // it is shown.
    plain->InsertView(views.back().Get(), -1);
  }
  EXPECT_EQ(views[2]->Size(), TPointT<int>(100, 50));
  EXPECT_FALSE(views[0]->IsVisible());
  plain->ShowView(views[2].Get());
  EXPECT_TRUE(views[2]->IsVisible());
  EXPECT_FALSE(views[1]->IsVisible());
  plain->SetSize(120, 50);
  EXPECT_EQ(views[2]->Size(), TPointT<int>(120, 50));
  // Removing the current view leaves none current; no neighbour takes its place. The vector still
  // holds the view, so its parent can be checked.
  plain->RemoveView(views[2].Get());
  EXPECT_EQ(plain->CurrentView(), nullptr);
  EXPECT_EQ(views[2]->Parent(), nullptr);

  TPtr<TSwitchableView> sliding = AddView<TSwitchableView>(*mFrame, {0, 0, 100, 50});
  TPtr<TSlideableView> container = new TSlideableView();
  sliding->InsertChild(container.Get(), 0);
  // Set before the pages go in, so that InsertView puts them into the container.
  sliding->SetSlideContainer(container.Get());
  std::vector<TPtr<TView>> pages;
  for (int i = 0; i < 4; ++i) {
    pages.push_back(new TView());
    sliding->InsertView(pages.back().Get(), -1);
  }
  EXPECT_EQ(pages[0]->Parent(), container.Get());
  sliding->ShowView(pages[2].Get());
  // Pages lie side by side at index × width, so page 3 is at 300, and showing page 2 moves the
  // container to −2 × 100 = −200.
  EXPECT_EQ(pages[3]->Position(), TPointT<int>(300, 0));
  EXPECT_TRUE(pages[0]->IsVisible()) << "all pass through the visible area";
  EXPECT_EQ(container->TargetPosition(), TPointT<int>(-200, 0));
  while (container->IsSliding()) {
    Tick(10);
  }
  EXPECT_EQ(container->Position(), TPointT<int>(-200, 0));

  sliding->ShowView(pages[0].Get());
  Tick(10);
  // The resize comes in the middle of a slide from −200 to 0. It ends the slide at the target,
  // unlike StopSlide, which goes back to the start, and widens the container to 4 × 80 = 320.
  sliding->SetSize(80, 50);
  EXPECT_FALSE(container->IsSliding()) << "a resize stops the slide";
  EXPECT_EQ(container->Size(), TPointT<int>(320, 50));
  EXPECT_EQ(container->Position(), TPointT<int>(0, 0));
  EXPECT_TRUE(pages[0]->IsVisible());
  EXPECT_FALSE(pages[2]->IsVisible()) << "only the current view stays visible";
}

}  // namespace
