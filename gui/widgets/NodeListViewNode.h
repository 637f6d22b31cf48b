#pragma once

// TNodeListViewNode: one node of a tree that a node list view shows: a name, whether its
// children are folded away, its parent and its children. A node is created folded; subclasses
// fill their children when they are unfolded (Populate) and choose the row's text, its weight
// and icons.
//
//   TPtr<TNodeListViewNode> root = new TFolderNode(path);   // overrides Populate
//   root->SetFolded(false);
//   root->OnExpand(0);                                      // the children are read now
//
// The parent owns its children (counted); a child's parent link is a plain pointer, cleared
// when the parent dies or detaches its children. GUI thread.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"

#include <vector>

class TBitmap;

class TNodeListViewNode : public TReferenceCountable, public TWeakReferenceable {
public:
  explicit TNodeListViewNode(const TString& name);
  ~TNodeListViewNode() override;

  // ---- slots, in order
  virtual bool HasChildren() const { return !mChildren.empty(); }
  // Called when the node is unfolded (refresh 0) and when a list view refreshes its tree
  // (refresh 1); fills the children through Populate.
  virtual void OnExpand(int refresh) { Populate(); }
  // Fills the children; nothing here.
  virtual void Populate() {}
  virtual TString DisplayText() const { return mName; }
  // The key of search, stored state and matching.
  virtual TString Name() const { return mName; }
  // How far the row text keeps its colour: 1 full, lower values blend towards the background.
  virtual float TextWeight() const { return 1.0f; }
  virtual TBitmap* Icon() const { return nullptr; }
  virtual TBitmap* SelectedIcon() const { return nullptr; }
  virtual float IconOpacity() const { return 1.0f; }

  bool IsFolded() const { return mFolded; }
  void SetFolded(bool folded) { mFolded = folded; }
  // Unfolds the node, calling OnExpand(0) when it was folded.
  void Unfold();
  TNodeListViewNode* Parent() const { return mParent; }
  // The number of ancestors.
  int Depth() const;

  const std::vector<TPtr<TNodeListViewNode>>& Children() const { return mChildren; }
  // Sets the child's parent, appends it and answers it.
  TNodeListViewNode* AddChild(const TPtr<TNodeListViewNode>& child);
  // Appends the children in their order (null ones left out), taking their references.
  void AddChildren(std::vector<TPtr<TNodeListViewNode>>&& children);
  // Clears the children's parent links and empties the list.
  void DetachChildren();
  // The same, handing the children over: the caller decides when and in which order they go.
  std::vector<TPtr<TNodeListViewNode>> TakeChildren();

  // The live tree takes the fold states of a stored (or older) tree: nodes of equal name take
  // the stored folded flag (unfolding calls OnExpand(0)), then each stored child is matched
  // with the first live child of the same name, recursively.
  static void CopyExpansionState(TNodeListViewNode* live, const TNodeListViewNode* stored);

private:
  TString mName;
  bool mFolded = true;
  TNodeListViewNode* mParent = nullptr;
  std::vector<TPtr<TNodeListViewNode>> mChildren;
};
