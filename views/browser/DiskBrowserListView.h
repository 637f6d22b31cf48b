#pragma once

// TDiskBrowserListView: what the file list (TFileListView) and the folder tree
// (TDirectoryListView) share as lists of one browser: the weak hold of their owner, the focus
// that belongs to the browser panel rather than to the list, so that a click into either list
// keeps the panel's focus and its key bindings, and the context menu that a right click (not
// its auto-repeat) opens where it was released. GUI thread only.
//
//   class TFileListView : public TDiskBrowserListView { ... };
//   TFileListView::TFileListView(TDiskBrowserListOwner* browser) : TDiskBrowserListView(browser) {}

#include "base/values/Point.h"
#include "gui/widgets/lists/NodeListView.h"
#include "views/browser/DiskBrowserListOwner.h"

#include <typeindex>

class TKeyboardKey;

class TDiskBrowserListView : public TNodeListView {
public:
  // The browser panel's type while the browser lives, so that both lists share its focus.
  std::type_index FocusTypeId() const override;
  // Where the focus lock holds the focus elsewhere, only while the browser holds it.
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  // The list's context menu at the window point.
  virtual void ShowContextMenu(const TPointT<int>& point) = 0;

protected:
  explicit TDiskBrowserListView(TDiskBrowserListOwner* browser);
  ~TDiskBrowserListView() override;

  // Null once the browser is gone.
  TDiskBrowserListOwner* Browser() const { return mBrowser.Get(); }
  // The weak hold itself, for actions that run after the list may be gone.
  const TDiskBrowserListOwnerRef& BrowserRef() const { return mBrowser; }
  // True where the browser takes the key for its key bindings (the list then leaves it).
  bool KeyGoesToBrowser(const TKeyboardKey& key, int released, int repeat) const;

private:
  TDiskBrowserListOwnerRef mBrowser;
};
