// The native window's members that reach the window it serves (its owner): it is made for the
// window, and tells it of its visibility, its focus and its end. They take the window's type and
// are built here, above both, since the window's own source includes the native window's header.

#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"

TWindowImpl::TWindowImpl(TWindow& owner) : mOwner(&owner) {}

void TWindowImpl::ChangeVisible(bool visible) {
  if (mVisible == visible) {
    return;
  }
  mVisible = visible;
  if (TWindow* owner = Owner()) {
    owner->OnVisibilityChanged();
  }
  mVisibilityNotifier.Notify(TObservable::kDidChange);
}

void TWindowImpl::ChangeFocused(bool focused, TWindow* newFocusWindow) {
  if (mFocused == focused) {
    return;
  }
  mFocused = focused;
  if (TWindow* owner = Owner()) {
    if (focused) {
      owner->OnFocusGained();
    } else {
      owner->OnFocusLost(newFocusWindow);
    }
  }
  mFocusNotifier.Notify(TObservable::kDidChange);
}

void TWindowImpl::HandleDestroyed() {
  const TPtr<TWindow> owner(Owner());
  if (!owner) {
    return;
  }
  mVisible = false;
  mFocused = false;
  mShown = false;
  mClosedNotifier.Notify(TObservable::kDidChange);
  owner->OnClosed();

  const TPtr<TWindow> parent(owner->Parent());
  if (parent) {
    parent->RemoveChild(owner.Get());
    owner->mParent = nullptr;
  }

  // The activation goes to the window that should have it next: the parent's open modal
  // dialog, the parent itself, or the window that had the focus before the application was
  // last left.
  if (parent && parent->HasNativeWindow()) {
    TWindow* dialog = TWindow::FindModalDialog(parent.Get());
    if (dialog && dialog != owner.Get() && dialog->IsVisible()) {
      dialog->NativeWindow()->Activate();
    } else if (parent->IsVisible() && parent->CanActivate()) {
      parent->NativeWindow()->Activate();
    }
  } else if (TWindow* refocus = TWindow::WindowToRefocus();
             refocus && refocus != owner.Get() && refocus->IsVisible() && refocus->CanActivate()) {
    refocus->NativeWindow()->Activate();
  }

  // Whoever is still handling the window's events may hold it only by a plain pointer: keep
  // it alive until the GUI role next runs its commands.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    owner->AddReference();
    if (!communicator->PostCommand(kThreadRoleGui, new TDecRefCommand(owner.Get()))) {
      owner->Release();
    }
  }
}
