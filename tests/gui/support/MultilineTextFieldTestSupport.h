#pragma once

// What the multi-line text field's tests share: a font whose glyphs are all one width (so that
// wrapping and hit tests come out in round numbers), a document with an undoable text list,
// and the paragraphs of a field as a list.

#include "app/graphics/fonts/Font.h"
#include "document/DocumentRoot.h"
#include "gui/widgets/multiline/MultilineTextField.h"

#include <vector>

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

// A document whose text list is undoable, as a song comment is.
class TTextDocument : public TDocumentRoot {
public:
  TTextDocument() {
    AddObservableListMember(mLines, TString(u"Lines"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TMultilineTextField::TTextList mLines;
};

inline std::vector<TString> Paragraphs(const TMultilineTextField& field) {
  std::vector<TString> paragraphs;
  for (int index = 0; index < field.ParagraphCount(); ++index) {
    paragraphs.push_back(field.ParagraphText(index));
  }
  return paragraphs;
}

