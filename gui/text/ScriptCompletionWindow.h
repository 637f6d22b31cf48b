#pragma once

// The script editor's completion pop-up: the language server's proposals in a list below the
// line of the text cursor (above it when the list would leave the work area). The editor keeps
// the keyboard focus and drives the list (moving its selection, accepting a row); a click
// release in the list accepts the row under it and closes the pop-up.
//
//   new TScriptCompletionWindow(field, items, lineTopLeft, lineHeight,
//                               [](const lsp::CompletionItem& item) { /* insert it */ });
//
// Each row reads as the kind glyph, a blank and the label; a deprecated proposal is faded and
// struck through. The list shows at most 12 rows of 16 (300 × 16 × rows UI units).
//
// There is one completion pop-up per plug-in instance: a new one closes the native window of
// the one before. It is a pop-up window (kind 6) that never takes the focus and hands every key
// to its parent window. GUI thread only.

#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/GuiGlobalStorageSlots.h"
#include "gui/text/lsp/LspProtocol.h"
#include "gui/widgets/lists/ListView.h"

#include <deque>
#include <functional>
#include <vector>

class TScriptCompletionWindowMainFrameView;

class TScriptCompletionWindow : public TGloballyAccessible<TScriptCompletionWindow>, public TViewWindow {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotScriptCompletionWindow;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousScriptCompletionWindow;
  using TAcceptFunction = std::function<void(const lsp::CompletionItem& item)>;

  // anchor: the left end of the top of the cursor's line in the parent window's coordinates;
  // lineHeight in UI units. Becomes the instance's pop-up, shows itself without activation.
  TScriptCompletionWindow(TView* textField, const std::deque<lsp::CompletionItem>& items, const TPointT<int>& anchor,
                          int lineHeight, TAcceptFunction accept);

  // No close request destroys the window while it is being built.
  bool AcceptsCloseRequest() override { return !mBeingBuilt; }

  // The screen position: below the line, or above it (2 px clear of its top) when the list
  // would leave the work area at the bottom; held inside the work area horizontally.
  void ComputePosition(TPointT<int>& position) const;

  TView* TextField() const { return mTextField.Get(); }
  TScriptCompletionWindowMainFrameView* Content() const;

private:
  TPointT<int> mAnchor;
  int mLineHeight;
  TWeakPtr<TView> mTextField;
  bool mBeingBuilt = false;
};

class TScriptCompletionWindowListView;

class TScriptCompletionWindowMainFrameView : public TMainFrameView {
public:
  static constexpr int kWidth = 300;
  static constexpr int kRowHeight = 16;
  static constexpr int kMaximumVisibleRows = 12;

  TScriptCompletionWindowMainFrameView(TScriptCompletionWindow* window, const std::deque<lsp::CompletionItem>& items,
                                       TScriptCompletionWindow::TAcceptFunction accept);

  void OnResized() override;
  void Draw(TSurface& port) override;

  // New proposals for the open pop-up. Rows equal to the shown ones change nothing, not even
  // the stored items; else row 0 is selected when no row is left selected.
  void UpdateItems(const std::deque<lsp::CompletionItem>& items);
  // Calls the accept function with the selected row's proposal (a row must be selected).
  void AcceptSelected();

  TScriptCompletionWindowListView* List() const { return mList.Get(); }
  const std::deque<lsp::CompletionItem>& Items() const { return mItems; }
  // "<glyph> <label>" for each proposal.
  static std::vector<TString> RowsOf(const std::deque<lsp::CompletionItem>& items);

private:
  void FitToRows();

  TPtr<TScriptCompletionWindowListView> mList;
  TWeakPtr<TScriptCompletionWindow> mWindow;
  std::deque<lsp::CompletionItem> mItems;
  TScriptCompletionWindow::TAcceptFunction mAccept;
};

class TScriptCompletionWindowListView : public TListView {
public:
  TScriptCompletionWindowListView(TScriptCompletionWindow* window, TScriptCompletionWindowMainFrameView* frame);

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnItemsChanged() override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;

  // The proposal under the mouse, -1 for none.
  int HoverRow() const { return mHoverRow; }

private:
  bool AcceptAtRelease(int x, int y, int modifiers);

  TWeakPtr<TScriptCompletionWindow> mWindow;
  TWeakPtr<TScriptCompletionWindowMainFrameView> mMainFrame;
  int mHoverRow = -1;
};
