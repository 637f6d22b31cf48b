/*
 * Checks the markdown view from its lines of source text to its pixels. The lines are joined with
 * newlines into one text, which is rendered as a column of child views inside a scroller's
 * content. The tests then read that column, its fonts and its sizes to see what a new text, width
 * or text size rebuilds. The scroll bar test has to refresh linked values before reading the bar,
 * and the last test draws the view in a frame and compares it with a stored image.
 */
#include "gui/windows/markdown/MultiLineMarkdownTextView.h"

#include "app/graphics/fonts/Font.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/markdown/MarkdownViews.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The skin with its fonts and the shipped textures; links recorded, never opened.
class MultiLineMarkdownTextViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedDefaultSet();
    TSkin::CreateInstance();
    // The scroll bar's arrows.
    for (const char* name : {"ArrowUp", "ArrowDown"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    SetMarkdownLinkOpener([](const TString&) { return true; });
  }
  void TearDown() override {
    // The opener is set through a free function and not on a view, so it would outlive the fixture
    // unless it is cleared here.
    SetMarkdownLinkOpener(nullptr);
    ForgetGuiInputState();
    SkinTest::TearDown();
  }

  // The cast gives null for a child of another type, and the tests use the result unchecked, so
  // the index must name a heading or a paragraph.
  static TMultilineTextView* TextAt(TMultiLineMarkdownTextView& view, int index) {
    return dynamic_cast<TMultilineTextView*>(view.Column()->ChildAt(index));
  }
};

TEST_F(MultiLineMarkdownTextViewTest, BuildsItsScrollerAndRendersTheJoinedLines) {
  TPtr<TMultiLineMarkdownTextView> view =
      new TMultiLineMarkdownTextView({TString(u"# Title"), TString(u""), TString(u"Some *body* text")});
  EXPECT_EQ(view->Text(), TString(u"# Title\n\nSome *body* text"));
  EXPECT_EQ(view->Size(), (TPointT<int>{120, 108}));
  TScrollerView* scroller = view->Scroller();
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->Parent(), view.Get());
  EXPECT_EQ(scroller->Size(), view->Size()) << "the scroller takes the view's size";
  EXPECT_EQ(scroller->ContentView(), view->Content());
  EXPECT_EQ(scroller->HorizontalBar(), nullptr) << "no horizontal bar";
  EXPECT_EQ(view->MaximumWidth(), 600);
  EXPECT_EQ(view->TextSize(), -1);
  EXPECT_EQ(scroller->ClipView()->Background()->Style(), 0);
  scroller->SetBackgroundStyle(1);
  EXPECT_EQ(scroller->ClipView()->Background()->Style(), 1);

  // The empty middle line ends the heading's block, so the three lines give two children: the
  // heading at 0 and the paragraph at 1.
  ASSERT_EQ(view->Column()->ChildCount(), 2);
  EXPECT_EQ(TextAt(*view, 1)->Text(), TString(u"Some *body* text"));
  EXPECT_EQ(view->Column()->Parent(), view->Content());
  EXPECT_EQ(view->Column()->Size(), view->Column()->ContentSize());
  EXPECT_EQ(view->ContentSize(), view->Column()->Size());
  EXPECT_TRUE(view->IsRenderedWhole());

  view->SetSize(300, 200);
  EXPECT_EQ(scroller->Size(), (TPointT<int>{300, 200}));
}

TEST_F(MultiLineMarkdownTextViewTest, ChangesRebuildTheColumnAndTheSameTextDoesNot) {
  // An empty text is an empty document: one empty text view.
  TPtr<TMultiLineMarkdownTextView> view = new TMultiLineMarkdownTextView({});
  ASSERT_EQ(view->Column()->ChildCount(), 1);
  EXPECT_TRUE(TextAt(*view, 0)->Text().IsEmpty());

  const TString text(u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
  view->SetText(text);
  // Held weakly so that the test can see the column go. A strong pointer would keep it alive and
  // the null check after the width change would fail.
  TWeakPtr<TDynamicColumnLayoutView> first = view->Column();
  ASSERT_EQ(first->ChildCount(), 1);
  const TPointT<int> wide = view->ContentSize();
  view->SetText(text);
  EXPECT_EQ(view->Column(), first.Get()) << "an unchanged text builds nothing";

  view->SetMaximumWidth(100);
  EXPECT_EQ(first.Get(), nullptr) << "the old column was released";
  EXPECT_EQ(view->Content()->ChildCount(), 1);
  // The limit of 100 applies to the wrapped text; the check leaves 4 pixels more for the content
  // as a whole.
  EXPECT_LE(view->ContentSize().mX, 104);
  EXPECT_GT(view->ContentSize().mY, wide.mY) << "wrapped onto more rows";
  EXPECT_GT(TextAt(*view, 0)->VisualLineCount(), 1);

  // A base size: paragraphs one below it, headings five above it minus the level.
  view->SetTextSize(12);
  view->SetText(TString(u"## Head\n\nbody"));
  // With a base of 12, the level two heading gets 12 + 5 - 2 = 15 and the paragraph 12 - 1 = 11.
  EXPECT_FLOAT_EQ(TextAt(*view, 0)->Font()->Height(), 15.0f);
  EXPECT_FLOAT_EQ(TextAt(*view, 1)->Font()->Height(), 11.0f);
  // Going back to -1 changes the fonts without another SetText: the same heading drops from 15 to
  // 13.
  view->SetTextSize(-1);
  EXPECT_FLOAT_EQ(TextAt(*view, 0)->Font()->Height(), 13.0f);
}

TEST_F(MultiLineMarkdownTextViewTest, LongTextsShowTheVerticalBar) {
  TPtr<TMultiLineMarkdownTextView> view = new TMultiLineMarkdownTextView({TString(u"short")});
  view->SetSize(200, 60);
  // The bar is read only after this refresh, here and again after the longer text is set.
  view->RefreshLinkedValues();
  TScrollBarBase* bar = view->Scroller()->VerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsCollapsed()) << "hidden while everything fits";
  TStringDeque paragraphs;
  // The empty string after each entry becomes a blank line in the joined text. Without it the
  // twelve entries would flow together as one soft-wrapped paragraph and might not outgrow the 60
  // pixel height.
  for (int i = 0; i < 12; ++i) {
    paragraphs.push_back(TString(u"Paragraph"));
    paragraphs.push_back(TString());
  }
  view->SetText(TString::Join(paragraphs, TString(u"\n")));
  view->RefreshLinkedValues();
  EXPECT_GT(view->ContentSize().mY, 60);
  EXPECT_FALSE(bar->IsCollapsed());
  EXPECT_TRUE(view->Content()->CanScrollVertically(10));
}

TEST_F(MultiLineMarkdownTextViewTest, MatchesItsGoldenImage) {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(240, 150);
  // The second and third entries have no empty entry between them, so they are drawn as one
  // paragraph; the empty ones separate the other blocks.
  TPtr<TMultiLineMarkdownTextView> view = new TMultiLineMarkdownTextView(
      {TString(u"## Notes"), TString(u"Soft wrapped"), TString(u"paragraph with *stars*."), TString(),
       TString(u"---"), TString(), TString(u"> quoted"), TString(), TString(u"See [docs](https://example.org)")});
  // Narrower than the view's 240 pixels, so the image also shows where the text stops short of the
  // right edge.
  view->SetMaximumWidth(200);
  view->SetSize(240, 150);
  frame->InsertChild(view.Get(), 0);
  TPtr<TSurface> surface = Canvas(240, 150);
  frame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MultiLineMarkdownTextView",
                                  "heading, joined paragraph, divider, quote and link");
  // Taken out while the frame and the view are both still held by this test.
  frame->RemoveChild(view.Get());
}

}  // namespace
