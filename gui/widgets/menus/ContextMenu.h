#pragma once

// The context menu: a pop-up window that a view opens at a point, listing menu entries with
// separators and captions, check marks or icons, key hints and sub-menus (further windows
// beside their entry).
//
//   new TContextMenu(view, TString(u"Pattern"), entries, view->MouseWindowPosition(), true);
//
// Each level is a kind-5 pop-up window whose main frame (TContextMenuMainFrameView) holds a
// scroller over the entry list (TContextMenuScrollableContentView). Resting the pointer on an
// entry for 200 ms opens its sub-menu (or closes another one); Up and Down skip disabled
// entries; Escape closes one level. A choice closes every level first and then runs the
// entry's invocation inside one forced maneuver on the window's document root, so that one
// choice is one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/values/Rect.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"

#include <functional>
#include <vector>

class TMenuEntry;
class TRecolorableBitmap;
class TScrollerView;
class TContextMenuMainFrameView;

using TContextMenuEntries = std::vector<TPtr<TMenuEntry>>;

// The screen place of a first-level menu: the corner one pixel off the click, kept 2 pixels
// inside the work area.
TPointT<int> PlaceContextMenu(const TPointT<int>& clickOnScreen, const TPointT<int>& sizeOnScreen,
                              const TRectT<int>& workArea);
// The screen place of a sub-menu beside its entry (entryTop relative to the parent frame): to
// the right of the parent, to its left when it would reach the work area's right edge, moved
// up when it would reach the bottom.
TPointT<int> PlaceContextSubMenu(const TRectT<int>& parentOnScreen, int entryTopOnScreen,
                                 const TPointT<int>& sizeOnScreen, const TRectT<int>& workArea);

// One entry's stand-in for the control base: it finds the entry's key hint.
class TMenuEntryView : public TControl {
public:
  explicit TMenuEntryView(TMenuEntry* entry);
  ~TMenuEntryView() override;
  TMenuEntry* Entry() const { return mEntry.Get(); }

private:
  TPtr<TMenuEntry> mEntry;
};

class TContextMenuScrollableContentView : public TScrollableContentView {
public:
  static constexpr int kEntryHeight = 18;
  static constexpr int kHoverMs = 200;

  TContextMenuScrollableContentView(TContextMenuMainFrameView* frame, const TContextMenuEntries& entries,
                                    bool checkColumn);
  ~TContextMenuScrollableContentView() override;

  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnTimerTick() override;
  void Draw(TSurface& port) override;

  bool HandleKey(const TKeyboardKey& key, int released, int repeat);
  void UpdateLayout();
  // Content coordinates; -1 for none.
  int EntryAtPoint(const TPointT<int>& point) const;
  void SetHighlighted(int index, bool byMouse);
  int Highlighted() const { return mHighlighted; }
  int Pending() const { return mPending; }
  // Relative to the content's top.
  int EntryTop(int index) const;
  // Window coordinates.
  TRectT<int> EntryRect(int index) const;
  void SetHasScrollBar(bool hasScrollBar);
  bool HasScrollBar() const { return mHasScrollBar; }
  int KeyColumnX() const { return mKeyColumnX; }
  const TContextMenuEntries& Entries() const { return mEntries; }
  bool IsFocusEntry(int index) const;

private:
  bool IsEnabledEntry(int index) const;
  void MoveHighlight(int step);
  TString LabelOf(int index) const;
  int LabelFontRole(int index) const;
  bool IsInside(int x, int y) const;

  TWeakPtr<TContextMenuMainFrameView> mFrame;
  std::vector<TPtr<TMenuEntryView>> mEntryViews;
  TContextMenuEntries mEntries;
  int mHighlighted = -1;
  int mPending = -1;
  TStopwatch mHoverWatch;
  TPtr<TRecolorableBitmap> mArrowIcon;
  TPtr<TRecolorableBitmap> mCheckIcon;
  int mKeyColumnX = 0;
  bool mHasScrollBar = false;
  bool mCheckColumn;
  bool mTimerRunning = false;
};

class TContextMenuMainFrameView : public TMainFrameView {
public:
  TContextMenuMainFrameView(const TContextMenuEntries& entries, TContextMenuMainFrameView* parentMenu,
                            int parentEntry, const TPointT<int>& screenPosition, bool checkColumn);
  ~TContextMenuMainFrameView() override;

  void Draw(TSurface& port) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;

  // Makes the parent forget this level and destroys its native window.
  void Close();
  void OpenSubMenu(int index);
  void CloseSubMenu();
  // Closes every level, then runs the entry inside one forced maneuver.
  void Choose(int index);

  TContextMenuScrollableContentView* Content() const { return mContent.Get(); }
  TScrollerView* Scroller() const { return mScroller.Get(); }
  TContextMenuMainFrameView* ParentMenu() const { return mParentMenu.Get(); }
  int ParentEntry() const { return mParentEntry; }
  TViewWindow* SubMenuWindow() const { return mSubMenuWindow.Get(); }
  TContextMenuMainFrameView* SubMenu() const;
  int SubMenuEntry() const { return mSubMenuEntry; }
  bool HasCheckColumn() const { return mCheckColumn; }

private:
  TContextMenuEntries mEntries;
  TPtr<TContextMenuScrollableContentView> mContent;
  TPtr<TScrollerView> mScroller;
  TWeakPtr<TContextMenuMainFrameView> mParentMenu;
  int mParentEntry;
  TPtr<TViewWindow> mSubMenuWindow;
  int mSubMenuEntry = -1;
  bool mCheckColumn;
};

class TContextMenu : public TViewWindow {
public:
  // position: in the view's window. With addFocusEntry, a menu over a view whose focus root
  // does not hold the focus starts with "(Set Keyboard Focus Here)".
  TContextMenu(TView* view, const TString& menuName, const TContextMenuEntries& entries, const TPointT<int>& position,
               bool addFocusEntry);
  ~TContextMenu() override;

  // Not ready while it is being built.
  bool IsAlive() const override { return !mBeingBuilt; }

  TContextMenuMainFrameView* Frame() const;

  std::function<void()> mOnDestroy;

private:
  TWeakPtr<TView> mView;
  bool mBeingBuilt = true;
};
