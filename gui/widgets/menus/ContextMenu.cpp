/*
 * Builds popup menus out of menu entries, places them within the screen's work area and runs the
 * entry that is chosen. The window object collects the entries and creates a frame view, which
 * holds the entries in a scroller and opens further frames of the same kind as submenus. Each
 * frame keeps the window of its open submenu and a link to its parent, so closing works down the
 * chain and choosing first walks up to the topmost menu. Views measure in unscaled units while
 * placement uses screen pixels, so sizes are multiplied by the UI scale before a position is
 * computed.
 */
#include "gui/widgets/menus/ContextMenu.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/windows/WindowImpl.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/FocusRootView.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/scrolling/ScrollerView.h"

#include <algorithm>
#include <cmath>

namespace {

double ContextMenuScale() {
  TGraphPort* port = TGraphPort::Instance();
  const double scale = port ? port->GetUIScaleFactor().Quotient() : 1.0;
  // The result is always positive, which the frame's constructor relies on when it divides by it.
  return scale > 0.0 ? scale : 1.0;
}

TPointT<int> ContextMenuToScreen(const TPointT<int>& size) {
  const double scale = ContextMenuScale();
  // Rounds to the nearest pixel: 101 at a scale of 1.25 is 126.25 and becomes 126.
  return {int(std::lround(size.mX * scale)), int(std::lround(size.mY * scale))};
}

TWindow* ContextMenuParentWindow(TView* view) {
  TMainFrameView* frame = view ? view->MainFrame() : nullptr;
  TWindow* window = frame ? frame->FrameWindow() : nullptr;
  // A hidden frame window is not used as parent; the menu then belongs to the default parent
  // window, as it does for a null view.
  if (window && window->IsVisible()) {
    return window;
  }
  return DefaultParentWindow();
}

// The nearest focus root at or above the view, the main frame left out.
TFocusRootView* ContextMenuFocusRootOf(TView* view) {
  for (TView* at = view; at; at = at->Parent()) {
    if (auto* root = dynamic_cast<TFocusRootView*>(at); root && !root->IsMainFrame()) {
      return root;
    }
  }
  return nullptr;
}

}  // namespace

// Opens just right of and below the click, and keeps 2 pixels from the edges. In a work area from
// 0 to 1000, a click at x 950 with a menu 200 wide would end at 1151, past 998, so x becomes 798.
TPointT<int> PlaceContextMenu(const TPointT<int>& click, const TPointT<int>& size, const TRectT<int>& work) {
  int x = click.mX + 1;
  int y = click.mY + 1;
  const int right = work.mX + work.mWidth;
  const int bottom = work.mY + work.mHeight;
  if (x + size.mX > right - 2) {
    x = right - size.mX - 2;
  } else {
    x = std::max(x, work.mX + 2);
  }
  if (y + size.mY > bottom - 2) {
    // A menu too tall for the work area is pinned to the top, which keeps its first entries in
    // view.
    y = std::max(work.mY + 2, bottom - size.mY - 2);
  } else {
    y = std::max(y, work.mY + 2);
  }
  return {x, y};
}

TPointT<int> PlaceContextSubMenu(const TRectT<int>& parent, int entryTop, const TPointT<int>& size,
                                 const TRectT<int>& work) {
  // The submenu overlaps its parent by one pixel. With the parent at 700 and 200 wide it starts at
  // 899; if it is 150 wide and the work area ends at 1000, it does not fit and flips to the left
  // at 551, again one pixel over the parent's edge.
  int x = parent.mX - 1 + parent.mWidth;
  int y = entryTop - 4;
  if (x + size.mX > work.mX + work.mWidth - 2) {
    x = parent.mX - size.mX + 1;
  }
  if (y + size.mY > work.mY + work.mHeight - 2) {
    y = work.mY + work.mHeight - 2 - size.mY;
  }
  return {x, y};
}

// ---- TContextMenuMainFrameView

TContextMenuMainFrameView::TContextMenuMainFrameView(const TContextMenuEntries& entries,
                                                     TContextMenuMainFrameView* parentMenu, int parentEntry,
                                                     const TPointT<int>& screenPosition, bool checkColumn)
    : mEntries(entries), mParentMenu(parentMenu), mParentEntry(parentEntry), mCheckColumn(checkColumn) {
  mContent = new TContextMenuScrollableContentView(this, entries, checkColumn);
  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                                TScrollerView::kAutoHideBar);
  mScroller->SetBackgroundStyle(0);
  mScroller->SetContentView(mContent.Get());
  InsertChild(mScroller.Get(), ChildCount());
  const double scale = ContextMenuScale();
  // The point picks the screen whose work area limits the height, so a submenu is measured against
  // the screen it is meant to open on.
  const TRectT<int> work = GetScreenWorkArea({screenPosition.mX + 8, screenPosition.mY + 8});
  // The comparison is made in screen pixels, the sizes below in view units. With a work height of
  // 1000 and a scale of 2, content 600 high needs 1200, so the menu becomes 496 high and its
  // scroller 488.
  if (mContent->Height() * scale > work.mHeight - 4) {
    mContent->SetHasScrollBar(true);
    const int height = int(work.mHeight / scale);
    mScroller->SetPosition(0, 4);
    mScroller->SetSize(mContent->Width(), height - 12);
    SetSize(mContent->Width() + 2, height - 4);
  } else {
    mScroller->SetPosition(0, 4);
    mScroller->SetSize(mContent->Width(), mContent->Height());
    // The extra 8 is a margin of 4 above the scroller, matching its position, and 4 below it.
    SetSize(mContent->Width(), mContent->Height() + 8);
  }
  mScroller->RefreshLinkedValues();
}

TContextMenuMainFrameView::~TContextMenuMainFrameView() {
  // Covers a frame that goes away without Close, so that no submenu window stays on screen without
  // its parent.
  if (mSubMenuWindow) {
    mSubMenuWindow->DestroyNativeWindow();
  }
}

TContextMenuMainFrameView* TContextMenuMainFrameView::SubMenu() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mSubMenuWindow ? dynamic_cast<TContextMenuMainFrameView*>(mSubMenuWindow->MainFrameView()) : nullptr;
}

void TContextMenuMainFrameView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->DrawFramedPanel(port, rect);
  if (mCheckColumn) {
    skin->DrawVerticalSeparator(port, {rect.mX + 22, rect.mY + 2}, rect.mHeight - 4);
  }
  if (mContent->HasScrollBar()) {
    skin->DrawVerticalSeparator(port, {rect.mX + rect.mWidth - 20, rect.mY + 2}, rect.mHeight - 4);
  }
}

bool TContextMenuMainFrameView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a submenu is open this frame declines keys, so a key is not applied to two levels at
  // once.
  if (mSubMenuWindow && mSubMenuWindow->IsOpen()) {
    return false;
  }
  return mContent->HandleKey(key, released, repeat);
}

void TContextMenuMainFrameView::Close() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The steps below release references to this frame and its window, so both are held until the
  // method ends.
  const TPtr<TView> keep = this;
  TPtr<TViewWindow> own;
  if (TContextMenuMainFrameView* parent = mParentMenu.Get()) {
    // Takes over the parent's reference before clearing it, since that may be the last one to this
    // window. The parent is detached first, so it no longer counts this entry as open.
    own = parent->mSubMenuWindow;
    parent->mSubMenuWindow = nullptr;
    parent->mSubMenuEntry = -1;
  }
  CloseSubMenu();
  if (TWindow* window = FrameWindow()) {
    const TPtr<TWindow> keepWindow = window;
    window->DestroyNativeWindow();
  }
}

void TContextMenuMainFrameView::CloseSubMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSubMenuWindow) {
    return;
  }
  const TPtr<TViewWindow> window = mSubMenuWindow;
  // Closes from the deepest level upwards. This must come before the member is cleared, because
  // SubMenu finds the frame through it.
  if (TContextMenuMainFrameView* sub = SubMenu()) {
    sub->CloseSubMenu();
  }
  // The members are cleared before the native window goes, so code that runs during its
  // destruction already finds no open submenu; the local reference keeps the object alive until
  // then.
  mSubMenuWindow = nullptr;
  mSubMenuEntry = -1;
  window->DestroyNativeWindow();
}

void TContextMenuMainFrameView::OpenSubMenu(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An entry without sub-entries returns before anything is closed, so a submenu that is already
  // open stays open.
  if (index < 0 || index >= int(mEntries.size()) || !mEntries[size_t(index)]->HasSubEntries()) {
    return;
  }
  // Asking again for the entry that is already open changes nothing, which avoids rebuilding the
  // window.
  if (mSubMenuWindow && mSubMenuEntry == index) {
    return;
  }
  CloseSubMenu();
  const TPtr<TView> keep = this;
  TWindow* own = FrameWindow();
  try {
    const TPointT<int> origin = own ? own->WindowToScreen(AbsolutePosition()) : AbsolutePosition();
    const int entryTop = mContent->EntryRect(index).mY;
    const TPointT<int> entryOnScreen = own ? own->WindowToScreen({0, entryTop}) : TPointT<int>{0, entryTop};
    TPtr<TViewWindow> window = new TViewWindow(own, TWindow::kPopupList);
    // The position passed here only selects the work area for the height limit; the final one can
    // be computed only once the frame knows its size.
    TPtr<TContextMenuMainFrameView> sub =
        new TContextMenuMainFrameView(mEntries[size_t(index)]->mSubEntries, this, index, {origin.mX + Width(), entryOnScreen.mY},
                                      mCheckColumn);
    window->SetMainFrameView(sub.Get());
    // Recorded before the window is shown, so that SubMenu and Close already find it when focus
    // and window events arrive.
    mSubMenuWindow = window;
    mSubMenuEntry = index;
    const TPointT<int> size = ContextMenuToScreen(sub->Size());
    const TRectT<int> parentOnScreen{origin.mX, origin.mY, ContextMenuToScreen(Size()).mX, ContextMenuToScreen(Size()).mY};
    const TRectT<int> work = GetScreenWorkArea({origin.mX + 8, origin.mY + 8});
    const TPointT<int> position = PlaceContextSubMenu(parentOnScreen, entryOnScreen.mY, size, work);
    if (TWindowImpl* native = window->NativeWindow()) {
      native->SetPositionAndSize(position, sub->Size());
      native->Show(false, true);
    }
    sub->TakeFocus();
  } catch (const TReadableException& exception) {
    // The members may already be set when the exception comes. Left that way, the next attempt on
    // this entry would be taken for an open submenu and return early.
    mSubMenuWindow = nullptr;
    mSubMenuEntry = -1;
    ShowStatusMessage(FormatWithString(TString(u"Failed to create a context menu window: '%s'."),
                                       TString(exception.what())),
                      2);
  }
}

void TContextMenuMainFrameView::Choose(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index < 0 || index >= int(mEntries.size())) {
    return;
  }
  // The entry, the frame and the document root are all fetched before closing, because closing
  // tears down the window they are reached through. The root is held weakly, so it reads as null
  // if it goes away meanwhile.
  const TPtr<TMenuEntry> entry = mEntries[size_t(index)];
  const TPtr<TView> keep = this;
  TViewWindow* window = dynamic_cast<TViewWindow*>(FrameWindow());
  const TWeakPtr<TDocumentRoot> root(window ? window->DocumentRoot() : nullptr);
  TContextMenuMainFrameView* first = this;
  while (TContextMenuMainFrameView* parent = first->ParentMenu()) {
    first = parent;
  }
  {
    const TPtr<TView> keepFirst = first;
    // Closing the topmost menu takes all submenus with it, this one included. It happens before
    // Invoke, so the command runs with the menus gone.
    first->Close();
  }
  // The scope lasts to the end of the method and so encloses the whole command.
  TManeuverScope maneuver(root.Get(), true);
  entry->Invoke();
}

// ---- TContextMenu

TContextMenu::TContextMenu(TView* view, const TString& menuName, const TContextMenuEntries& entries,
                           const TPointT<int>& position, bool addFocusEntry)
    : TViewWindow(ContextMenuParentWindow(view), kPopupList), mView(view) {
  // The list is copied so that entries can be added without changing the caller's list.
  TContextMenuEntries list = entries;
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  TFocusRootView* focusRoot = ContextMenuFocusRootOf(view);
  // The focus entry is offered only if the caller asks for it, the preference is on, and the view
  // lies in a focus root that is not yet in the focus chain.
  if (addFocusEntry && prefs && prefs->mLockFocusToMiddleFrame.Value() && focusRoot && !focusRoot->IsInFocusChain()) {
    if (!list.empty()) {
      // The former first entry now begins a group, which sets it apart from the focus entry that
      // goes in front of it.
      list.front()->mBeginsGroup = true;
      list.front()->mGroupTitle = TString();
    }
    // Captured weakly, so the entry does not keep the view alive and does nothing if the view is
    // gone when it is chosen.
    const TWeakPtr<TFocusRootView> weakRoot(focusRoot);
    TPtr<TMenuEntry> focus = new TMenuEntry([weakRoot] {
      if (TFocusRootView* root = weakRoot.Get()) {
        root->TakeFocus();
      }
    });
    focus->mName = ExpandProductPlaceholders(TString(u"(Set Keyboard Focus Here)"));
    list.insert(list.begin(), focus);
  }
  // Registered entries have to be added before the frame is built, because its constructor
  // computes the menu's size from the list.
  if (!menuName.IsEmpty()) {
    if (TApplication* application = GetApplication()) {
      application->AddRegisteredMenuEntries(menuName, list);
    }
  }
  TWindow* viewWindow = view && view->MainFrame() ? view->MainFrame()->FrameWindow() : nullptr;
  // The position is relative to the view's window; without such a window it is taken as a screen
  // position.
  const TPointT<int> screen = viewWindow ? viewWindow->WindowToScreen(position) : position;
  // No parent and the index -1 mark the topmost menu, at which the upward walk in Choose ends.
  TPtr<TContextMenuMainFrameView> frame = new TContextMenuMainFrameView(list, nullptr, -1, screen, true);
  SetMainFrameView(frame.Get());
  frame->TakeFocus();
  const TRectT<int> work = GetScreenWorkArea({screen.mX + 2, screen.mY + 2});
  // Placement needs the size in screen pixels, while the native window below is given the frame's
  // unscaled size.
  const TPointT<int> place = PlaceContextMenu(screen, ContextMenuToScreen(frame->Size()), work);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetPositionAndSize(place, frame->Size());
    native->Show(false, true);
  }
  mBeingBuilt = false;
}

TContextMenu::~TContextMenu() {
  // The callback is optional and runs when the menu object is destroyed, which can be later than
  // the closing of its window if someone still holds a reference.
  if (mOnDestroy) {
    mOnDestroy();
  }
}

TContextMenuMainFrameView* TContextMenu::Frame() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return dynamic_cast<TContextMenuMainFrameView*>(MainFrameView());
}
