/*
 * Keeps a tree whose branches can fill on demand: unfolding runs OnExpand, whose base version
 * calls Populate. Counted pointers own downwards, while the plain parent links are set on adding
 * and cleared on removal. CopyExpansionState walks two trees together and may fill the live one as
 * it goes.
 */
#include "gui/widgets/NodeListViewNode.h"
#include "base/threads/ThreadManager.h"

#include <utility>

TNodeListViewNode::TNodeListViewNode(const TString& name) : mName(name) {}

// A child can outlive this node if something else holds a reference, so its parent link must not
// keep pointing here.
TNodeListViewNode::~TNodeListViewNode() { DetachChildren(); }

TNodeListViewNode* TNodeListViewNode::AddChild(const TPtr<TNodeListViewNode>& child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!child) {
    return nullptr;
  }
  child->mParent = this;
  mChildren.push_back(child);
  return child.Get();
}

void TNodeListViewNode::AddChildren(std::vector<TPtr<TNodeListViewNode>>&& children) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mChildren.reserve(mChildren.size() + children.size());
  for (TPtr<TNodeListViewNode>& child : children) {
    if (child) {
      child->mParent = this;
      mChildren.push_back(std::move(child));
    }
  }
  children.clear();
}

void TNodeListViewNode::DetachChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TakeChildren();
}

std::vector<TPtr<TNodeListViewNode>> TNodeListViewNode::TakeChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TNodeListViewNode>& child : mChildren) {
    // A child that was since added to another node keeps its newer parent link.
    if (child->mParent == this) {
      child->mParent = nullptr;
    }
  }
  std::vector<TPtr<TNodeListViewNode>> children = std::move(mChildren);
  mChildren.clear();
  return children;
}

void TNodeListViewNode::Unfold() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFolded) {
    // The flag changes before OnExpand, so a further Unfold call made while filling does nothing.
    mFolded = false;
    OnExpand(0);
  }
}

int TNodeListViewNode::Depth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int depth = 0;
  for (const TNodeListViewNode* at = mParent; at; at = at->mParent) {
    ++depth;
  }
  return depth;
}

void TNodeListViewNode::CopyExpansionState(TNodeListViewNode* live, const TNodeListViewNode* stored) {
  if (!live || !stored) {
    return;
  }
  if (live->Name() == stored->Name()) {
    if (stored->IsFolded()) {
      live->SetFolded(true);
    } else {
      // Unfolding comes before the walk over the children, because it may create the live children
      // that the walk looks up.
      live->Unfold();
    }
  }
  for (const TPtr<TNodeListViewNode>& storedChild : stored->Children()) {
    const TString name = storedChild->Name();
    for (const TPtr<TNodeListViewNode>& liveChild : live->Children()) {
      if (liveChild->Name() == name) {
        CopyExpansionState(liveChild.Get(), storedChild.Get());
        break;
      }
    }
  }
}
