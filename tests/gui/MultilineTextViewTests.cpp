/*
 * Checks a read-only text view from its stored paragraphs through wrapping, sizing and drawing to
 * its copy button. The fixture puts a fake clock under the GUI timers, so time passes only when a
 * test calls Tick, and expected sizes are measured with the port's own font instead of being
 * written as pixel numbers. Paragraphs come from line breaks in the text, visual rows from
 * wrapping those at the current width. The later tests drive the mouse through a frame and follow
 * the button, the label and the highlight until the timer ends them.
 */
#include "gui/windows/text/MultilineTextView.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEvents.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

namespace {

// Sets up skin, arrow icons and fake clock for the tests, and measures text with font 0, the one
// the views are expected to use until a test changes it.
class MultilineTextViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    // Text views hold a multi-line field, whose scroll bar loads the arrow icons.
    CopyShippedScrollBarArrows();
    // The clock starts at a fixed time and is installed before the skin exists, so that timers
    // started later count from it.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    Tick(0);  // the dispatcher's stopwatch on the fake clock
  }
  void TearDown() override {
    ForgetGuiInputState();
    // The fake clock is taken out before the base class tears down, so it does not stay installed
    // for a later test.
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  static void Tick(int milliseconds) { TickGuiTimers(milliseconds); }

  // A view at (10, 10) in a frame of 300 × 200, showing the text.
  TPtr<TMultilineTextView> AddView(TMainFrameView& frame, const TString& text, bool copyButton) {
    TPtr<TMultilineTextView> view = new TMultilineTextView({}, 27);
    view->SetCopyButtonEnabled(copyButton);
    // -1 sets no width limit, so the view is as wide as its longest line and its size follows from
    // the text.
    view->SetText(text, -1);
    view->SetPosition(10, 10);
    frame.InsertChild(view.Get(), frame.ChildCount());
    return view;
  }

  static TFont& StandardFont() { return *TGraphPort::Instance()->Font(0); }
  static int Width(const TString& text) { return StandardFont().TextWidth(text); }
  // A row is the font's line height plus 2 px; the expected heights are rows times this plus 4.
  static int RowHeight() { return StandardFont().LineHeight() + 2; }
  static TClipboard& Clipboard() { return *TClipboardGlobals::Instance()->TextClipboard(); }
  // Collects the rows as they stand after wrapping, which may outnumber the paragraphs that
  // Lines() returns.
  static std::vector<TString> Rows(const TMultilineTextView& view) {
    std::vector<TString> rows;
    for (int row = 0; row < view.VisualLineCount(); ++row) {
      rows.push_back(view.VisualLineText(row));
    }
    return rows;
  }
};

TEST_F(MultilineTextViewTest, BuildsParagraphsFromItsLinesAndStartsAtTheDefaultSize) {
  // Four strings go in and five paragraphs come out, as the second string splits at its CR LF. The
  // empty third string stays as a paragraph of its own.
  TPtr<TMultilineTextView> view =
      new TMultilineTextView({TString(u"first"), TString(u"two\r\nparts"), TString(), TString(u"a\tb")}, 28);
  EXPECT_EQ(view->Size(), TPointT<int>(120, 108));
  ASSERT_EQ(view->Lines().size(), 5u) << "a line holding a break gives two paragraphs";
  EXPECT_EQ(view->Lines()[1], TString(u"two"));
  EXPECT_EQ(view->Lines()[2], TString(u"parts"));
  EXPECT_EQ(view->Lines()[3], TString());
  EXPECT_EQ(view->Lines()[4], TString(u"a  b")) << "tabs become two spaces";
  // Text() joins the paragraphs with a plain LF, so the CR of the input and the tab are gone for
  // good.
  EXPECT_EQ(view->Text(), TString(u"first\ntwo\nparts\n\na  b"));
  EXPECT_EQ(view->BackgroundStyle(), 28);
  EXPECT_TRUE(view->IsReadOnly());

  // A view built from no lines has no paragraph at all, unlike one given an empty text through
  // SetText, which has one.
  TPtr<TMultilineTextView> empty = new TMultilineTextView();
  EXPECT_TRUE(empty->Lines().empty());
  EXPECT_EQ(empty->Text(), TString());
  EXPECT_EQ(empty->BackgroundStyle(), 27);
}

TEST_F(MultilineTextViewTest, SetTextWithoutLimitTakesTheWidestLineAndAllRows) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"short\r\na considerably longer line\rend"), -1);
  ASSERT_EQ(view->Lines().size(), 3u) << "CR LF, CR and LF break lines";
  // The view takes the text's extent plus 4 px in both directions; the rows start 2 px from the
  // top, as the drawing test below relies on.
  EXPECT_EQ(view->Size(),
            TPointT<int>(Width(TString(u"a considerably longer line")) + 4, 3 * RowHeight() + 4));
  EXPECT_EQ(view->VisualLineCount(), 3) << "every line fits: one row each";

  view->SetText(TString(), 400);
  ASSERT_EQ(view->Lines().size(), 1u) << "an empty text is one empty paragraph";
  // No text is 0 px wide, so the 4 px remain, but the empty paragraph still takes a row of height.
  EXPECT_EQ(view->Size(), TPointT<int>(4, RowHeight() + 4));
}

TEST_F(MultilineTextViewTest, SetTextWrapsAtTheMaximumWidthAndTakesTheWidestRow) {
  const TString text(u"The sample could not be loaded because its file is damaged or of an unknown kind.");
  // The limit is measured from a phrase of the text, so the test wraps at a sensible place
  // whatever the font's widths are. It bounds the text alone: the view's own 4 px come on top.
  const int maxWidth = Width(TString(u"The sample could not be loaded"));
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(text, maxWidth);
  const std::vector<TString> rows = Rows(*view);
  ASSERT_GT(rows.size(), 2u);
  TString joined;
  // The view shrinks to the widest row it really has, which may be narrower than the limit.
  int widest = 0;
  for (const TString& row : rows) {
    joined += row;
    widest = std::max(widest, Width(row));
    EXPECT_LE(Width(row), maxWidth) << Utf8(row);
  }
  EXPECT_EQ(joined, text) << "rows hold the paragraph without loss";
  // The trailing space counts towards the row's width. "The sample could not be loaded" fills the
  // limit exactly, so with its space it is too wide and "loaded" moves to the second row.
  EXPECT_TRUE(rows[0].EndsWith(TString(u" "))) << "the space stays at the end of the row: " << Utf8(rows[0]);
  for (const TString& row : rows) {
    EXPECT_FALSE(row.StartsWith(TString(u" "))) << "words move whole: " << Utf8(row);
  }
  EXPECT_EQ(view->Width(), widest + 4);
  EXPECT_EQ(view->Height(), int(rows.size()) * RowHeight() + 4);

  // A word wider than a row is broken inside; the pieces still hold every character.
  const TString word(u"Supercalifragilisticexpialidocious");
  view->SetText(word, Width(TString(u"Supercali")));
  ASSERT_GT(view->VisualLineCount(), 2);
  TString pieces;
  for (const TString& row : Rows(*view)) {
    EXPECT_FALSE(row.IsEmpty());
    // Pieces of a broken word must stay strictly below the limit, while a row of whole words may
    // reach it. "Supercali" is exactly as wide as the limit, so the first piece ends before its
    // last letter.
    EXPECT_LT(Width(row), Width(TString(u"Supercali")));
    pieces += row;
  }
  EXPECT_EQ(pieces, word);
}

TEST_F(MultilineTextViewTest, ResizingWrapsAgainAtTheNewWidth) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"one two three four"), -1);
  EXPECT_EQ(view->VisualLineCount(), 1);
  // Adding the 4 px leaves exactly the width of "three four" for text, and a last row of that very
  // width still fits without a break.
  view->SetSize(Width(TString(u"three four")) + 4, 100);
  EXPECT_EQ(Rows(*view), (std::vector<TString>{TString(u"one two "), TString(u"three four")}));
  view->SetFontRole(1);
  EXPECT_EQ(view->Font(), TGraphPort::Instance()->Font(1).Get());
  EXPECT_EQ(view->RowHeight(), TGraphPort::Instance()->Font(1)->LineHeight() + 2);
  EXPECT_GT(view->VisualLineCount(), 2) << "the bigger font wraps the same width into more rows";
  EXPECT_EQ(view->Size(), TPointT<int>(Width(TString(u"three four")) + 4, 100))
      << "a new font keeps the size";
  // A font set directly belongs to no role, hence the -1. It is the font the test began with, so
  // the two rows come back.
  view->SetFont(TGraphPort::Instance()->Font(0).Get());
  EXPECT_EQ(view->FontRole(), -1);
  EXPECT_EQ(view->VisualLineCount(), 2);
}

TEST_F(MultilineTextViewTest, TheSelectionIsTheWholeTextAndCopiesToTheTextClipboard) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"line one\nline two"), 400);
  // A known content on the clipboard makes an unwanted copy visible: had the empty selection been
  // copied, "before" would be gone.
  Clipboard().SetText(TString(u"before"));
  view->CopySelection();
  EXPECT_EQ(Clipboard().GetText(), TString(u"before")) << "nothing selected: nothing copied";
  EXPECT_FALSE(view->HasSelection());
  EXPECT_EQ(view->SelectedText(), TString());

  view->SelectAll();
  EXPECT_TRUE(view->HasSelection());
  // The selected text is joined like Text(), with LF between paragraphs.
  EXPECT_EQ(view->SelectedText(), TString(u"line one\nline two"));
  view->CopySelection();
  EXPECT_EQ(Clipboard().GetText(), TString(u"line one\nline two"));
  view->ClearSelection();
  EXPECT_FALSE(view->HasSelection());

  // The old selection must not carry over, or the highlight would cover a text the user did not
  // select.
  view->SelectAll();
  view->SetText(TString(u"new"), 400);
  EXPECT_FALSE(view->HasSelection()) << "a new text starts unselected";

  view->SetText(TString(), 400);
  view->SelectAll();
  EXPECT_FALSE(view->HasSelection()) << "an empty text has nothing to select";
}

TEST_F(MultilineTextViewTest, TextColourIsTheStylesCaptionColourUnlessACustomOneIsSet) {
  TPtr<TMultilineTextView> view = new TMultilineTextView({}, 28);
  EXPECT_EQ(view->TextColor(), mColours->mStrong_Body_Font.Value());
  // The caption colour is looked up from the current style, so changing the style from 28 to 27
  // changes the colour without a further call.
  view->SetBackgroundStyle(27);
  EXPECT_EQ(view->BackgroundStyle(), 27);
  EXPECT_EQ(view->TextColor(), mColours->mBody_Font.Value());
  view->SetTextColor(TColor(1, 2, 3));
  EXPECT_TRUE(view->HasCustomTextColor());
  EXPECT_EQ(view->TextColor(), TColor(1, 2, 3));
  // Clearing the custom colour returns to that of the current style 27, not to the one the view
  // was created with.
  view->ClearTextColor();
  EXPECT_EQ(view->TextColor(), mColours->mBody_Font.Value());
  EXPECT_FALSE(view->CopyButtonEnabled());
  view->SetCopyButtonEnabled(true);
  EXPECT_TRUE(view->CopyButtonEnabled());
}

TEST_F(MultilineTextViewTest, DrawsItsRowsAndTheWholeSelection) {
  TPtr<TMultilineTextView> view = new TMultilineTextView({}, 28);
  // A limit of 180 px makes the first paragraph wrap, so the image covers both wrapped rows and a
  // real line break.
  view->SetText(TString(u"Replace the sample with the file from disk?\nThe old one is lost."), 180);
  const TPtr<TSurface> surface = Canvas(view->Width(), view->Height());
  view->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MultilineTextViewWrapped", "DejaVu Sans, default theme");

  // The selected state is drawn on a fresh canvas, so no pixel of the first drawing can pass for a
  // highlight.
  view->SelectAll();
  const TPtr<TSurface> selected = Canvas(view->Width(), view->Height());
  view->DrawTree(*selected);
  EXPECT_EQ(PixelAt(*selected, 3, 3), mColours->mSelection_Back.Value()) << "the first row is highlighted";
  // One pixel below the top of the last row. With 4 rows of 16 px it would be 2 + 3 * 16 + 1 = 51.
  const int lastRowY = 2 + (view->VisualLineCount() - 1) * RowHeight() + 1;
  EXPECT_EQ(PixelAt(*selected, 3, lastRowY), mColours->mSelection_Back.Value()) << "so is the last";
  // The corner lies in the margin beside the text, where the canvas grey must show through since
  // neither background nor highlight is drawn there.
  EXPECT_EQ(PixelAt(*selected, view->Width() - 1, view->Height() - 1), TColor(200, 200, 200))
      << "style 28 leaves the ground outside the text";
}

TEST_F(MultilineTextViewTest, TheCopyButtonShowsOnlyWhenEnabledAndWhileTheMouseIsOver) {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(300, 200);
  // In the 300 × 200 frame, (20, 15) lies on the view placed at (10, 10), and (290, 190) lies
  // outside it.
  TMouseDriver mouse(*frame);
  TPtr<TMultilineTextView> plain = AddView(*frame, TString(u"no button here"), false);
  mouse.Move(20, 15);
  EXPECT_FALSE(plain->CopyButton()->IsVisible()) << "not enabled: never shown";
  // The mouse leaves before the first view is removed, so the next move to (20, 15) enters the
  // second view, which takes the same place.
  mouse.Move(290, 190);
  frame->RemoveChild(plain.Get());

  TPtr<TMultilineTextView> view = AddView(*frame, TString(u"first line of code\nsecond"), true);
  EXPECT_FALSE(view->CopyButton()->IsVisible());
  mouse.Move(20, 15);
  EXPECT_TRUE(view->CopyButton()->IsVisible());
  // The button sits 4 px from the top and right edges: in a view 150 px wide its x is 150 - 22 - 4
  // = 124.
  EXPECT_EQ(view->CopyButton()->Position(), TPointT<int>(view->Width() - 22 - 4, 4));
  EXPECT_EQ(view->CopyButton()->Size(), TPointT<int>(22, 22));
  mouse.Move(290, 190);
  EXPECT_FALSE(view->CopyButton()->IsVisible());
}

TEST_F(MultilineTextViewTest, CopiedLastsExactlyTwoSecondsWithTheTextHighlighted) {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(300, 200);
  TMouseDriver mouse(*frame);
  const TString text(u"local x = 1\nprint(x)");
  TPtr<TMultilineTextView> view = AddView(*frame, text, true);
  Clipboard().SetText(TString(u"before"));
  // The button has to be shown by the mouse entering the view before it can be clicked.
  mouse.Move(20, 15);
  TPointT<int> button = view->CopyButton()->AbsolutePosition();
  // Half of the button's 22 px, so the click lands in its middle.
  button.mX += 11;
  button.mY += 11;
  mouse.Move(button.mX, button.mY);
  mouse.Press(button.mX, button.mY);
  mouse.Release(button.mX, button.mY);
  EXPECT_EQ(Clipboard().GetText(), text);
  EXPECT_TRUE(view->HasSelection());
  // The label takes the button's corner while the copy is confirmed. It is 64 px wide, so its x
  // differs though its right edge is the same.
  EXPECT_FALSE(view->CopyButton()->IsVisible());
  ASSERT_TRUE(view->CopiedLabel()->IsVisible());
  EXPECT_EQ(view->CopiedLabel()->Text(), TString(u"Copied..."));
  EXPECT_EQ(view->CopiedLabel()->Position(), TPointT<int>(view->Width() - 64 - 4, 4));

  mouse.Move(290, 190);  // leaving ends nothing
  Tick(1999);
  EXPECT_TRUE(view->CopiedLabel()->IsVisible());
  EXPECT_TRUE(view->HasSelection());
  // 1999 + 1 = 2000 ms: the last millisecond hides the label, drops the highlight and leaves no
  // timer behind.
  Tick(1);
  EXPECT_FALSE(view->CopiedLabel()->IsVisible());
  EXPECT_FALSE(view->HasSelection());
  EXPECT_FALSE(view->HasTimer());
  EXPECT_EQ(Clipboard().GetText(), text) << "the copy stays on the clipboard";
  EXPECT_EQ(view->Text(), text) << "read-only: the click changed nothing";
}

TEST_F(MultilineTextViewTest, ASecondCopyDuringTheConfirmationKeepsTheFirstEnd) {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(300, 200);
  TMouseDriver mouse(*frame);
  TPtr<TMultilineTextView> view = AddView(*frame, TString(u"some text"), true);
  mouse.Move(20, 15);
  // Copies without a click on the button, but starts the same confirmation and its timer.
  view->CopyAll();
  Tick(1500);
  mouse.Move(290, 190);
  mouse.Move(20, 15);
  EXPECT_TRUE(view->CopyButton()->IsVisible()) << "re-entering shows the button again";
  EXPECT_FALSE(view->CopiedLabel()->IsVisible()) << "and hides the label";
  view->CopyAll();
  // 1500 + 500 = 2000 ms after the first copy but just 500 ms after the second: a restarted timer
  // would still show the highlight here.
  Tick(500);
  EXPECT_FALSE(view->HasSelection()) << "the first click's timer ends the highlight";
  EXPECT_FALSE(view->CopiedLabel()->IsVisible());
}

TEST_F(MultilineTextViewTest, TheCopyButtonMovesLeftOfAShownScrollBar) {
  TPtr<TMultilineTextView> view = new TMultilineTextView({}, 27);
  view->SetCopyButtonEnabled(true);
  TString text;
  // Each line ends in LF, so the 40 lines give a 41st, empty paragraph and far more rows than 100
  // px can show.
  for (int line = 0; line < 40; ++line) {
    text += TString(u"line of a long listing\n");
  }
  view->SetText(text, -1);
  // The size must be set after the text, because SetText without a limit grows the view to hold
  // its rows and would leave nothing to scroll.
  view->SetSize(200, 100);
  // The view is in no frame here, so the test refreshes it by hand before it reads the scroll bar
  // and the positions.
  view->RefreshLinkedValues();
  ASSERT_TRUE(view->TextField()->ScrollBar()->IsVisible());
  ASSERT_FALSE(view->TextField()->ScrollBar()->IsCollapsed());
  // The bar takes 18 px: the button's x is 200 - 22 - 18 - 4 = 156 and the label's 200 - 64 - 18 -
  // 4 = 114.
  EXPECT_EQ(view->CopyButton()->Position(), TPointT<int>(200 - 22 - 18 - 4, 4));
  EXPECT_EQ(view->CopiedLabel()->Position(), TPointT<int>(200 - 64 - 18 - 4, 4));
  view->SetText(TString(u"short"), -1);
  // The short text has shrunk the view, so the width of 200 is set again to make the positions
  // comparable.
  view->SetSize(200, 100);
  view->RefreshLinkedValues();
  EXPECT_EQ(view->CopyButton()->Position(), TPointT<int>(200 - 22 - 4, 4)) << "no bar, no offset";
}

}  // namespace
