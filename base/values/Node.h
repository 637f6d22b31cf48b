#pragma once

// TNode: base of the in-memory trees of view items (folder trees, preset trees, the nodes of
// list views). A node owns counted references to its children, in order, and knows its parent
// by a plain pointer, which is cleared when the node leaves its parent or the parent dies, so a
// parent pointer never dangles. Subclasses add the item's data and react to walks.
//
// Trees are built and walked on one thread (normally the GUI thread); a node is not locked.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"

#include <deque>

class TNode : public TReferenceCountable, public TWeakReferenceable {
 public:
  using TChildren = std::deque<TPtr<TNode>>;

  TNode() = default;
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;
  // Clears the parent pointer of every child and releases them.
  ~TNode() override;

  virtual bool HasChildren() const;
  // Called for each node that a walk reaches; does nothing here.
  virtual void OnWalk(int argument);

  // The child's parent becomes this node and the child goes to the end. A node that is still
  // the child of another node should be removed from there first. Null is ignored.
  void AppendChild(TNode* child);
  // Drops the last entry for child (and with it this node's reference); a node that is not a
  // child is ignored.
  void RemoveChild(TNode* child);

  // Pre-order walk: a folded node is skipped with its whole subtree; otherwise OnWalk runs on
  // the node, then the walk goes on into each child in order. Hooks may add or remove children
  // while the walk runs: each child stays alive while it is walked.
  void WalkUnfolded(int argument);

  TNode* Parent() const { return mParent; }
  const TChildren& Children() const { return mChildren; }

  // A folded node's subtree is not walked. Plain nodes start unfolded; list-view nodes fold
  // themselves when they are made.
  bool IsFolded() const { return mFolded; }
  void SetFolded(bool folded) { mFolded = folded; }

 private:
  TNode* mParent = nullptr;
  TChildren mChildren;
  bool mFolded = false;
};
