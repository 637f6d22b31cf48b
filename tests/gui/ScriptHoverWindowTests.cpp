/*
 * Checks the hover tip that shows script help beside the mouse pointer: its content view for plain
 * text and Markdown, its placement at the screen edges, and the links it offers. The tip reads the
 * pointer position when it opens, so the tests call PointAt before they create it. A new tip
 * closes the one before, which lets a test open several in a row, and TearDown closes the last.
 */
#include "gui/text/ScriptHoverWindow.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "gui/windows/markdown/MarkdownViews.h"
#include "gui/windows/markdown/MultiLineMarkdownTextView.h"
#include "gui/windows/text/MultilineTextView.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shared by the whole file because the link opener is a free function with no fixture to write to.
// The link test therefore empties it before and after use.
std::vector<TString> gOpenedLinks;

// Records the address instead of opening it and reports success, which OpenLink passes on to the
// test.
bool RecordOpenedLink(const TString& url) {
  gOpenedLinks.push_back(url);
  return true;
}

// Searches depth first, beginning with the view itself, and returns the first link or null if the
// tree has none.
TMarkdownLinkView* FindLinkView(TView& view) {
  if (auto* link = dynamic_cast<TMarkdownLinkView*>(&view)) {
    return link;
  }
  for (const TPtr<TView>& child : view.Children()) {
    if (TMarkdownLinkView* link = FindLinkView(*child)) {
      return link;
    }
  }
  return nullptr;
}

// The editor is a view of the parent window, which sits at (100, 100) on a 1024 × 768 screen.
class ScriptHoverWindowTest : public PopupWindowTest {
protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    mParent->Native().mHasFocus = true;
    mEditor = new TView();
    mEditor->SetSize(300, 200);
    mParent->MainFrameView()->InsertChild(mEditor.Get(), 0);
  }
  // The tip was opened for the editor, so it is closed before the editor is let go.
  void TearDown() override {
    if (TScriptHoverWindow* current = TScriptHoverWindow::Instance(); current && current->HasNativeWindow()) {
      current->DestroyNativeWindow();
    }
    mEditor = nullptr;
    PopupWindowTest::TearDown();
  }

  // Closed tips may still be among the parent's children, so a child counts only while it has a
  // native window. Children of another type fail the cast and add 0.
  int ShownHoverWindows() const {
    int shown = 0;
    for (const TPtr<TWindow>& child : mParent->Children()) {
      shown += dynamic_cast<TScriptHoverWindow*>(child.Get()) && child->HasNativeWindow() ? 1 : 0;
    }
    return shown;
  }

  TPtr<TView> mEditor;
};

TEST_F(ScriptHoverWindowTest, PlainTextShowsInTheStandardFontNextToThePointer) {
  PointAt({300, 300});
  // The third argument picks the format, 0 for plain text and 1 for Markdown, and the last one is
  // the editor's text size, which only Markdown follows.
  TPtr<TScriptHoverWindow> window = new TScriptHoverWindow(mEditor.Get(), TString(u"local x: integer"), 0, 17);
  auto& frame = static_cast<TScriptHoverWindowMainFrameView&>(*window->MainFrameView());
  auto* text = dynamic_cast<TMultilineTextView*>(frame.ContentView());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->FontRole(), 0) << "the editor's text size does not apply to plain text";
  EXPECT_EQ(text->BackgroundStyle(), 1);
  EXPECT_EQ(frame.Size(), TPointT<int>(text->Width() + 12, text->Height() + 12));
  // The tip opens 4 pixels right of and below the pointer.
  EXPECT_EQ(window->NativeWindow()->GetOuterPosition(), TPointT<int>(304, 304));
  EXPECT_EQ(window->Kind(), TWindow::kTransientWindow);
  EXPECT_TRUE(window->ForwardsKeysToParent());
  EXPECT_FALSE(window->HasKeyboardFocus());
  EXPECT_TRUE(mParent->HasKeyboardFocus());
}

TEST_F(ScriptHoverWindowTest, NearTheEdgesTheTipGoesLeftAndAbove) {
  PointAt({1020, 760});
  TPtr<TScriptHoverWindow> window = new TScriptHoverWindow(mEditor.Get(), TString(u"function print(...)"), 0, -1);
  const TPointT<int> size = window->MainFrameView()->Size();
  // To the right of x 1020 there is no room, so the tip ends at the screen edge, 1024. Vertically
  // it moves above the pointer and ends at y 760; merely pushed up to the screen's bottom edge at
  // 768, it would cover the pointer.
  EXPECT_EQ(window->NativeWindow()->GetOuterPosition(), TPointT<int>(1024 - size.mX, 760 - size.mY));
  PointAt({0, 0});
  window->PlaceAtMouse(size);
  EXPECT_EQ(window->NativeWindow()->GetOuterPosition(), TPointT<int>(4, 4));
}

TEST_F(ScriptHoverWindowTest, MarkdownWrapsAtTheMaximumWidthInTheEditorsTextSize) {
  TString text(u"**print** writes its arguments");
  // Adds 600 characters, far more than fit in 480 pixels, so the text has to wrap. More than three
  // line heights of content prove that it did.
  for (int i = 0; i < 40; ++i) {
    text += TString(u" and more words");
  }
  TPtr<TScriptHoverWindow> window = new TScriptHoverWindow(mEditor.Get(), text, 1, 15);
  auto& frame = static_cast<TScriptHoverWindowMainFrameView&>(*window->MainFrameView());
  auto* markdown = dynamic_cast<TMultiLineMarkdownTextView*>(frame.ContentView());
  ASSERT_NE(markdown, nullptr);
  EXPECT_EQ(markdown->TextSize(), 15);
  EXPECT_EQ(markdown->MaximumWidth(), 480);
  EXPECT_LE(markdown->Width(), 480 + 20);
  EXPECT_GT(markdown->ContentSize().mY, 3 * TGraphPort::Instance()->Font(0)->LineHeight()) << "wrapped";
  EXPECT_LE(frame.Width(), 480 + 20 + 12);
}

TEST_F(ScriptHoverWindowTest, OpeningASecondTipLeavesExactlyOne) {
  TPtr<TScriptHoverWindow> first = new TScriptHoverWindow(mEditor.Get(), TString(u"one"), 0, -1);
  TPtr<TScriptHoverWindow> second = new TScriptHoverWindow(mEditor.Get(), TString(u"two"), 1, -1);
  EXPECT_FALSE(first->HasNativeWindow());
  EXPECT_EQ(ShownHoverWindows(), 1);
  EXPECT_EQ(TScriptHoverWindow::Instance(), second.Get());

  // Changes the open tip in place, here from Markdown back to plain text, so the count of shown
  // tips stays at one.
  second->SetContent(mEditor.Get(), TString(u"three, a longer text than before"), 0);
  EXPECT_EQ(second->Text(), TString(u"three, a longer text than before"));
  EXPECT_EQ(second->GetSize(), second->MainFrameView()->Size()) << "the window follows its new content";
  EXPECT_EQ(ShownHoverWindows(), 1);
}

TEST_F(ScriptHoverWindowTest, LinksInTheTipOpenOnlyForWebAddresses) {
  gOpenedLinks.clear();
  SetMarkdownLinkOpener(&RecordOpenedLink);
  struct TCase {
    const char16_t* markdown;
    bool opens;
  };
  // The scheme decides, whatever its case: HTTP counts as a web address, while file and javascript
  // yield no link view. Two of the four cases open, which is the count checked after the loop.
  for (const TCase& c : {TCase{u"[the manual](https://www.lua.org/manual/5.1/)", true},
                         TCase{u"[the site](HTTP://www.lua.org/)", true},
                         TCase{u"[a file](file:///etc/passwd)", false},
                         TCase{u"[code](javascript:alert(1))", false}}) {
    TPtr<TScriptHoverWindow> window = new TScriptHoverWindow(mEditor.Get(), TString(c.markdown), 1, -1);
    TMarkdownLinkView* link = FindLinkView(*window->MainFrameView());
    // Any other target stays plain text: there is nothing to click.
    EXPECT_EQ(link != nullptr, c.opens) << Utf8(TString(c.markdown));
    if (link) {
      EXPECT_TRUE(link->OpenLink());
    }
  }
  EXPECT_EQ(gOpenedLinks.size(), 2u);
  // The opener is set globally, so it is taken back before other tests run.
  SetMarkdownLinkOpener(nullptr);
  // The texts go before the test's memory accounting ends.
  gOpenedLinks.clear();
}

}  // namespace
