#include "gui/widgets/text/MultilineTextField.h"

#include "app/graphics/fonts/Font.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every glyph the same width, "0" included; a width of 0 for "0" tests the break estimate.
class TMonospaceFont : public TFont {
public:
  TMonospaceFont(int glyphWidth, int zeroWidth) : mGlyph(glyphWidth), mZero(zeroWidth) {}

  TString FontFilePath() const override { return TString(); }
  bool ScalesWithUiScale() const override { return false; }
  float Height() const override { return 10.0f; }
  float Width() const override { return 0.0f; }
  bool IsBold() const override { return false; }
  bool IsItalic() const override { return false; }
  float UnderlinePosition() const override { return 1.0f; }
  float MaxAdvanceWidth() const override { return static_cast<float>(mGlyph); }
  float FaceLineHeight() const override { return 10.0f; }
  float ExtraHorizontalSpacing() const override { return 0.0f; }
  float ExtraVerticalSpacing() const override { return 0.0f; }
  int CharWidth(const TSurface&, char16_t character) override { return CharWidth(character); }
  int CharWidth(char16_t character) override { return character == u'0' ? mZero : mGlyph; }
  int TextWidth(const TSurface&, const TString& text) override { return TextWidth(text); }
  int TextWidth(const TString& text) override { return text.Length() * mGlyph; }
  int TextHeight(const TSurface&, const TString&) override { return 10; }
  int TextHeight(const TString&) override { return 10; }
  int LineHeight(const TSurface&) override { return 10; }
  int LineHeight() override { return 10; }
  int Descent(const TSurface&) override { return 2; }
  TPointT<int> DrawTextThresholded(TSurface&, const TPointT<int>&, const TString&, const TColor&, const TColor&,
                                   float, float, float) override {
    return {};
  }
  TPointT<int> DrawText(TSurface&, const TPointT<int>&, const TString&, const TColor&, float, int,
                        float) override {
    return {};
  }
  TPointT<int> DrawOutlinedText(TSurface&, const TPointT<int>&, const TString&, const TColor&, int, float, int,
                                float) override {
    return {};
  }
  TPointT<int> DrawOrientedText(TSurface&, const TPointT<int>&, const TString&, const TColor&, int, float, int,
                                float) override {
    return {};
  }
  TPointT<int> DrawOrientedOutlinedText(TSurface&, const TPointT<int>&, const TString&, const TColor&, int, int,
                                        float, int, float) override {
    return {};
  }

private:
  int mGlyph;
  int mZero;
};

// Records the outside changes the mirror reports, as an edited field would see them.
class TReportingField : public TMultilineTextField {
public:
  using TMultilineTextField::TMultilineTextField;
  bool IsBeingEdited() const override { return true; }
  void OnTextChangedAt(TTextPosition position) override {
    mReports.push_back(position);
    TMultilineTextField::OnTextChangedAt(position);
  }
  std::vector<TTextPosition> mReports;
};

class MultilineTextFieldTest : public SkinTest {
protected:
  TMultilineTextField::TTextList mList;
};

std::vector<int> LineStarts(const TMultilineTextField::TParagraph& paragraph) {
  std::vector<int> starts;
  for (int line = 0; line < paragraph.LineCount(); ++line) {
    starts.push_back(paragraph.LineStart(line));
  }
  return starts;
}

TEST_F(MultilineTextFieldTest, WrapsParagraphsAtTheWidth) {
  struct TCase {
    const char16_t* mText;
    int mWidth;
    int mZeroWidth;
    std::vector<int> mStarts;
    const char* mWhy;
  };
  // Glyphs 10 px wide.
  const TCase cases[] = {
      {u"", 50, 10, {0}, "an empty paragraph is one line"},
      {u"word word", -1, 10, {0}, "no wrapping without a width"},
      {u"word word", 50, 10, {0, 5}, "the space stays at the end of the first line"},
      {u"word word", 90, 10, {0}, "both words fit"},
      {u"abcdefghij", 45, 10, {0, 4, 8}, "an over-wide word breaks where the piece stays narrower"},
      {u"abcdefghij", 45, 0, {0, 4, 8}, "a zero-wide \"0\" does not divide by zero"},
      {u"ab abcdefghij", 45, 10, {0, 3, 7, 11}, "a long word after earlier text breaks by its own widths"},
      {u"abc", 5, 10, {0, 1, 2}, "a character wider than the line still advances"},
      {u"  ,,  ;;", 45, 10, {0, 4}, "separators only: a line after the run that exceeds the width"},
  };
  for (const TCase& c : cases) {
    TMultilineTextField::TTextList list;
    list.Append(TString(c.mText));
    TPtr<TMultilineTextField> field = new TMultilineTextField(list);
    EXPECT_EQ(LineStarts(field->Paragraphs()[0]), std::vector<int>{0}) << "one line before the first layout";
    field->SetWrapWidthAndFont(c.mWidth, new TMonospaceFont(10, c.mZeroWidth));
    EXPECT_EQ(LineStarts(field->Paragraphs()[0]), c.mStarts) << c.mWhy;
    int covered = 0;
    for (int line = 0; line < field->Paragraphs()[0].LineCount(); ++line) {
      covered += field->Paragraphs()[0].LineText(line).Length();
    }
    EXPECT_EQ(covered, TString(c.mText).Length()) << "every character lands on one line: " << c.mWhy;
  }
}

TEST_F(MultilineTextFieldTest, RewrapsChangedAndInsertedParagraphsAndCountsVisualLines) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  field->SetText(TString(u"word word\nx"));
  field->SetWrapWidthAndFont(50, new TMonospaceFont(10, 10));
  EXPECT_EQ(field->VisualLineCount(), 3);
  mList.At(1)->SetValue(TString(u"word word word"));
  EXPECT_EQ(LineStarts(field->Paragraphs()[1]), (std::vector<int>{0, 5, 10}));
  mList.Insert(TString(u"word word"), 0);
  EXPECT_EQ(LineStarts(field->Paragraphs()[0]), (std::vector<int>{0, 5})) << "inserted from outside";
  EXPECT_EQ(field->VisualLineCount(), 7);
  EXPECT_EQ(field->VisualLineOfPosition({2, 11}), 6);
  EXPECT_EQ(field->WrapLineOfPosition({2, 4}), 0);
  EXPECT_EQ(field->WrapLineOfPosition({2, 5}), 1);
}

TEST_F(MultilineTextFieldTest, ReportsOutsideChangesOnly) {
  TPtr<TReportingField> field = new TReportingField(mList);
  field->SetText(TString(u"p0\np1\np2\np3 text\np4\np5"));
  EXPECT_TRUE(field->mReports.empty()) << "the field's own edits report nothing";
  field->Paragraphs()[3].Insert(7, TString(u"X"));
  field->Paragraphs().InsertParagraph(TString(u"own"), 1);
  field->Paragraphs().RemoveParagraph(1);
  field->Paragraphs().SwapParagraphs(1, 2);
  field->Paragraphs().SwapParagraphs(1, 2);
  EXPECT_TRUE(field->mReports.empty());

  mList.At(3)->SetValue(TString(u"p3 text"));  // as undo of the typed character does
  mList.Insert(TString(u"new"), 4);
  mList.SwapElements(6, 2);
  ASSERT_EQ(field->mReports.size(), 3u);
  EXPECT_EQ(field->mReports[0], (TTextPosition{3, 7}));
  EXPECT_EQ(field->mReports[1], (TTextPosition{4, 0}));
  EXPECT_EQ(field->mReports[2], (TTextPosition{2, 0}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{2, 0})) << "the cursor goes where the text changed";
  EXPECT_EQ(field->ParagraphText(2), TString(u"p5"));
  EXPECT_EQ(field->Paragraphs()[6].Index(), 6);
  EXPECT_EQ(field->Paragraphs()[6].Text(), TString(u"p2"));

  field->SetCursorPosition({6, 2});
  mList.RemoveAt(6);
  EXPECT_EQ(field->mReports.back(), (TTextPosition{6, 0}));
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{5, 2})) << "clamped into the shorter text";
  EXPECT_EQ(field->ParagraphCount(), 6);
}

TEST_F(MultilineTextFieldTest, SplitsTextAndClampsPositions) {
  TPtr<TMultilineTextField> field = new TMultilineTextField(mList);
  EXPECT_TRUE(field->IsValidPosition({0, 0})) << "an empty list has only (0, 0)";
  EXPECT_FALSE(field->IsValidPosition({0, 1}));
  field->SetText(TString(u"a\tb\r\n\rlast\n"));
  ASSERT_EQ(mList.Count(), 4);
  EXPECT_EQ(field->Text(), TString(u"a  b\n\nlast\n"));
  EXPECT_TRUE(field->HasText());
  TTextPosition position{9, 9};
  EXPECT_EQ(field->ClampPosition(position), 0);
  EXPECT_EQ(position, (TTextPosition{3, 0}));
  field->SetSelection({0, 99}, {-3, 0});
  EXPECT_EQ(field->CursorPosition(), (TTextPosition{0, 4}));
  EXPECT_EQ(field->AnchorPosition(), (TTextPosition{0, 0}));
  EXPECT_TRUE(field->HasSelection());
  field->SetText(TString());
  EXPECT_FALSE(field->HasText());
}

}  // namespace
