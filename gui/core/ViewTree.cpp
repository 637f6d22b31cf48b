// TView: the tree (children, parent and main-frame links), input detachment, the passes and
// the child builders.

#include "gui/core/View.h"

#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/LinkedViewValueBase.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/SizePolicy.h"

#include <algorithm>

// A link made for a view hands itself to that view, which from then on owns it: RemoveLinkedValue
// and the view's destructor delete it, so it has to be allocated with new.
TLinkedViewValueBase::TLinkedViewValueBase(TView* view) : mView(view) {
  if (mView) {
    mView->AddLinkedValue(this);
  }
}

TView::TView() : mSizePolicy(TSizePolicy::SharedDefaultPolicy()) {}

// Both lists are moved into locals and left empty before anything in them is torn down, so a call
// back into this view meets empty lists instead of half-destroyed ones.
TView::~TView() {
  StopTimer();
  mMainFrame = nullptr;
  mParent = nullptr;
  // Children without another owner die with the list.
  std::vector<TPtr<TView>> children = std::move(mChildren);
  mChildren.clear();
  // A child with another owner outlives this view, so its parent link is cleared here before it
  // can dangle.
  for (const TPtr<TView>& child : children) {
    child->SetParent(nullptr);
  }
  children.clear();
  std::vector<TLinkedViewValueBase*> links = std::move(mLinkedValues);
  mLinkedValues.clear();
  for (TLinkedViewValueBase* link : links) {
    delete link;
  }
}

void TView::InsertChild(TView* view, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!view || view == this) {
    return;
  }
  // Keeps the view alive while its old parent drops it, which may have been the last reference.
  const TPtr<TView> keep = view;
  if (view->mParent) {
    view->mParent->RemoveChild(view);
  }
  // Clamped only after the removal, because moving a view within the same parent shortens the list
  // first. With children A, B, C, inserting A at 3 removes it, clamps the index to 2 and yields B,
  // C, A.
  index = std::clamp(index, 0, ChildCount());
  mChildren.insert(mChildren.begin() + index, keep);
  // The parent comes first, so that the hooks and the focus state below already find the
  // main-frame link and the absolute position in place.
  view->SetParent(this);
  view->OnAddedToParent();
  OnChildAdded(view);
  view->SetFocusChainState(nullptr, mMainFrame ? mMainFrame->FocusView() : nullptr, mInFocusChain);
  if (view->IsVisibleInTree()) {
    view->PropagateState(ModifierState());
  }
  InvalidateRect({view->mPosition.mX, view->mPosition.mY, view->mSize.mX, view->mSize.mY});
}

void TView::RemoveChild(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!view || view->mParent != this) {
    return;
  }
  const TPtr<TView> keep = view;
  InvalidateRect({view->mPosition.mX, view->mPosition.mY, view->mSize.mX, view->mSize.mY});
  // Input is detached and the removal hook runs while the view is still linked to its parent and
  // main frame.
  view->DetachFromInput();
  view->OnRemovedFromParent();
  // Looked up only now, since the calls above could have changed the list.
  const auto found = std::find(mChildren.begin(), mChildren.end(), view);
  if (found != mChildren.end()) {
    mChildren.erase(found);
  }
  view->SetParent(nullptr);
  OnChildRemoved(view);
}

void TView::SwapChildren(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto a = std::find(mChildren.begin(), mChildren.end(), first);
  const auto b = std::find(mChildren.begin(), mChildren.end(), second);
  if (!first || !second || a == mChildren.end() || b == mChildren.end()) {
    return;
  }
  std::iter_swap(a, b);
  first->Invalidate();
  second->Invalidate();
  OnChildrenSwapped(first, second);
}

TView* TView::RootView() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* root = this;
  while (root->mParent) {
    root = root->mParent;
  }
  return root;
}

TWindow* TView::Window() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mMainFrame ? mMainFrame->FrameWindow() : nullptr;
}

TFocusKeeper* TView::MainFrameFocus() const { return mMainFrame; }

// Changes only the child's side of the link; the callers keep mChildren in step. The attach hooks
// come last, when the whole subtree has its new link, and run only on entering a different main
// frame, not on leaving one.
void TView::SetParent(TView* parent) {
  if (parent == mParent) {
    return;
  }
  TMainFrameView* const oldFrame = mMainFrame;
  mParent = parent;
  UpdateMainFrameLink();
  const bool moved = UpdateAbsolutePosition(ParentAbsolutePosition());
  UpdateClipRect(ParentClip(), moved);
  if (mMainFrame && mMainFrame != oldFrame) {
    RunAttachedToMainFrame();
  }
}

void TView::UpdateMainFrameLink() {
  TView* root = RootView();
  StoreMainFrameLink(root->IsMainFrame() ? static_cast<TMainFrameView*>(root) : nullptr);
}

// Stops at a view that already has this link, relying on the rule that a subtree shares the link
// of its root.
void TView::StoreMainFrameLink(TMainFrameView* frame) {
  if (!AssignIfChanged(mMainFrame, frame)) {
    return;
  }
  for (const TPtr<TView>& child : mChildren) {
    child->StoreMainFrameLink(frame);
  }
}

void TView::RunAttachedToMainFrame() {
  OnAttachedToMainFrame();
  // Walked by index with the size read again each time, because a hook may add or remove children
  // and would invalidate iterators.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->RunAttachedToMainFrame();
  }
}

void TView::DetachFromInput() {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->DetachFromInput();
  }
  if (TDragContent* content = CurrentDragContent()) {
    // A drag without a source is cancelled by whichever view is detached while it runs.
    if (!content->Source() || content->Source() == this) {
      CancelDragAndDrop();
    }
  }
  if (HasMouseCapture()) {
    ReleaseMouseCapture(0, 0, 0);
    if (mCursor != 0) {
      TCursor::SetCursor(0, TCursor::kSetUnlessPinned);
    }
  }
}

void TView::SetFocusChainState(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* const self = this;
  // The previous and next focus roots are told even when their own flag stays the same.
  if (mInFocusChain != inFocusChain || self == static_cast<TView*>(previous) || self == static_cast<TView*>(next)) {
    mInFocusChain = inFocusChain;
    OnFocusChanged(previous, next, inFocusChain);
  }
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->SetFocusChainState(previous, next, inFocusChain);
  }
}

void TView::RefreshLinkedValues() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mLinkedValues.size(); ++i) {
    mLinkedValues[i]->Refresh();
  }
  OnUpdate();
  for (size_t i = 0; i < mChildren.size(); ++i) {
    // A hidden child is skipped with its whole subtree.
    if (mChildren[i]->mVisible) {
      mChildren[i]->RefreshLinkedValues();
    }
  }
}

void TView::AddLinkedValue(TLinkedViewValueBase* link) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A link listed twice would be deleted twice by the destructor.
  if (link && std::find(mLinkedValues.begin(), mLinkedValues.end(), link) == mLinkedValues.end()) {
    mLinkedValues.push_back(link);
  }
}

// Deletes the link as well, but only if it is listed here; a foreign pointer is left alone.
void TView::RemoveLinkedValue(TLinkedViewValueBase* link) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = std::find(mLinkedValues.begin(), mLinkedValues.end(), link);
  if (found == mLinkedValues.end()) {
    return;
  }
  mLinkedValues.erase(found);
  delete link;
}

// Children are notified before their parent.
void TView::NotifyTree(void (TView::*hook)(), bool redraw) {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->NotifyTree(hook, redraw);
  }
  (this->*hook)();
  if (redraw) {
    Invalidate();
  }
}

void TView::NotifySkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyTree(&TView::OnSkinChanged, true);
}

void TView::NotifyFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyTree(&TView::OnFontsChanged, true);
}

void TView::NotifyClipboardChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  NotifyTree(&TView::OnClipboardChanged, false);
}

TView* TView::AddEmptyView(const TPointT<int>& size) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> view = new TView();
  view->SetSize(size.mX, size.mY);
  InsertChild(view.Get(), ChildCount());
  return view.Get();
}
