#pragma once

// TLinearNodeTreeRepresentation: a tree of TNodeListViewNode as one text, the stored form of a
// tree view's expansion state. The text is one entry per shown node, without separators: the
// root first, then the children of every unfolded node, recursively, in order (the children of
// folded nodes are left out). An entry is "?", the node's depth (the root 0) and "?", then the
// node's name, which holds no "?":
//
//   root "L" unfolded, holding "A" (unfolded, holding "x") and "B" (folded, holding "y"):
//   "?0?L?1?A?2?x?1?B"
//
// A node whose name holds "?" (file names may) is written without its entry and its subtree,
// so only its fold state is lost. Reading builds the tree again: a node that the text gives
// children is unfolded, every other node is folded. The text is outside input: an entry that
// does not read (a rest shorter than 4 characters, no depth, an empty name, a depth deeper than
// one below the entry before) ends the tree there, keeping the nodes read so far. GUI thread.

#include "base/core/Ptr.h"
#include "document/Serializable.h"
#include "gui/widgets/NodeListViewNode.h"

class TLinearNodeTreeRepresentation : public TSerializable {
public:
  TLinearNodeTreeRepresentation();
  ~TLinearNodeTreeRepresentation() override;

  // Null for no tree (the empty text).
  TNodeListViewNode* Root() const { return mpRoot.Get(); }
  void SetRoot(const TPtr<TNodeListViewNode>& root);

  bool IsPlainText() const override { return false; }
  TString ToString() const override;
  // Notifies 2 and 3 around the new tree.
  void FromString(const TString& text) override;

private:
  TPtr<TNodeListViewNode> mpRoot;
};
