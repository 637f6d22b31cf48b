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
// As a view the field is a focus root over a background child and a vertical scroll bar (and
// the find panel while it is shown). Visual row r of the view lies at y = top + r × (L + 2) + 2,
// L being the font's line height; the text starts G + 2 right of the left edge (G: the gutter
// of subclasses) and wraps at the width less G + 4, less another 18 while the bar takes room.
// The top line names the first visible visual line. While it holds the keyboard focus the
// field consumes every key it gets (so the window's key bindings stay silent), blinks its
// caret (400 ms a phase) and scrolls while a drag leaves it; each key press opens one undo
// step on the list's document (unless that is the application's own, whose steps the
// application opens) and its release closes it.
//
// A field of the plug-in's main editor window, whose keys a host may keep, edits through an
// edit copy in a window of its own: the opener installed with SetEditWindowOpener makes that
// window; the copy shows its cursor, anchor and top line in the field (its linked field), and
// the field takes them over when the window closes.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"
#include "base/system/Clock.h"
#include "base/values/Color.h"
#include "document/Observable.h"
#include "gui/core/FocusRootView.h"
#include "gui/widgets/multiline/TextPosition.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class TBackgroundView;
class TDocumentRoot;
class TFindAndReplacePanel;
class TFont;
class TKeyboardKey;
class TMenuEntry;
class TScrollBar;
class TWindow;

class TMultilineTextField : public TFocusRootView {
public:
  using TTextList = TObservableList<TObservableBaseType<TString>>;
  // Asked first about every key while the field is edited (kind 0 press, 1 release); true:
  // handled.
  using TKeyCallback = bool (*)(void* userData, const TKeyboardKey& key, int kind, bool repeat);
  // Opens the window an edit copy of the field is edited in; null when it could not.
  using TEditWindowOpener = std::function<TWindow*(TMultilineTextField& field)>;
  using TMenuEntries = std::vector<TPtr<TMenuEntry>>;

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
  // Sets the text and sizes the view to it: as wide as its widest line but at most maxWidth
  // (-1: no limit), wrapping longer lines, and as high as all its rows.
  void SetTextAndFitSize(const TString& text, int maxWidth);
  TString ParagraphText(int index) const;
  // False only for exactly one empty paragraph.
  bool HasText() const;

  // ---- wrapping (the layout sets it from the view's width)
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
  virtual bool IsBeingEdited() const { return IsEditing(); }
  // A change the field did not make itself: the cursor goes where the text changed.
  virtual void OnTextChangedAt(TTextPosition position);

  // ---- layout
  void SetFontRole(int role);
  // An explicit font; the role becomes -1 and stays when the fonts change.
  void SetFont(TFont* font);
  TFont* Font() const { return mFont.Get(); }
  int FontRole() const { return mFontRole; }
  void SetPlaceholderText(const TString& text);
  const TString& PlaceholderText() const { return mPlaceholder; }
  // Replaces the background view's text colour.
  void SetTextColor(const TColor& colour);
  void ClearTextColor();
  bool HasCustomTextColor() const { return mHasCustomTextColour; }
  TColor TextColor() const;
  TBackgroundView* Background() const { return mBackground.Get(); }
  TScrollBar* ScrollBar() const { return mScrollBar.Get(); }
  // The row height: the font's line height + 2 (2 without a font).
  int RowHeight() const;

  // ---- geometry
  int VisibleLineCount() const { return mVisibleLineCount; }
  int TopVisualLine() const;
  TTextPosition TopLine() const { return mTopLine; }
  // Clamped to [0, max(VisualLineCount − visible, 0)]; the linked field follows.
  void SetTopVisualLine(int line);
  int CursorVisualLine() const { return VisualLineOfPosition(mCursor); }
  // Scrolls the least that shows the cursor's line; with quarterFromTop a scroll leaves the
  // line a quarter page below the top.
  void ScrollToCursor(bool quarterFromTop);
  // Text-area coordinates (window point minus the text origin); past the end of the text the
  // end with clampPastEnd, else (-1, -1).
  TTextPosition PositionFromPoint(int x, int y, bool clampPastEnd) const;
  // A window point; (-1, -1) outside the view, on the scroll bar or on the find panel.
  TTextPosition PositionAtPoint(int x, int y) const;
  // The largest n whose first n characters are at most x wide; -1 past the text's width
  // unless clampPastEnd.
  int CharIndexAtX(int x, const TString& line, bool clampPastEnd) const;
  // One visual line down or up at the same pixel column, measured afresh each time.
  TTextPosition MoveUp(TTextPosition position) const;
  TTextPosition MoveDown(TTextPosition position) const;
  TTextPosition StartOfParagraph(int paragraph) const;
  TTextPosition EndOfParagraph(int paragraph) const;
  // (paragraph, first character) of a visual line; the end of the text past the last.
  TTextPosition VisualLineStart(int line) const;
  // The caret's top left relative to the view; (0, 0) when the cursor is not on a visible row.
  TPointT<int> CursorPixelPosition() const;
  // The window point where the text area starts.
  TPointT<int> TextOrigin() const;

  // ---- caret
  bool IsCaretShown() const { return mCaretShown; }
  void ResetCaretBlink();

  // ---- focus
  // The field has the keyboard focus, or its edit window is open.
  bool IsEditing() const;
  void ReleaseFocus();
  // Takes the focus back (or reopens the edit window) when editable and not editing.
  void ReturnFocus();
  // Whether the field sits in the plug-in's main window, whose keys the host may keep.
  bool EditsInSeparateWindow() const;
  // Notified with code 3 whenever the field gains or loses the focus.
  TObservableBang& FocusObservable() { return mFocusObservable; }
  // Installed by the edit window's code; without one every field edits in place.
  static void SetEditWindowOpener(TEditWindowOpener opener);
  TWindow* EditWindow() const { return mEditWindow.Get(); }
  TMultilineTextField* LinkedField() const { return mLinkedField.Get(); }
  // The edit window closed: the field takes over the copy's cursor, anchor and top line.
  void TakeOverFromEditCopy(const TMultilineTextField& copy);

  // ---- find panel
  void ShowFindPanel();
  void HideFindPanel();
  bool IsFindPanelFocused() const;
  TFindAndReplacePanel* FindPanel() const { return mFindPanel.Get(); }

  // ---- context menu
  // The entries ShowContextMenu opens, with their enabled states.
  TMenuEntries ContextMenuEntries();
  const TString& ContextMenuName() const { return mContextMenuName; }

  // ---- overrides of the view
  bool HandleMouseEvent(int x, int y, int code, int modifiers) override;
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnTimerTick() override;
  void Draw(TSurface& port) override;
  void OnRemovedFromParent() override;
  void OnResized() override;
  void OnVisibilityChanged() override;
  void OnFontsChanged() override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  bool SwallowsFocusClick() const override;

  // ---- slots of subclasses, in order
  virtual int GutterWidth() const { return 0; }
  virtual void BeforeDrawParagraphs(int firstParagraph) {}
  // Selection columns (-1, -1) for none, (-2, -2) for the mark of a selected empty paragraph;
  // cursor column -1 when the cursor is not on the row.
  virtual void DrawLine(TSurface& port, int row, int paragraph, const TString& text, int selectionStart,
                        int selectionEnd, int cursorColumn, bool caretShown);
  virtual void AddContextMenuEntries(TMenuEntries& entries) {}
  virtual void ShowContextMenu(int x, int y);
  virtual void OnTextMouseDown(int x, int y, int modifiers) {}
  virtual void OnWheelScrolled(int x, int y, int modifiers) {}
  virtual void OnKeyProcessed(const TKeyboardKey& key, bool repeat) {}
  virtual void OnFocusStateChanged() {}
  virtual bool HandleNavigationKeyFirst(const TKeyboardKey& key, bool repeat) { return false; }
  virtual bool HandleShortcutKeyFirst(const TKeyboardKey& key, bool repeat) { return false; }
  virtual bool HandleMetaKey(const TKeyboardKey& key, bool repeat) { return false; }
  // A new field on the same list (null when the list is gone).
  virtual TMultilineTextField* CreateEditCopy();
  // Links the copy to this field and gives it this field's direction, key callback, font and
  // placeholder; the copy is editable.
  virtual void InitEditCopy(TMultilineTextField& copy);

  void* mKeyCallbackUserData = nullptr;
  TKeyCallback mKeyCallback = nullptr;

protected:
  // Subclasses name their menus so that the application may add entries.
  void SetContextMenuName(const TString& name) { mContextMenuName = name; }
  // The row's text area: right of the gutter, as high as a row.
  TRectT<int> LineRect(int row) const;
  // The row's text in the colour, its selection in the skin's selection colours and the mark of
  // a selected line end ((-2, -2)); no caret.
  void DrawLineText(TSurface& port, int row, const TString& text, int selectionStart, int selectionEnd,
                    const TColor& textColour);

private:
  // ---- input (MultilineTextFieldInput.cpp)
  bool HandleShortcutKey(const TKeyboardKey& key, bool repeat);
  bool HandleNavigationKey(const TKeyboardKey& key, bool repeat);
  bool HandleTypingKey(const TKeyboardKey& key);
  bool HandleEditingKey(const TKeyboardKey& key);
  void OpenKeyStep();
  void CloseKeyStep();
  // Whether the window point lies on the scroll bar or the find panel.
  bool IsOnChildControl(int x, int y) const;
  TTextPosition ClampedPositionAt(int x, int y) const;
  TTextPosition NextWordPosition(TTextPosition position) const;
  TTextPosition PreviousWordPosition(TTextPosition position) const;
  // ---- view (MultilineTextFieldView.cpp)
  void BuildChildren();
  void OnFocusGained(TFocusRootView* previous);
  void OnFocusLost();
  void Layout();
  void FetchFont();
  void CopyTopLineToLinkedField();
  // Resizes with the layout guard set while the bar hides itself, so that the bar's column is
  // not taken from the width just measured.
  void ResizeToFit(int width, int height);
  // The pixel column of a position within its visual line.
  int ColumnX(TTextPosition position) const;
  TTextPosition MoveLine(TTextPosition position, bool down) const;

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
  TTextPosition mTopLine;
  TString mRememberedParagraph;
  TString mContextMenuName;
  // While set, the layout takes the scroll bar as taking no room.
  bool mLayoutGuard = false;
  int mVisibleLineCount = 1;
  TObservableBang mFocusObservable;
  TString mPlaceholder;
  TColor mCustomTextColour{0, 0, 0};
  bool mHasCustomTextColour = false;
  TStopwatch mCaretStopwatch;
  bool mCaretShown = false;
  int mFontRole = 0;
  TPtr<TFont> mFont;
  TWeakPtr<TMultilineTextField> mLinkedField;
  TWeakPtr<TWindow> mEditWindow;
  TPtr<TBackgroundView> mBackground;
  TPtr<TScrollBar> mScrollBar;
  TPtr<TFindAndReplacePanel> mFindPanel;
  // The document step a key press opened, closed by its release.
  TWeakPtr<TDocumentRoot> mKeyStepRoot;
  // The last press point, for the focus-click rule.
  TPointT<int> mPressPoint{-1, -1};
};
