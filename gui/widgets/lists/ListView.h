#pragma once

// TListView: the toolkit's one-column list of text rows. It scrolls by whole rows (or by
// pixels), selects one or several rows, navigates by keys and mouse, filters its rows through
// an optional search field, stripes rows, shows tooltips for rows whose text does not fit,
// and drags rows out and takes drops on rows through its subclasses' slots.
//
//   TPtr<TListView> list = new TListView({u"Kick", u"Snare", u"Hat"});
//   list->SetMultiSelect(true);
//   list->ShowSearchField();                          // typing "ha" shows "Hat" only
//   list->SelectionNotifier().AddNotifier(this, &TOwner::OnSelection);   // 2 before, 3 after
//
// Row numbers index the shown rows; while a search filter is active SourceIndexOfRow maps a
// shown row to its index in the full item list. The selection is kept sorted and free of
// duplicates. The list is a focus root: clicking it takes the keyboard focus. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "gui/core/FocusRootView.h"

#include <functional>
#include <vector>

class TButton;
class TDragContent;
class TKeyboardKey;
class TScrollBar;
class TTextField;

// The search filter's pattern from the typed text: a text not starting or not ending with "*"
// gets one there, so a plain text matches anywhere.
TString ListSearchPattern(const TString& text);
// A glob match of the whole text: "*" any run of characters (also none), "?" one character,
// everything else itself. Characters are Unicode code points compared after simple case
// folding, whatever the locale.
bool ListPatternMatches(const TString& text, const TString& pattern);

class TListView : public TFocusRootView {
public:
  using TKeyHook = std::function<bool(TListView& list, const TKeyboardKey& key, int released, int repeat)>;

  // Navigation directions of MoveCursor.
  enum EDirection : int { kUp = 0, kDown = 1, kPageUp = 2, kPageDown = 3, kHome = 4, kEnd = 5 };

  static constexpr int kSearchRowHeight = 18;
  static constexpr int kScrollBarWidth = 16;

  explicit TListView(std::vector<TString> items = {});
  ~TListView() override;

  // ---- overrides
  bool WantsMouseCapture(int x, int y, int modifiers) override { return IsPointInRowArea(x, y); }
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragEnter(int x, int y, TDragContent* content) override { Invalidate(); }
  void OnDragLeave(int x, int y, TDragContent* content) override { Invalidate(); }
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragEnded(TDragContent* content) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnTimerTick() override;
  void Draw(TSurface& port) override;
  // Without alternating rows Draw fills everything below the search field in one colour first.
  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  void OnResized() override;
  TString TooltipText() const override;
  bool IsPressed() const override { return false; }
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;
  TRectT<int> FocusRect() const override;
  bool SwallowsFocusClick() const override { return mSelection.size() > 1; }

  // ---- slots, in order
  virtual void OnItemsChanged() { ApplyFilter(); }
  virtual void ApplyFilter();
  virtual void OnFirstRowChanged(int unused, int firstRow, int unused2) {}
  virtual void OnSelectionChanged() {}
  virtual void OnLayoutChanged() {}
  // Inside the view and over no child view.
  virtual bool IsPointInRowArea(int x, int y) const;
  virtual void OnRowClicked(int row, int modifiers) {}
  // A double click or Return.
  virtual void OnRowActivated(int row, int modifiers) {}
  virtual int TextColumnWidth() const { return RowAreaWidth(); }
  virtual void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour);
  // The row's text when it is wider than the row area, else empty.
  virtual TString RowTooltipText(int row) const;
  virtual void DrawOverRows(TSurface& port) {}
  virtual bool CanDragRows(const std::vector<int>& rows) { return false; }
  virtual TPtr<TDragContent> CreateDragContent(const std::vector<int>& rows);
  virtual void OnDropOnRow(int x, int y, TDragContent* content, int operation, int row) {}

  // ---- items
  // Nothing for an equal list; else stores it, OnItemsChanged, Refresh, ScrollToSelection.
  void SetItems(const std::vector<TString>& items);
  // The same, taking the list.
  void SetItems(std::vector<TString>&& items);
  const std::vector<TString>& Items() const { return mShowsAllItems ? mAllItems : mShownItems; }
  const std::vector<TString>& AllItems() const { return mAllItems; }
  int ItemCount() const { return static_cast<int>(Items().size()); }
  // The row's index in all items (the row itself while no filter is active); -1 outside.
  int SourceIndexOfRow(int row) const;

  // ---- selection
  // The highest selected row, -1 for none.
  int SelectedIndex() const { return mSelection.empty() ? -1 : mSelection.back(); }
  TString SelectedItemText() const;
  const std::vector<int>& SelectedRows() const { return mSelection; }
  bool IsRowSelected(int row) const;
  // Exactly one row (clamped; -1 clears).
  void SetSelectedIndex(int row);
  void SetSelectedRows(const std::vector<int>& rows);
  void AddRowToSelection(int row);
  void RemoveRowFromSelection(int row);
  void SelectRange(int from, int to);
  void ClearSelection();
  bool IsMultiSelect() const { return mMultiSelect; }
  // Switching off keeps only the highest selected row (the device chain views call it
  // SetMultiSelection).
  void SetMultiSelect(bool on);
  void MoveCursor(int direction, bool extend);
  void SelectTopRow();
  int CursorRow() const { return mCursorRow; }
  int AnchorRow() const { return mAnchorRow; }
  // Code 2 before and code 3 after every selection change.
  TObservableBang& SelectionNotifier() { return mSelectionNotifier; }

  // ---- geometry and scrolling
  int RowAtPoint(int x, int y) const;
  // Relative to the first visible row, window coordinates.
  TRectT<int> RowRect(int relativeRow) const;
  TRectT<int> RowsRect() const;
  int VisibleRowCount() const;
  int RowAreaWidth() const;
  int RowsTop() const;
  int RowHeight() const { return mRowHeight; }
  void SetRowHeight(int pixels);
  int FirstRow() const { return mFirstRow; }
  void ScrollToRow(int row);
  // (ScrollSelectionIntoView in the device chain views.)
  void ScrollToSelection();
  void CenterSelection();
  void SetFirstRow(int row);
  void SetScrollPosition(int value);
  void ClampScrollPosition();
  void Refresh();
  TScrollBar* ScrollBar() const { return mScrollBar.Get(); }

  // ---- search
  TTextField* SearchField() const { return mSearchField.Get(); }
  bool IsSearchFieldVisible() const;
  // (ShowFilterField in the device chain views.)
  void ShowSearchField();
  void HideSearchField();
  // A caller's view left of the search field, shown with it (SetHeaderAccessory in the device
  // chain views).
  void SetSearchPrefixView(TView* view);
  TObservableBaseType<TString>& SearchText() { return mSearchText; }
  const TString& FilterPattern() const { return mFilterPattern; }
  bool IsFilterActive() const;

  // ---- settings (set by the owner, then Invalidate)
  bool mAutoScrollOnDrag = true;
  bool mAcceptsOwnRows = false;
  TKeyHook mKeyHook;
  int mFontRole = 0;
  bool mAlternatingRows = false;
  // Indices into the theme's main colours: Main_Back and Main_Font.
  int mBackgroundColorIndex = 0;
  int mTextColorIndex = 1;
  bool mScrollByRows = true;

protected:
  // The shown rows become all items, unfiltered (lists that filter in their own way).
  void ShowAllItems();
  // Lets go of the items without a notification, for a destructor that wants the texts gone
  // before what they came from.
  void ReleaseItems();

  bool mPressHandled = false;

private:
  // Before the items change: the rows shown so far stay shown until OnItemsChanged chooses.
  void KeepShownItems();
  // The end of SetItems once the items changed.
  void OnItemsStored();
  void NotifySelection();
  void InvalidateHighlight();
  TRectT<int> GrownRowRect(int row) const;
  int PageSize() const;
  int ScrollTotal() const;
  int ScrollPositionValue() const;
  void SetScrollPositionFromBar(int value) { SetScrollPosition(value); }
  void FilterBySearchText();
  bool OnSearchFieldKey(const TKeyboardKey& key, int released, int repeat);
  // Shows or hides the search field with its clear button and prefix view, filtering anew.
  void SetSearchFieldShown(bool shown);
  // One wheel step up (-1) or down (1): a row, or a page with a modifier key.
  void ScrollByWheel(int modifiers, int direction);
  bool OwnSourceDropAllowed(const TDragContent* content) const;
  int DropRowAt(int y) const;
  void StopAutoScroll();
  void LayoutChildren();

  // The shown rows when they are not all items (which are then shown without a copy).
  std::vector<TString> mShownItems;
  std::vector<TString> mAllItems;
  bool mShowsAllItems = true;
  std::vector<int> mSourceIndices;
  std::vector<int> mSelection;
  int mFirstRow = 0;
  int mCursorRow = -1;
  int mAnchorRow = 0;
  bool mMultiSelect = false;
  int mRowHeight = 14;
  int mPixelOffset = 0;
  bool mAutoScrolling = false;
  TPtr<TScrollBar> mScrollBar;
  TPtr<TTextField> mSearchField;
  TPtr<TButton> mClearButton;
  TPtr<TView> mSearchPrefixView;
  TObservableBaseType<TString> mSearchText;
  TString mFilterPattern;
  TObservableBang mSelectionNotifier;
};
