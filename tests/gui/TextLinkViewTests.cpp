/*
 * Checks a text link through real mouse routing: which callback a click runs, when the link counts
 * as hovered, and how it is coloured and underlined. Clicks go through the main frame to the link,
 * whose callbacks append to a shared list that the tests compare. Underlines are judged by drawing
 * the link onto a plain surface and comparing pixel counts, so no reference image is needed. Skin,
 * clock and input state are shared beyond a single test, which is why the fixture sets them up and
 * clears them around each one.
 */
#include "app/graphics/surface/Surface.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The skin with its fonts, a main frame with one link in it, and the fake clock.
class TextLinkViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    mFrame = new TMainFrameView();
    mFrame->SetSize(200, 60);
    mLink = new TTextLinkView(TString(u"Open the manual"), 1);
    // This position gives the tests their two points: (15, 15) lies on the link, and (190, 50)
    // serves as a point away from it.
    mLink->SetPosition(10, 10);
    mFrame->InsertChild(mLink.Get(), mFrame->ChildCount());
  }
  void TearDown() override {
    // The views are released before the input state is forgotten and before the base class takes
    // down what they were built on.
    mLink = nullptr;
    mFrame = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // Everything but kMouseRightDown counts as a left click. The move comes first so that the link
  // is hovered before the press, as with a real pointer.
  void Click(int code) {
    TMouseDriver mouse(*mFrame);
    mouse.Move(15, 15);
    if (code == kMouseRightDown) {
      mouse.RightPress(15, 15);
      mouse.Send(15, 15, kMouseRightUp);
    } else {
      mouse.Press(15, 15);
      mouse.Release(15, 15);
    }
  }

  // The link drawn alone on the ground; how many pixels of its bottom three rows differ from it.
  int UnderlinePixels(const TColor& ground) {
    const TPtr<TSurface> surface = Canvas(200, 60, 8, ground);
    mLink->Draw(*surface);
    int count = 0;
    const TRectT<int> rect = mLink->AbsoluteRect();
    // With a top of 10 and a height of 14 this visits rows 19 to 23. Parts of letters in these
    // rows are counted too, so callers compare with a count taken without hover, not with zero.
    for (int y = rect.mY + rect.mHeight - 5; y < rect.mY + rect.mHeight; ++y) {
      for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
        count += PixelAt(*surface, x, y) != ground;
      }
    }
    return count;
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TTextLinkView> mLink;
  std::vector<std::string> mRuns;
};

TEST_F(TextLinkViewTest, TakesTheSizeOfItsHiddenTextView) {
  TTextView* text = mLink->TextView();
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->IsVisible());
  EXPECT_EQ(text->Parent(), mLink.Get());
  EXPECT_EQ(mLink->Size(), text->Size());
  // Guards the comparison above, which two empty sizes would also pass.
  EXPECT_GT(mLink->Width(), 20);
  EXPECT_EQ(text->Alignment(), 0);
  EXPECT_EQ(text->FontRole(), 0);
}

// Each row sets some of the four callbacks and names the single one that may run. For the same
// button the variant with arguments wins over the plain one. A right click without a callback of
// its own falls back to the left ones, but a left click does not fall back to the right ones, so
// the last row expects an empty list.
TEST_F(TextLinkViewTest, RightClickRunsOneCallbackOnly) {
  struct TCase {
    const char* mName;
    bool mLeft;
    bool mLeftDetails;
    bool mRight;
    bool mRightDetails;
    int mPress;
    std::vector<std::string> mExpected;
  };
  const TCase cases[] = {
      {"right with both", true, false, true, false, kMouseRightDown, {"right"}},
      {"right details before plain right", true, false, true, true, kMouseRightDown, {"right details 0 0"}},
      {"right with only a left", true, false, false, false, kMouseRightDown, {"left"}},
      {"right with only a left details", true, true, false, false, kMouseRightDown, {"left details 0 0"}},
      {"left with both", true, false, true, false, kMouseLeftDown, {"left"}},
      {"left details before plain left", true, true, true, false, kMouseLeftDown, {"left details 0 0"}},
      {"left with only a right", false, false, true, false, kMouseLeftDown, {}},
  };
  // The lambdas with arguments capture nothing and so cannot reach the fixture through this. A
  // static pointer needs no capture; it is cleared at the end because the list dies with the
  // fixture.
  static std::vector<std::string>* sTextLinkRuns = nullptr;
  sTextLinkRuns = &mRuns;
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    mRuns.clear();
    // All four callbacks are assigned again in each round, set or empty, so nothing carries over
    // from the row before.
    mLink->mLeftClickAction = test.mLeft ? TTextLinkView::TAction([this] { mRuns.push_back("left"); }) : nullptr;
    mLink->mRightClickAction = test.mRight ? TTextLinkView::TAction([this] { mRuns.push_back("right"); }) : nullptr;
    mLink->mLeftClickActionWithArguments =
        test.mLeftDetails ? TKeyBindingAction([](uint32_t kind, bool repeat) {
          sTextLinkRuns->push_back("left details " + std::to_string(kind) + " " + std::to_string(repeat));
        })
                          : TKeyBindingAction();
    mLink->mRightClickActionWithArguments =
        test.mRightDetails ? TKeyBindingAction([](uint32_t kind, bool repeat) {
          sTextLinkRuns->push_back("right details " + std::to_string(kind) + " " + std::to_string(repeat));
        })
                           : TKeyBindingAction();
    Click(test.mPress);
    EXPECT_EQ(mRuns, test.mExpected);
    // A finished click must give the capture back even when no callback ran.
    EXPECT_EQ(MouseCaptureView(), nullptr);
  }
  sTextLinkRuns = nullptr;
}

// Follows one press through a repeated release, which neither clicks nor ends the capture, and
// then a real release off the link, which ends the capture without a click. The last press and
// release prove that the cancelled one left nothing behind: the list holds exactly one entry.
TEST_F(TextLinkViewTest, ReleasesOutsideOrRepeatedRunNothing) {
  mLink->mLeftClickAction = [this] { mRuns.push_back("left"); };
  TMouseDriver mouse(*mFrame);
  mouse.Press(15, 15);
  ASSERT_EQ(MouseCaptureView(), mLink.Get());
  mouse.Send(15, 15, kMouseLeftUp, kMouseAutoRepeat | kMouseLeftHeld);
  EXPECT_TRUE(mRuns.empty()) << "a repeat is no click";
  EXPECT_EQ(MouseCaptureView(), mLink.Get());
  mouse.Move(190, 50);
  EXPECT_TRUE(mLink->IsHovered()) << "the press keeps it lit while it holds the capture";
  mouse.Release(190, 50);
  EXPECT_TRUE(mRuns.empty());
  EXPECT_FALSE(mLink->IsHovered()) << "released away from the link";
  mouse.Move(15, 15);
  mouse.Press(15, 15);
  EXPECT_TRUE(mouse.Release(15, 15));
  EXPECT_EQ(mRuns, std::vector<std::string>{"left"});
}

TEST_F(TextLinkViewTest, DisabledLinkIsDimmedAndIgnoresHoverAndClicks) {
  mLink->mLeftClickAction = [this] { mRuns.push_back("left"); };
  TMouseDriver mouse(*mFrame);
  mouse.Move(15, 15);
  ASSERT_TRUE(mLink->IsHovered());
  mLink->SetEnabled(false);
  // Disabling must drop the hover at once, since the pointer has not moved since it lit the link.
  EXPECT_FALSE(mLink->IsHovered()) << "no underline left over from before";
  mouse.Move(190, 50);
  const TColor ground = mColours->mBody_Back.Value();
  // The baseline is taken with the link already disabled, so both counts come from the same dimmed
  // text and only an underline could make them differ.
  const int away = UnderlinePixels(ground);
  mouse.Move(15, 15);
  EXPECT_FALSE(mLink->IsHovered());
  EXPECT_EQ(UnderlinePixels(ground), away) << "no underline under the pointer";
  Click(kMouseLeftDown);
  Click(kMouseRightDown);
  EXPECT_TRUE(mRuns.empty());

  // Dimmed means halfway between the font and the background: channels of 200 and 100 would give
  // about 150.
  TColor half = mColours->mBody_Font.Value();
  half.Blend(mColours->mBody_Back.Value(), 0.5f);
  EXPECT_EQ(mLink->CurrentTextColor(), half);
}

TEST_F(TextLinkViewTest, HoverUnderlinesAndBrightensOnlyWithACallback) {
  const TColor ground(20, 20, 20);
  const TColor font = mColours->mBody_Font.Value();
  TMouseDriver mouse(*mFrame);
  const int plain = UnderlinePixels(ground);
  mouse.Move(15, 15);
  ASSERT_TRUE(mLink->IsHovered());
  // Half the width is the margin because letters may already cover part of the underlined rows.
  // For a link 80 pixels wide, more than 40 new pixels are required.
  EXPECT_GT(UnderlinePixels(ground), plain + mLink->Width() / 2) << "underlined without callbacks";
  EXPECT_EQ(mLink->CurrentTextColor(), font) << "not brightened without callbacks";

  // One callback is enough to brighten the link, even an empty one for the right button; the
  // underline needs none.
  mLink->mRightClickAction = [] {};
  EXPECT_EQ(mLink->CurrentTextColor(), font * 1.5f);
  mouse.Move(190, 50);
  EXPECT_FALSE(mLink->IsHovered());
  EXPECT_EQ(mLink->CurrentTextColor(), font);
  EXPECT_EQ(UnderlinePixels(ground), plain);
}

// Each link gets its own text colour, yet only style 4 uses it, which shows that the other styles
// ignore it. Style 4 also inverts it for the background: 255 - 200, 255 - 100 and 255 - 40 give
// (55, 155, 215). Style 17 has no colours of its own and ends up with those of style 0.
TEST_F(TextLinkViewTest, ColourStylesPickTextAndBackground) {
  const TColor own(200, 100, 40);
  struct TCase {
    int mStyle;
    TColor mText;
    TColor mBack;
  };
  TColor half = mColours->mBody_Font.Value();
  half.Blend(mColours->mBody_Back.Value(), 0.5f);
  const TCase cases[] = {
      {0, mColours->mMain_Font.Value(), mColours->mMain_Back.Value()},
      {1, mColours->mBody_Font.Value(), mColours->mBody_Back.Value()},
      {2, mColours->mStrong_Body_Font.Value(), mColours->mBody_Back.Value()},
      {3, half, mColours->mBody_Back.Value()},
      {4, own, TColor(55, 155, 215)},
      {17, mColours->mMain_Font.Value(), mColours->mMain_Back.Value()},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mStyle);
    TPtr<TTextLinkView> link = new TTextLinkView(TString(u"Link"), test.mStyle);
    link->TextView()->SetColor(own);
    EXPECT_EQ(link->CurrentTextColor(), test.mText);
    EXPECT_EQ(link->BackgroundColor(), test.mBack);
  }
}

}  // namespace
