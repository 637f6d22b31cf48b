#pragma once

// TMultilineTextField: the toolkit's multi-line text editor. It never owns its text: it edits
// a list of observable strings that its owner keeps, one per paragraph, usually a member of a
// document node, so that every change goes through that document's values and undo chain.
//
//   TObservableList<TObservableBaseType<TString>> lines;   // the owner's
//   TPtr<TMultilineTextField> field = new TMultilineTextField(lines);
//   field->SetWrapWidthAndFont(300, font);
//   field->SetText(TString(u"one\ntwo"));
//
// The field mirrors the list in a TParagraphList: one TParagraph per element, in the same
// order, each caching where its paragraph wraps into visual lines at the field's wrap width
// (-1: no wrapping). The mirror follows insertions, removals, swaps and value changes made by
// anyone (undo, redo, another field on the same list) and reports them to the field through
// OnTextChangedAt; the field's own edits report nothing.
//
// Positions (TTextPosition) count UTF-16 code units; paragraphs never hold line breaks.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"
#include "gui/core/View.h"
#include "gui/widgets/text/TextPosition.h"

#include <algorithm>
#include <deque>
#include <utility>

class TFont;

class TMultilineTextField : public TView {
public:
  using TTextList = TObservableList<TObservableBaseType<TString>>;

  // One paragraph string of the list and where it wraps.
  class TParagraph : public TObserver {
  public:
    TParagraph(TMultilineTextField* field, int index, TObservableBaseType<TString>* string);
    ~TParagraph() override;

    int Length() const;
    const TString& Text() const;
    // Before the first layout the cache is empty: such a paragraph counts as one line at 0.
    int LineCount() const;
    int LineStart(int line) const;
    TString LineText(int line) const;

    // Writes the string as the paragraph's own change (reported to nobody).
    void SetText(const TString& text);
    void Insert(int at, const TString& text);
    void RemoveCharAt(int at);
    void RemoveRange(int from, int to);

    int Index() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    int WrapWidth() const { return mWrapWidth; }
    TFont* Font() const { return mFont.Get(); }
    // Stores both and wraps again.
    void SetWrapWidthAndFont(int width, TFont* font);
    void Rewrap();
    // Where the text wraps at the width (-1: nowhere): the first unit of every visual line. A
    // line ends after the separators behind a word, so trailing white space stays on it; a
    // word wider than the line is broken inside; every line holds at least one unit.
    static void WrapLineStarts(const TString& text, int width, TFont& font, std::deque<int>& starts);

  private:
    void OnStringChanged(TObservable* sender, int code);

    TWeakPtr<TMultilineTextField> mField;
    int mSelfChange = 0;
    TWeakPtr<TObservableBaseType<TString>> mString;
    std::deque<int> mLineStarts;
    int mIndex = 0;
    TString mPreviousText;
    int mWrapWidth = -1;
    TPtr<TFont> mFont;
  };

  // The mirror of the whole list, and the field's structural edits of it.
  class TParagraphList : public TObserver {
  public:
    TParagraphList(TMultilineTextField* field, TTextList& list);
    ~TParagraphList() override;

    int Count() const { return static_cast<int>(mParagraphs.size()); }
    TParagraph& operator[](int index) const { return *mParagraphs[static_cast<size_t>(index)]; }
    TTextList* List() const { return mList.Get(); }

    void InsertParagraph(const TString& text, int index);
    void RemoveParagraph(int index);
    void SwapParagraphs(int a, int b);
    // Swaps with the neighbour step by step, so that every step is one undoable swap.
    void MoveParagraph(int from, int to);
    // Empties the mirror and the list as the field's own change.
    void Clear();
    void SetWrapWidthAndFont(int width, TFont* font);
    int WrapWidth() const { return mWrapWidth; }

  private:
    TPtr<TParagraph> NewParagraph(int index, TObservableBaseType<TString>* string);
    void Renumber(int from);
    void SwapEntries(int a, int b);
    void OnAdded(TObservable* sender, int code);
    void OnRemoved(TObservable* sender, int code);
    void OnSwapped(TObservable* sender, int code);

    TWeakPtr<TMultilineTextField> mField;
    int mSelfChange = 0;
    std::deque<TPtr<TParagraph>> mParagraphs;
    TWeakPtr<TTextList> mList;
    int mWrapWidth = -1;
    TPtr<TFont> mFont;
  };

  explicit TMultilineTextField(TTextList& text);
  ~TMultilineTextField() override;

  // ---- text
  TParagraphList& Paragraphs() const { return *mParagraphs; }
  int ParagraphCount() const { return mParagraphs->Count(); }
  // All paragraphs joined with LF; empty for an empty list.
  TString Text() const;
  // Split at CR, LF and CR LF (at least one line).
  void SetText(const TString& text);
  // Replaces the whole text: every line may hold line breaks; tabs become two spaces.
  void SetLines(const TStringDeque& lines);
  TString ParagraphText(int index) const;
  // False only for exactly one empty paragraph.
  bool HasText() const;

  // ---- layout the view side normally gives
  void SetWrapWidthAndFont(int width, TFont* font) { mParagraphs->SetWrapWidthAndFont(width, font); }

  // ---- cursor and selection
  TTextPosition CursorPosition() const { return mCursor; }
  TTextPosition AnchorPosition() const { return mAnchor; }
  // Clamps; the anchor follows.
  void SetCursorPosition(TTextPosition position);
  void SetSelection(TTextPosition cursor, TTextPosition anchor);
  bool HasSelection() const { return mCursor != mAnchor; }
  bool IsValidPosition(TTextPosition position) const;
  // Clamps in place and answers the paragraph's length (0 for an empty list).
  int ClampPosition(TTextPosition& position) const;

  TTextPosition SelectionStart() const { return std::min(mCursor, mAnchor); }
  TTextPosition SelectionEnd() const { return std::max(mCursor, mAnchor); }
  // Anchor := cursor.
  void ClearSelection();
  // Cursor at the end and anchor at the start, the other way round right to left.
  void SelectAll();
  // Paragraphs joined with LF.
  TString TextInRange(TTextPosition from, TTextPosition to) const;
  TString SelectedText() const;
  // Right to left when the direction is 1, or -1 under a right-to-left keyboard layout.
  bool IsRightToLeft() const;

  // ---- edits, each one undo step of the list's document, named as given beside it
  void InsertText(const TString& text);                      // "Insert Text"
  void ReplaceSelection(const TString& text, bool keepSelected);  // "Replace Selection"
  void CutSelection();                                       // "Cut Selection"
  void DeleteSelection();                                    // "Delete Selection"
  // The last paragraph is emptied, not removed.
  void DeleteCurrentParagraph();                             // "Delete Current Paragraph"
  void ToggleComment();                                      // "Comment Selection"
  void Paste();                                              // "Paste Text"
  // Stops at the first and the last paragraph.
  void MoveSelectedParagraphs(int delta);                    // "Move Selection"
  // Two spaces in (whatever the amount), or up to -amount leading spaces out.
  void IndentSelection(int amount);                          // "Indent Selection"
  void ClearText();                                          // "Clear Text"
  // ---- parts of edits, joining the step that is open
  void RemoveRange(TTextPosition from, TTextPosition to);
  void JoinParagraphs(int a, int b);
  // To the text clipboard. A copied paragraph (with its LF) is remembered, so that pasting it
  // with no selection inserts it above the cursor's paragraph.
  void CopySelection();
  void CopyParagraph();
  // ---- words
  // The word, number, punctuation or white-space run around the position; at a paragraph's
  // start the line break before it, at its end nothing.
  std::pair<TTextPosition, TTextPosition> WordRangeAt(TTextPosition position) const;
  // Trimmed; empty at or past the paragraph's end.
  TString WordAtPosition(TTextPosition position) const;
  // The cursor paragraph's characters before and after the cursor up to the nearest separator
  // or punctuation other than "_".
  std::pair<TString, TString> WordPartsAtCursor() const;

  // ---- find and replace, with the toolkit's case and whole-word preferences
  bool FindNext();
  bool FindPrevious();
  void SetFindTextFromSelection();
  bool FindNextFromSelection();
  bool FindPreviousFromSelection();
  // Replaces a selected match ("Replace Text") and finds the next.
  bool ReplaceFound();
  void ReplaceAll();                                         // "Replace All"
  // Whether the match of `what` at `at` is a whole word of the text.
  static bool IsWholeWordAt(const TString& text, const TString& what, int at);

  TObservableBaseType<TString> FindWhat;
  TObservableBaseType<TString> ReplaceWith;
  bool FindAndReplaceEnabled = false;

  // The prefix ToggleComment inserts; empty: no comments.
  virtual TString CommentPrefix() const { return TString(u"//"); }

  // -1 follow the keyboard layout, 0 left to right, 1 right to left.
  int mTextDirection = -1;
  bool mReadOnly = true;

  // ---- visual lines over the wrap caches
  int WrapLineOfPosition(TTextPosition position) const;
  int VisualLineCount() const;
  int VisualLineOfPosition(TTextPosition position) const;

  // ---- while the field or its edit copy has the focus
  virtual bool IsBeingEdited() const { return IsInFocusChain(); }
  // A change the field did not make itself: the cursor goes where the text changed.
  virtual void OnTextChangedAt(TTextPosition position);

private:
  void OnListChanged(TObservable* sender, int code);
  void ClampSelection();
  // One empty paragraph into an empty list, so that an edit has a paragraph to work on.
  void EnsureParagraph();
  // The range DeleteCurrentParagraph and CopyParagraph act on.
  void CurrentParagraphRange(TTextPosition& from, TTextPosition& to) const;
  // Splits the text into lines and inserts them at the cursor; the cursor ends after them
  // (before them right to left) and the anchor at the other end.
  void InsertLines(const TString& text, bool rightToLeft);
  TTextList* List() const { return mText.Get(); }
  // The next acceptable match of FindWhat in the paragraph, from `from` on (backwards: from
  // `from` down); -1 when none.
  int FindInParagraph(int paragraph, int from, bool backward) const;
  bool FindFromSelection(bool backward);
  void NotFound();

  TWeakPtr<TTextList> mText;
  TPtr<TParagraphList> mParagraphs;
  TTextPosition mCursor;
  TTextPosition mAnchor;
  TString mRememberedParagraph;
};
