#include "gui/windows/text/MultilineTextView.h"

#include "app/clipboard/Clipboards.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

namespace {

class MultilineTextViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TSkin::CreateInstance();
  }

  static TFont& StandardFont() { return *TGraphPort::Instance()->Font(0); }
  static int Width(const TString& text) { return StandardFont().TextWidth(text); }
  static int RowHeight() { return StandardFont().LineHeight() + 2; }
  static TClipboard& Clipboard() { return *TClipboardGlobals::Instance()->TextClipboard(); }
  static std::vector<TString> Rows(const TMultilineTextView& view) {
    std::vector<TString> rows;
    for (int row = 0; row < view.VisualLineCount(); ++row) {
      rows.push_back(view.VisualLineText(row));
    }
    return rows;
  }
};

TEST_F(MultilineTextViewTest, BuildsParagraphsFromItsLinesAndStartsAtTheDefaultSize) {
  TPtr<TMultilineTextView> view =
      new TMultilineTextView({TString(u"first"), TString(u"two\r\nparts"), TString(), TString(u"a\tb")}, 28);
  EXPECT_EQ(view->Size(), TPointT<int>(120, 108));
  ASSERT_EQ(view->Lines().size(), 5u) << "a line holding a break gives two paragraphs";
  EXPECT_EQ(view->Lines()[1], TString(u"two"));
  EXPECT_EQ(view->Lines()[2], TString(u"parts"));
  EXPECT_EQ(view->Lines()[3], TString());
  EXPECT_EQ(view->Lines()[4], TString(u"a  b")) << "tabs become two spaces";
  EXPECT_EQ(view->Text(), TString(u"first\ntwo\nparts\n\na  b"));
  EXPECT_EQ(view->BackgroundStyle(), 28);
  EXPECT_TRUE(view->IsReadOnly());

  TPtr<TMultilineTextView> empty = new TMultilineTextView();
  EXPECT_TRUE(empty->Lines().empty());
  EXPECT_EQ(empty->Text(), TString());
  EXPECT_EQ(empty->BackgroundStyle(), 27);
}

TEST_F(MultilineTextViewTest, SetTextWithoutLimitTakesTheWidestLineAndAllRows) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"short\r\na considerably longer line\rend"), -1);
  ASSERT_EQ(view->Lines().size(), 3u) << "CR LF, CR and LF break lines";
  EXPECT_EQ(view->Size(),
            TPointT<int>(Width(TString(u"a considerably longer line")) + 4, 3 * RowHeight() + 4));
  EXPECT_EQ(view->VisualLineCount(), 3) << "every line fits: one row each";

  view->SetText(TString(), 400);
  ASSERT_EQ(view->Lines().size(), 1u) << "an empty text is one empty paragraph";
  EXPECT_EQ(view->Size(), TPointT<int>(4, RowHeight() + 4));
}

TEST_F(MultilineTextViewTest, SetTextWrapsAtTheMaximumWidthAndTakesTheWidestRow) {
  const TString text(u"The sample could not be loaded because its file is damaged or of an unknown kind.");
  const int maxWidth = Width(TString(u"The sample could not be loaded"));
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(text, maxWidth);
  const std::vector<TString> rows = Rows(*view);
  ASSERT_GT(rows.size(), 2u);
  TString joined;
  int widest = 0;
  for (const TString& row : rows) {
    joined += row;
    widest = std::max(widest, Width(row));
    EXPECT_LE(Width(row), maxWidth) << Utf8(row);
  }
  EXPECT_EQ(joined, text) << "rows hold the paragraph without loss";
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
    EXPECT_LT(Width(row), Width(TString(u"Supercali")));
    pieces += row;
  }
  EXPECT_EQ(pieces, word);
}

TEST_F(MultilineTextViewTest, ResizingWrapsAgainAtTheNewWidth) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"one two three four"), -1);
  EXPECT_EQ(view->VisualLineCount(), 1);
  view->SetSize(Width(TString(u"three four")) + 4, 100);
  EXPECT_EQ(Rows(*view), (std::vector<TString>{TString(u"one two "), TString(u"three four")}));
  view->SetFontRole(1);
  EXPECT_EQ(view->Font(), TGraphPort::Instance()->Font(1).Get());
  EXPECT_EQ(view->RowHeight(), TGraphPort::Instance()->Font(1)->LineHeight() + 2);
  EXPECT_GT(view->VisualLineCount(), 2) << "the bigger font wraps the same width into more rows";
  EXPECT_EQ(view->Size(), TPointT<int>(Width(TString(u"three four")) + 4, 100))
      << "a new font keeps the size";
  view->SetFont(TGraphPort::Instance()->Font(0).Get());
  EXPECT_EQ(view->FontRole(), -1);
  EXPECT_EQ(view->VisualLineCount(), 2);
}

TEST_F(MultilineTextViewTest, TheSelectionIsTheWholeTextAndCopiesToTheTextClipboard) {
  TPtr<TMultilineTextView> view = new TMultilineTextView();
  view->SetText(TString(u"line one\nline two"), 400);
  Clipboard().SetText(TString(u"before"));
  view->CopySelection();
  EXPECT_EQ(Clipboard().GetText(), TString(u"before")) << "nothing selected: nothing copied";
  EXPECT_FALSE(view->HasSelection());
  EXPECT_EQ(view->SelectedText(), TString());

  view->SelectAll();
  EXPECT_TRUE(view->HasSelection());
  EXPECT_EQ(view->SelectedText(), TString(u"line one\nline two"));
  view->CopySelection();
  EXPECT_EQ(Clipboard().GetText(), TString(u"line one\nline two"));
  view->ClearSelection();
  EXPECT_FALSE(view->HasSelection());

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
  view->SetBackgroundStyle(27);
  EXPECT_EQ(view->BackgroundStyle(), 27);
  EXPECT_EQ(view->TextColor(), mColours->mBody_Font.Value());
  view->SetTextColor(TColor(1, 2, 3));
  EXPECT_TRUE(view->HasCustomTextColor());
  EXPECT_EQ(view->TextColor(), TColor(1, 2, 3));
  view->ClearTextColor();
  EXPECT_EQ(view->TextColor(), mColours->mBody_Font.Value());
  EXPECT_FALSE(view->CopyButtonEnabled());
  view->SetCopyButtonEnabled(true);
  EXPECT_TRUE(view->CopyButtonEnabled());
}

TEST_F(MultilineTextViewTest, DrawsItsRowsAndTheWholeSelection) {
  TPtr<TMultilineTextView> view = new TMultilineTextView({}, 28);
  view->SetText(TString(u"Replace the sample with the file from disk?\nThe old one is lost."), 180);
  const TPtr<TSurface> surface = Canvas(view->Width(), view->Height());
  view->Draw(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "gui/MultilineTextViewWrapped", "DejaVu Sans, default theme");

  view->SelectAll();
  const TPtr<TSurface> selected = Canvas(view->Width(), view->Height());
  view->Draw(*selected);
  EXPECT_EQ(PixelAt(*selected, 3, 3), mColours->mSelection_Back.Value()) << "the first row is highlighted";
  const int lastRowY = 2 + (view->VisualLineCount() - 1) * RowHeight() + 1;
  EXPECT_EQ(PixelAt(*selected, 3, lastRowY), mColours->mSelection_Back.Value()) << "so is the last";
  EXPECT_EQ(PixelAt(*selected, view->Width() - 1, view->Height() - 1), TColor(200, 200, 200))
      << "style 28 leaves the ground outside the text";
}

}  // namespace
