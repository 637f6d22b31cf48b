/*
 * Gives a browser's lists their shared focus and right-click behaviour by asking the weakly held
 * owner on each call, with a fallback for when it is gone.
 */
#include "views/browser/DiskBrowserListView.h"

#include "base/threads/ThreadManager.h"

#include <typeinfo>

TDiskBrowserListView::TDiskBrowserListView(TDiskBrowserListOwner* browser) : mBrowser(browser) {}

TDiskBrowserListView::~TDiskBrowserListView() = default;

std::type_index TDiskBrowserListView::FocusTypeId() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TDiskBrowserListOwner* browser = Browser()) {
    // Dereferencing a polymorphic object makes typeid yield the concrete panel's type, the one key
    // bindings are registered for, not the interface's.
    return std::type_index(typeid(*browser));
  }
  return TNodeListView::FocusTypeId();
}

bool TDiskBrowserListView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The owner's focus matters only when the lock refuses; the point must lie inside either way.
  if (!FocusLockAllows(modifiers)) {
    const TDiskBrowserListOwner* browser = Browser();
    if (!browser || !browser->HasFocus()) {
      return false;
    }
  }
  return ContainsPoint(x, y);
}

bool TDiskBrowserListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kMouseAutoRepeat) {
    return false;
  }
  ShowContextMenu({x, y});
  return true;
}

bool TDiskBrowserListView::KeyGoesToBrowser(const TKeyboardKey& key, int released, int repeat) const {
  TDiskBrowserListOwner* browser = Browser();
  return browser && browser->KeysGoToKeyBindings(key, released, repeat);
}
