#pragma once

// TMultilineTextView: the read-only display of a block of text over several lines, with
// wrapping, that messages, descriptions, tooltips and code samples are shown in. It keeps the
// text as paragraphs (one per line of the given text, no line breaks), wraps them at the view's
// width and paints them over one background style of the skin (BackgroundStyles.h).
//
//   TPtr<TMultilineTextView> text = new TMultilineTextView({}, kBackgroundStyleBodyText);
//   text->SetText(message, 400);           // wraps at 400 and takes the size of the text
//   parent->InsertChild(text.Get(), parent->ChildCount());
//
// Geometry: rows are the font's line height + 2 high, from 2 below the top; the text starts 2
// right of the left edge; the view is the widest row + 4 wide and rows × row height + 4 high
// after SetText. Text colour: the custom colour when one is set, else the caption colour of the
// background style.
//
// The selection is the whole text or nothing: SelectAll, ClearSelection and CopySelection (to
// the text clipboard) act on all of it. The view takes no mouse input and no keys; its owner
// (a dialog) calls the operations. The copy button flag is kept for the owners that ask for
// one; the view shows no button of its own.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/core/View.h"

#include <vector>

class TBackgroundView;
class TFont;

class TMultilineTextView : public TView {
public:
  // One paragraph per given line (a line holding line breaks gives several), over a background
  // of the style (a TBackgroundView::TStyle); size 120 × 108 until sized.
  explicit TMultilineTextView(const TStringDeque& lines = {}, int backgroundStyle = 27);
  ~TMultilineTextView() override;

  // ---- overrides of the view
  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void Draw(TSurface& port) override;
  // Wraps the text at the new width − 4.
  void OnResized() override;
  void OnFontsChanged() override;

  // ---- text
  // Replaces the text (split at CR, LF and CR LF; tabs become two spaces), clears the
  // selection and sizes the view to the text: as wide as the widest line but at most
  // maxWidth (-1: no limit) + 4, wrapping longer lines, and as high as all its rows.
  void SetText(const TString& text, int maxWidth);
  // Replaces the paragraphs without resizing the view; each line may hold line breaks.
  void SetLines(const TStringDeque& lines);
  // The paragraphs joined with LF; empty without paragraphs.
  TString Text() const;
  const TStringDeque& Lines() const { return mLines; }
  // The rows the text is shown in at the current width (one per paragraph while unwrapped).
  int VisualLineCount() const { return static_cast<int>(mRows.size()); }
  TString VisualLineText(int row) const;
  // The font's line height + 2; 0 without font.
  int RowHeight() const;

  // ---- look
  int BackgroundStyle() const;
  // Invalidates on change.
  void SetBackgroundStyle(int style);
  int FontRole() const { return mFontRole; }
  // The graph port's font of the role; wraps again.
  void SetFontRole(int role);
  // A font of the caller's; the role becomes -1 (kept when fonts change); wraps again.
  void SetFont(TFont* font);
  TFont* Font() const { return mFont.Get(); }
  // The custom text colour, used instead of the background style's caption colour.
  void SetTextColor(const TColor& colour);
  void ClearTextColor();
  bool HasCustomTextColor() const { return mHasCustomColour; }
  TColor TextColor() const;
  bool IsReadOnly() const { return true; }
  bool CopyButtonEnabled() const { return mCopyButtonEnabled; }
  void SetCopyButtonEnabled(bool enabled) { mCopyButtonEnabled = enabled; }

  // ---- selection
  // False for an empty text even after SelectAll.
  bool HasSelection() const;
  // Nothing without paragraphs.
  void SelectAll();
  void ClearSelection();
  // The whole text while selected, else empty.
  TString SelectedText() const;
  // Puts the selected text on the text clipboard; nothing without a selection.
  void CopySelection() const;

private:
  struct TRow {
    int mParagraph = 0;
    int mStart = 0;
    int mEnd = 0;
  };

  void AssignParagraphs(const TStringDeque& lines);
  void FetchFont();
  // Wraps every paragraph at the width (-1: no wrapping) into the rows.
  void Rewrap(int wrapWidth);
  void RewrapAtViewWidth();
  int WidestParagraphWidth() const;
  int WidestRowWidth() const;

  TStringDeque mLines;
  std::vector<TRow> mRows;
  int mWrapWidth = -1;
  TPtr<TBackgroundView> mBackground;
  int mFontRole = 0;
  TPtr<TFont> mFont;
  TColor mCustomColour{0, 0, 0};
  bool mHasCustomColour = false;
  bool mSelected = false;
  bool mCopyButtonEnabled = false;
};
