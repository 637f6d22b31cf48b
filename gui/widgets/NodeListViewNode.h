#pragma once

// TNodeListViewNode: one node of a tree that a node list view shows: a name, whether its
// children are folded away, and its children. A node is created folded. This form holds the
// tree; showing and expanding come with the node list view. GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <vector>

class TNodeListViewNode : public TReferenceCountable {
public:
  explicit TNodeListViewNode(const TString& name);
  ~TNodeListViewNode() override;

  const TString& Name() const { return mName; }
  bool IsFolded() const { return mFolded; }
  void SetFolded(bool folded) { mFolded = folded; }

  const std::vector<TPtr<TNodeListViewNode>>& Children() const { return mChildren; }
  // Appends the child and answers it.
  TNodeListViewNode* AddChild(const TPtr<TNodeListViewNode>& child);

private:
  TString mName;
  bool mFolded = true;
  std::vector<TPtr<TNodeListViewNode>> mChildren;
};
