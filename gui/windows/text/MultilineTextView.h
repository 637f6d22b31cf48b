#pragma once

// TMultilineTextView: the read-only display of a block of text over several lines, with
// wrapping and selection, that messages, descriptions, tooltips and code samples are shown in.
// It owns the text (one observable string per paragraph) and a read-only TMultilineTextField
// on it that shows it, and adds a copy button in the top-right corner while the mouse is over
// the view (when enabled): a click copies the whole text to the text clipboard and says
// "Copied..." for 2 seconds, with the text highlighted.
//
//   TPtr<TMultilineTextView> text = new TMultilineTextView({}, kBackgroundStyleBodyText);
//   text->SetText(message, 400);           // wraps at 400 and takes the size of the text
//   text->SetCopyButtonEnabled(true);
//   parent->InsertChild(text.Get(), parent->ChildCount());
//
// Geometry (the field's): rows are the font's line height + 2 high, from 2 below the top; the
// text starts 2 right of the left edge; after SetText the view is the widest row + 4 wide and
// rows × row height + 4 high. The copy button (22 × 22) and the label (64 × 22) sit 4 from the
// top and the right edge, 18 further left while the field's scroll bar shows.
//
// The text is nobody's document: its changes are not undoable. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <functional>

class TBackgroundView;
class TButton;
class TFont;
class TMultilineTextField;

class TMultilineTextView : public TView {
public:
  static constexpr int kCopiedMilliseconds = 2000;

  // One paragraph per given line (a line holding line breaks gives several; tabs become two
  // spaces), the field's background of the style (a TBackgroundView::TStyle); 120 × 108 until
  // sized.
  explicit TMultilineTextView(const TStringDeque& lines = {}, int backgroundStyle = 27);
  ~TMultilineTextView() override;

  // Makes the field the view shows its text in (a read-only field of the view's own kind).
  using TFieldFactory = std::function<TPtr<TMultilineTextField>(TObservableList<TObservableBaseType<TString>>& text)>;

  // ---- overrides of the view
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  // The end of the "Copied..." confirmation.
  void OnTimerTick() override;
  void OnResized() override;
  void OnClipRectChanged() override;

  // ---- text
  // Replaces the text (split at CR, LF and CR LF), clears the selection and sizes the view to
  // the text: as wide as the widest line but at most maxWidth (-1: no limit) + 4, wrapping
  // longer lines, and as high as all its rows.
  void SetText(const TString& text, int maxWidth);
  // Replaces the paragraphs without resizing the view; each line may hold line breaks.
  void SetLines(const TStringDeque& lines);
  // The paragraphs joined with LF; empty without paragraphs.
  TString Text() const;
  TStringDeque Lines() const;
  // The rows the text is shown in at the current width.
  int VisualLineCount() const;
  TString VisualLineText(int row) const;
  // The font's line height + 2.
  int RowHeight() const;

  // ---- look
  int BackgroundStyle() const;
  // Invalidates on change.
  void SetBackgroundStyle(int style);
  int FontRole() const;
  void SetFontRole(int role);
  // A font of the caller's; the role becomes -1.
  void SetFont(TFont* font);
  TFont* Font() const;
  // The custom text colour, used instead of the background style's caption colour.
  void SetTextColor(const TColor& colour);
  void ClearTextColor();
  bool HasCustomTextColor() const;
  TColor TextColor() const;
  bool IsReadOnly() const;
  // Off by default: the button never shows.
  bool CopyButtonEnabled() const { return mCopyButtonEnabled; }
  void SetCopyButtonEnabled(bool enabled) { mCopyButtonEnabled = enabled; }

  // ---- selection (the field's)
  bool HasSelection() const;
  void SelectAll();
  void ClearSelection();
  TString SelectedText() const;
  // Puts the selected text on the text clipboard; nothing without a selection.
  void CopySelection() const;

  // ---- parts, for owners and tests
  TMultilineTextField* TextField() const { return mTextField.Get(); }
  TButton* CopyButton() const { return mCopyButton.Get(); }
  TBackgroundView* CopiedLabel() const { return mCopiedLabel.Get(); }
  // What a click on the copy button does.
  void CopyAll();

protected:
  // The same view with the factory's field in place of the plain one.
  TMultilineTextView(const TStringDeque& lines, int backgroundStyle, const TFieldFactory& makeField);

private:
  // Top right, left of the field's scroll bar while it shows.
  void PlaceCornerControls();
  void FollowTextWithScrollBar();

  TObservableList<TObservableBaseType<TString>> mText;
  TPtr<TMultilineTextField> mTextField;
  bool mCopyButtonEnabled = false;
  TPtr<TButton> mCopyButton;
  TPtr<TBackgroundView> mCopiedLabel;
};
