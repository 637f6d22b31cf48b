#include "base/values/Node.h"

#include <cstddef>

TNode::~TNode() {
  for (const TPtr<TNode>& child : mChildren) {
    // A child that was appended elsewhere meanwhile keeps its newer parent.
    if (child->mParent == this) {
      child->mParent = nullptr;
    }
  }
  mChildren.clear();
}

bool TNode::HasChildren() const { return !mChildren.empty(); }

void TNode::OnWalk(int) {}

void TNode::AppendChild(TNode* child) {
  if (!child) {
    return;
  }
  child->mParent = this;
  mChildren.emplace_back(child);
}

void TNode::RemoveChild(TNode* child) {
  for (auto entry = mChildren.end(); entry != mChildren.begin();) {
    --entry;
    if (entry->Get() == child) {
      if (child->mParent == this) {
        child->mParent = nullptr;
      }
      mChildren.erase(entry);  // may delete the child: nothing touches it afterwards
      return;
    }
  }
}

void TNode::WalkUnfolded(int argument) {
  if (mFolded) {
    return;
  }
  OnWalk(argument);
  // By index and with a reference held, so that hooks changing the list cannot invalidate
  // the walk or delete the node being walked.
  for (std::size_t i = 0; i < mChildren.size(); ++i) {
    const TPtr<TNode> child = mChildren[i];
    child->WalkUnfolded(argument);
  }
}
