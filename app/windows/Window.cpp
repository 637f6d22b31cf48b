#include "app/windows/Window.h"

#include "base/threads/ThreadManager.h"

#include <vector>

TWindow::TWindow(TWindow* parent, TKind kind) : mParent(parent), mKind(kind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (parent) {
    parent->mChildren.emplace_back(this);
    parent->OnChildAdded(this);
  }
}

TWindow::~TWindow() { mChildren.clear(); }

void TWindow::RemoveChild(TWindow* child) {
  const TPtr<TWindow> keep(child);
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (it->Get() == child) {
      mChildren.erase(it);
      OnChildRemoved(child);
      return;
    }
  }
}

void TWindow::SetSubtitle(const TString& subtitle) { mSubtitle.SetValue(subtitle); }

TWindow* TWindow::FindModalDialog(TWindow* window) {
  TWindow* found = nullptr;
  // Descend into the first child that is a modal dialog or holds one, remembering the deepest
  // modal dialog on the way.
  for (TWindow* current = window; current;) {
    TWindow* next = nullptr;
    for (const TPtr<TWindow>& child : current->mChildren) {
      if (child->mKind == kModalDialog || FindModalDialog(child.Get())) {
        next = child.Get();
        break;
      }
    }
    if (next && next->mKind == kModalDialog) {
      found = next;
    }
    current = next;
  }
  return found;
}

bool TWindow::CloseChildDialogs() {
  // A copy: closing takes children out of the list.
  const std::vector<TPtr<TWindow>> children(mChildren.begin(), mChildren.end());
  for (const TPtr<TWindow>& child : children) {
    if (!child->HasNativeWindow()) {
      continue;
    }
    if (child->HidesOnClose()) {
      child->Hide();
    } else if (!child->IsOpen() || !child->CanClose(true)) {
      return false;
    } else {
      child->DestroyNativeWindow();
    }
  }
  return true;
}
