/*
 * Tests the conversion of Markdown text into a column of views, and the opening of the links in
 * it. The fixture's Build runs BuildMarkdownColumn and turns the resulting children into short
 * strings, which the tests compare with tables of expected lists; ViewAt then gives access to a
 * single view for closer checks. Links are opened through a replaceable opener, which the fixture
 * points at a recorder, so a test can read which targets were asked for and no browser starts.
 */
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/windows/markdown/MarkdownCodeBlockViews.h"
#include "gui/windows/markdown/MarkdownColumnBuilder.h"
#include "gui/windows/markdown/MarkdownViews.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include "app/graphics/fonts/Font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// At file scope because the recorder is a free function and has no fixture to write to. SetUp
// clears it, and tests that record twice clear it in between.
std::vector<std::string> sMarkdownOpened;

bool RecordMarkdownLink(const TString& url) {
  sMarkdownOpened.push_back(url.ToStdString(TString::kEncodingUtf8));
  // Reports success, so a true result from OpenLink or OpenMarkdownLink means that the target got
  // as far as the opener.
  return true;
}

// Fonts and skin colours, links opened into a record.
class MarkdownColumnTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // Text views hold a multi-line field, whose scroll bar loads the arrow icons.
    CopyShippedScrollBarArrows();
    sMarkdownOpened.clear();
    SetMarkdownLinkOpener(&RecordMarkdownLink);
  }
  void TearDown() override {
    SetMarkdownLinkOpener(nullptr);
    mColumn = nullptr;
    // The code blocks' copy buttons ask the input state where the mouse is.
    ForgetGuiInputState();
    SkinTest::TearDown();
  }

  // The column's views as "divider", "space", "link <text> -> <url>" and "text <text>".
  std::vector<std::string> Build(const char* markdown, int wrapWidth = 600) {
    // Each call replaces the column, so pointers taken with ViewAt should not be used after the
    // next Build.
    mColumn = new TDynamicColumnLayoutView();
    mColumn->SetSpacing(4);
    EXPECT_TRUE(BuildMarkdownColumn(TString(markdown, TString::kEncodingUtf8), *mColumn, wrapWidth, -1));
    std::vector<std::string> views;
    for (int i = 0; i < mColumn->ChildCount(); ++i) {
      TView* view = mColumn->ChildAt(i);
      if (dynamic_cast<TMarkdownDividerLineView*>(view)) {
        views.push_back("divider");
      } else if (auto* link = dynamic_cast<TMarkdownLinkView*>(view)) {
        views.push_back("link " + link->Text().ToStdString(TString::kEncodingUtf8) + " -> " +
                        link->Url().ToStdString(TString::kEncodingUtf8));
      } else if (auto* text = dynamic_cast<TMultilineTextView*>(view)) {
        views.push_back("text " + text->Text().ToStdString(TString::kEncodingUtf8));
      } else {
        // Stands for a child of none of the types above, so an unexpected kind of view shows up in
        // a comparison as a space.
        views.push_back("space");
      }
    }
    return views;
  }
  template <class T>
  T* ViewAt(int index) {
    // Null when the child is of another type, which a test should check before using a view whose
    // type Build has not already confirmed.
    return dynamic_cast<T*>(mColumn->ChildAt(index));
  }

  TPtr<TDynamicColumnLayoutView> mColumn;
};

using TViews = std::vector<std::string>;

// Some rules to read from the table: rules that follow one another become one divider, list items
// carry a leading dash, and a table gives one text view per cell, row by row, with nothing for its
// separator row. A code block loses the blank lines at its start and end but keeps the indentation
// inside.
TEST_F(MarkdownColumnTest, BlocksBecomeTheirViews) {
  const struct {
    const char* mMarkdown;
    TViews mViews;
  } cases[] = {
      {"---", {"divider"}},
      {"---\n\n***\n\n___", {"divider"}},
      {"one\n\n---\n\n---\n\ntwo", {"text one", "divider", "text two"}},
      // Soft-wrapped lines are one line; runs of spaces collapse.
      {"first line\nsecond   line", {"text first line second line"}},
      // Line breaks of a plain paragraph read as spaces too; a quote keeps its lines, each
      // prefixed.
      {"first  \nsecond", {"text first second"}},
      {"> first\n> second", {"text - first\n- second"}},
      {"> first<br>second  \nthird", {"text - first\n- second\n- third"}},
      // Emphasis keeps its markers, also a single asterisk.
      {"a *word* and **strong** and `code`", {"text a *word* and **strong** and `code`"}},
      {"2 * 3 = 6", {"text 2 * 3 = 6"}},
      {"- one\n- two", {"text - one", "text - two"}},
      {"# Title\n\nBody", {"text Title", "text Body"}},
      {"| a | b |\n|---|---|\n| 1 | 2 |", {"text a", "text b", "text 1", "text 2"}},
      {"```\n\ncode line\n  indented\n\n```", {"text code line\n  indented"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Build(c.mMarkdown), c.mViews) << c.mMarkdown;
  }
}

// The link has to end the paragraph. Its words then join the text before it in one link view,
// while an earlier line becomes a text view of its own. With words after the link, the whole
// paragraph is plain text and the target is lost. The scheme is matched without regard to case,
// and the target is kept as written.
TEST_F(MarkdownColumnTest, ParagraphEndingInAWebLinkBecomesALinkView) {
  const struct {
    const char* mMarkdown;
    TViews mViews;
  } cases[] = {
      {"See [the docs](https://example.org/docs)", {"link See the docs -> https://example.org/docs"}},
      {"See [the docs](https://example.org/docs) for more", {"text See the docs for more"}},
      {"Intro line\nsee [this](http://example.org)", {"text Intro line", "link see this -> http://example.org"}},
      {"https://example.org/page", {"link https://example.org/page -> https://example.org/page"}},
      {"[Upper](HTTPS://example.org)", {"link Upper -> HTTPS://example.org"}},
      // Other targets stay plain text.
      {"[passwords](file:///etc/passwd)", {"text passwords"}},
      {"[run](javascript:x)", {"text run"}},
      {"[relative](docs/page.html)", {"text relative"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Build(c.mMarkdown), c.mViews) << c.mMarkdown;
  }
  EXPECT_TRUE(sMarkdownOpened.empty()) << "building opens nothing";
}

// The scheme is checked in OpenMarkdownLink and again through a view built by hand, since such a
// view does not pass through the column builder. A leading space or dash, or a longer scheme such
// as httpx, is enough for a refusal.
TEST_F(MarkdownColumnTest, OnlyWebLinksOpenAndAsOneArgument) {
  ASSERT_EQ(Build("[Upper](HTTPS://example.org)"), TViews{"link Upper -> HTTPS://example.org"});
  EXPECT_TRUE(ViewAt<TMarkdownLinkView>(0)->OpenLink());
  EXPECT_EQ(sMarkdownOpened, std::vector<std::string>{"HTTPS://example.org"});

  sMarkdownOpened.clear();
  for (const char* target : {"file:///etc/passwd", "javascript:x", "", "-http://x", " http://x", "httpx://x",
                             "mailto:someone@example.org"}) {
    EXPECT_FALSE(OpenMarkdownLink(TString(target))) << target;
    TMarkdownLinkView view(TString(u"text"), TString(target), nullptr);
    EXPECT_FALSE(view.OpenLink()) << target;
  }
  EXPECT_TRUE(sMarkdownOpened.empty()) << "the browser was never asked";
  // The space inside the target reaches the opener unchanged, as part of one string.
  EXPECT_TRUE(OpenMarkdownLink(TString("http://example.org/a b")));
  EXPECT_EQ(sMarkdownOpened, std::vector<std::string>{"http://example.org/a b"});
}

TEST_F(MarkdownColumnTest, ClickingTheLinkOpensItsTargetOnce) {
  TSkin::CreateInstance();
  ASSERT_EQ(Build("# [Heading link](https://example.org/h)\n\nSee [docs](https://example.org/d)"),
            (TViews{"text Heading link", "link See docs -> https://example.org/d"}));
  // Index 1, because a link in a heading stays plain text and the heading is the first view.
  TMarkdownLinkView* view = ViewAt<TMarkdownLinkView>(1);
  TTextLinkView* link = view->Link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(view->ChildCount(), 1);
  EXPECT_EQ(link->Parent(), view);
  EXPECT_EQ(view->Size(), link->Size()) << "the view takes its link's size";
  EXPECT_EQ(link->TextView()->Font(), view->Font());
  EXPECT_GT(link->Width(), view->Font()->TextWidth(TString(u"See docs")));

  // The font given is the link's, whatever the font role says.
  TPtr<TFont> big = TGraphPort::Instance()->FontWithSize(0, {20, 20});
  TMarkdownLinkView bigLink(TString(u"See docs"), TString(u"https://example.org"), big.Get());
  EXPECT_EQ(bigLink.Font(), big.Get());
  EXPECT_GT(bigLink.Width(), view->Width());

  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(400, 100);
  // The column is given its content size before it goes into the frame, and the link's position is
  // read after that. The click lands 3 units inside the link's corner.
  const TPointT<int> size = mColumn->ContentSize();
  mColumn->SetSize(size.mX, size.mY);
  frame->InsertChild(mColumn.Get(), 0);
  const TRectT<int> rect = link->AbsoluteRect();
  ASSERT_GT(rect.mY, 0) << "below the heading";
  TMouseDriver mouse(*frame);
  mouse.Move(rect.mX + 3, rect.mY + 3);
  mouse.Press(rect.mX + 3, rect.mY + 3);
  mouse.Release(rect.mX + 3, rect.mY + 3);
  EXPECT_EQ(sMarkdownOpened, std::vector<std::string>{"https://example.org/d"});

  // A link view made for any other target opens nothing when clicked.
  sMarkdownOpened.clear();
  TPtr<TMarkdownLinkView> unsafe = new TMarkdownLinkView(TString(u"passwords"), TString(u"file:///etc/passwd"), nullptr);
  unsafe->SetPosition(200, 70);
  frame->InsertChild(unsafe.Get(), 1);
  mouse.Move(205, 75);
  mouse.Press(205, 75);
  mouse.Release(205, 75);
  EXPECT_TRUE(sMarkdownOpened.empty());
  // The fixture still holds the column, which outlives this frame, so the column is taken out
  // before the frame is released.
  frame->RemoveChild(unsafe.Get());
  frame->RemoveChild(mColumn.Get());
  frame = nullptr;
  ForgetGuiInputState();
}

// The sample mark is set by a heading with the word example in it, in upper or lower case, and
// holds for a code block that comes straight after. A paragraph, a divider or a second line under
// the heading in between clears it, and a list item with the word does not set it.
TEST_F(MarkdownColumnTest, CodeBlockAfterAnExampleHeadingIsACodeSample) {
  ASSERT_EQ(Build("## Example usage\n\n```\nprint(1)\n```"), (TViews{"text Example usage", "text print(1)"}));
  TMultilineTextView* code = ViewAt<TMultilineTextView>(1);
  EXPECT_EQ(code->BackgroundStyle(), kBackgroundStyleTopLine);
  EXPECT_TRUE(code->CopyButtonEnabled());
  EXPECT_EQ(code->SizePolicy().Vertical().Minimum(), code->Height()) << "fixed at its height";
  EXPECT_EQ(code->SizePolicy().Horizontal().Minimum(), code->Width());
  // 18 more than the wrap width of 600 that Build passes by default.
  EXPECT_EQ(code->SizePolicy().Horizontal().Maximum(), 618);
  EXPECT_FLOAT_EQ(ViewAt<TMultilineTextView>(0)->Font()->Height(), 13.0f) << "a level-2 heading";

  const struct {
    const char* mMarkdown;
    bool mSample;
  } cases[] = {
      {"# EXAMPLE\n```\nx\n```", true},
      // The end of the list around the item clears the sample mark again.
      {"- Example\n\n```\nx\n```", false},
      {"# Usage\n\n```\nx\n```", false},
      {"# Example\nwith two lines\n\n```\nx\n```", false},
      {"# Example\n\nA paragraph between.\n\n```\nx\n```", false},
      {"# Example\n\n---\n\n```\nx\n```", false},
  };
  for (const auto& c : cases) {
    Build(c.mMarkdown);
    // The code block is the last block of all the cases, however many views come before it.
    TMultilineTextView* last = ViewAt<TMultilineTextView>(mColumn->ChildCount() - 1);
    ASSERT_NE(last, nullptr) << c.mMarkdown;
    EXPECT_EQ(last->BackgroundStyle() == kBackgroundStyleTopLine, c.mSample) << c.mMarkdown;
    EXPECT_EQ(last->CopyButtonEnabled(), c.mSample) << c.mMarkdown;
    EXPECT_EQ(last->Text(), TString(u"x")) << c.mMarkdown;
  }
}

TEST_F(MarkdownColumnTest, RegisteredLanguagesBuildTheirCodeViews) {
  static int sCalls = 0;
  // The lambda can count in sCalls without a capture because the variable is static. It is called
  // with no lines, and the code appears in the view's text later, so a registered builder must not
  // expect the text on creation.
  RegisterMarkdownCodeBlockView("markdown-test-lang", [](const TStringDeque& lines, TBackgroundView::TStyle style) {
    ++sCalls;
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(style, kBackgroundStyleMainText);
    TPtr<TMultilineTextView> view = new TMultilineTextView(lines, style);
    view->SetTooltip(TString(u"registered"));
    return view;
  });
  RegisterMarkdownCodeBlockView("markdown-test-lang", [](const TStringDeque&, TBackgroundView::TStyle) {
    ADD_FAILURE() << "the first registration wins";
    return TPtr<TMultilineTextView>();
  });
  // A builder that returns null is treated like an unknown language: the block still gets a plain
  // text view, so the code is not lost.
  RegisterMarkdownCodeBlockView("markdown-test-none", [](const TStringDeque&, TBackgroundView::TStyle) {
    return TPtr<TMultilineTextView>();
  });

  ASSERT_EQ(Build("```markdown-test-lang\nlocal x = 1\n```"), TViews{"text local x = 1"});
  EXPECT_EQ(sCalls, 1);
  EXPECT_EQ(ViewAt<TView>(0)->Tooltip(), TString(u"registered"));
  for (const char* markdown : {"```markdown-test-unknown\ny\n```", "```markdown-test-none\ny\n```"}) {
    ASSERT_EQ(Build(markdown), TViews{"text y"}) << markdown;
    EXPECT_TRUE(ViewAt<TView>(0)->Tooltip().IsEmpty()) << "a plain text view: " << markdown;
  }
  EXPECT_EQ(FindMarkdownCodeBlockView("markdown-test"), nullptr) << "names compare whole";
}

// At a height of 12 the line lies at y = 6 and leaves y = 5 untouched. Its colour is the font
// colour blended half way with the background colour.
TEST_F(MarkdownColumnTest, DividerLineDrawsAcrossItsMiddle) {
  TPtr<TMarkdownDividerLineView> divider = new TMarkdownDividerLineView();
  divider->SetSize(20, 12);
  const TPtr<TSurface> surface = Canvas(20, 12, 8, TColor(0, 0, 0));
  divider->Draw(*surface);
  TColor expected = mColours->mMain_Font.Value();
  expected.Blend(mColours->mMain_Back.Value(), 0.5f);
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(PixelAt(*surface, x, 6), expected) << x;
    EXPECT_EQ(PixelAt(*surface, x, 5), TColor(0, 0, 0)) << x;
  }
}

}  // namespace
