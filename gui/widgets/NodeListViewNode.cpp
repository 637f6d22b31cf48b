#include "gui/widgets/NodeListViewNode.h"

TNodeListViewNode::TNodeListViewNode(const TString& name) : mName(name) {}

TNodeListViewNode::~TNodeListViewNode() = default;

TNodeListViewNode* TNodeListViewNode::AddChild(const TPtr<TNodeListViewNode>& child) {
  mChildren.push_back(child);
  return child.Get();
}
