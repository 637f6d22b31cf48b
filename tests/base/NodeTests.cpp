/*
 * Checks a tree whose parents hold counted references to their children, while a child's link to
 * its parent does not keep the parent alive. The tests build small trees, then remove, move or
 * destroy nodes and look at child order, parent links and reference counts. A recording node
 * writes its walks and its destruction into a log shared by the tree, so the order of events can
 * be compared as a list of strings. The last tests show which subtrees a walk skips and that a
 * node may leave the tree from its own hook.
 */
#include "base/values/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A node that records walks and its own death.
class TRecordingNode : public TNode {
 public:
  // Keeps a reference to the log, which the destructor still writes to, so the log must be
  // declared before the nodes and outlive them.
  TRecordingNode(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
  ~TRecordingNode() override { mLog.push_back("~" + mName); }

  void OnWalk(int argument) override { mLog.push_back(mName + ":" + std::to_string(argument)); }

 private:
  std::string mName;
  std::vector<std::string>& mLog;
};

// Collects plain pointers without taking references, so calling it does not disturb the counts a
// test checks.
std::vector<TNode*> ChildrenOf(const TNode& node) {
  std::vector<TNode*> result;
  for (const TPtr<TNode>& child : node.Children()) {
    result.push_back(child.Get());
  }
  return result;
}

}  // namespace

TEST(NodeTest, AppendSetsTheParentAndKeepsOrder) {
  TPtr<TNode> root = new TNode;
  TPtr<TNode> a = new TNode, b = new TNode, c = new TNode;
  EXPECT_FALSE(root->HasChildren());
  root->AppendChild(a.Get());
  root->AppendChild(b.Get());
  root->AppendChild(c.Get());
  // Ignored: the list checked below still has three children.
  root->AppendChild(nullptr);
  EXPECT_TRUE(root->HasChildren());
  EXPECT_EQ(ChildrenOf(*root), (std::vector<TNode*>{a.Get(), b.Get(), c.Get()}));
  EXPECT_EQ(a->Parent(), root.Get());
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(a->ReferenceCount(), 2);  // the test's and the parent's
}

TEST(NodeTest, RemoveChildKeepsTheOrderOfTheOthers) {
  TPtr<TNode> root = new TNode;
  TPtr<TNode> a = new TNode, b = new TNode, c = new TNode;
  for (TNode* node : {a.Get(), b.Get(), c.Get()}) {
    root->AppendChild(node);
  }
  // Removes the last child, then the first, then the one that remains, so both ends of the list
  // and the emptied list are covered.
  root->RemoveChild(c.Get());
  EXPECT_EQ(ChildrenOf(*root), (std::vector<TNode*>{a.Get(), b.Get()}));
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(c->ReferenceCount(), 1);

  root->RemoveChild(a.Get());
  EXPECT_EQ(ChildrenOf(*root), (std::vector<TNode*>{b.Get()}));
  root->RemoveChild(b.Get());
  EXPECT_FALSE(root->HasChildren());
}

TEST(NodeTest, RemovingANodeThatIsNoChildChangesNothing) {
  TPtr<TNode> root = new TNode, other = new TNode;
  TPtr<TNode> a = new TNode, stranger = new TNode;
  root->AppendChild(a.Get());
  other->AppendChild(stranger.Get());
  // Its parent is another node, so neither root's list nor the stranger's own parent link may
  // change.
  root->RemoveChild(stranger.Get());
  root->RemoveChild(nullptr);
  EXPECT_EQ(ChildrenOf(*root), (std::vector<TNode*>{a.Get()}));
  EXPECT_EQ(a->Parent(), root.Get());
  EXPECT_EQ(stranger->Parent(), other.Get());
}

TEST(NodeTest, RemovingTheLastReferenceDeletesTheChild) {
  std::vector<std::string> log;
  TPtr<TNode> root = new TNode;
  // Held by a plain pointer, so after AppendChild the parent has the only reference. Once
  // RemoveChild returns, child dangles and must not be dereferenced.
  TNode* child = new TRecordingNode("child", log);
  root->AppendChild(child);
  root->RemoveChild(child);
  EXPECT_EQ(log, (std::vector<std::string>{"~child"}));
}

TEST(NodeTest, DestroyingAParentLeavesSurvivingChildrenWithoutParent) {
  std::vector<std::string> log;
  TPtr<TNode> survivor = new TNode;
  TPtr<TNode> root = new TRecordingNode("root", log);
  root->AppendChild(survivor.Get());
  root->AppendChild(new TRecordingNode("owned", log));
  root = nullptr;
  // The derived destructor's body runs before the base class lets the children go, hence ~root
  // first.
  EXPECT_EQ(log, (std::vector<std::string>{"~root", "~owned"}));
  EXPECT_EQ(survivor->Parent(), nullptr);
  EXPECT_EQ(survivor->ReferenceCount(), 1);
}

TEST(NodeTest, AChildMovedElsewhereKeepsItsNewParent) {
  TPtr<TNode> first = new TNode, second = new TNode, child = new TNode;
  first->AppendChild(child.Get());
  second->AppendChild(child.Get());  // without leaving the first parent
  // The child was appended to both parents. The dying first one may clear the parent link only
  // where it still points to itself, or the child would lose second.
  first = nullptr;
  EXPECT_EQ(child->Parent(), second.Get());
}

TEST(NodeTest, WeakPointersToANodeTurnNullWhenItDies) {
  // Creates the registry only where none exists and deletes it only then, so one that was there
  // before stays.
  const bool madeRegistry = !WeakReferenceRegistryExists();
  if (madeRegistry) {
    CreateWeakReferenceRegistry();
  }
  {
    // The inner block ends the watcher and the root before the registry is deleted.
    TPtr<TNode> root = new TNode;
    TNode* child = new TNode;
    root->AppendChild(child);
    TWeakPtr<TNode> watcher(child);
    EXPECT_EQ(watcher.Get(), child);
    root->RemoveChild(child);
    EXPECT_EQ(watcher.Get(), nullptr);
  }
  if (madeRegistry) {
    DeleteWeakReferenceRegistry();
  }
}

TEST(NodeTest, WalkUnfoldedSkipsFoldedSubtrees) {
  std::vector<std::string> log;
  TPtr<TNode> root = new TRecordingNode("root", log);
  TNode* a = new TRecordingNode("a", log);
  TNode* a1 = new TRecordingNode("a1", log);
  TNode* b = new TRecordingNode("b", log);
  TNode* b1 = new TRecordingNode("b1", log);
  root->AppendChild(a);
  a->AppendChild(a1);
  root->AppendChild(b);
  b->AppendChild(b1);

  root->WalkUnfolded(7);
  // A node comes before its children, and a whole subtree before the next sibling.
  EXPECT_EQ(log, (std::vector<std::string>{"root:7", "a:7", "a1:7", "b:7", "b1:7"}));

  log.clear();
  a->SetFolded(true);
  root->WalkUnfolded(1);
  // Folding a hides a itself as well as a1.
  EXPECT_EQ(log, (std::vector<std::string>{"root:1", "b:1", "b1:1"}));

  log.clear();
  b->SetFolded(true);
  root->WalkUnfolded(2);
  EXPECT_EQ(log, (std::vector<std::string>{"root:2"}));

  log.clear();
  root->SetFolded(true);
  root->WalkUnfolded(3);
  EXPECT_TRUE(log.empty());
  root = nullptr;  // the recorded deaths follow, outside what the walks logged
}

TEST(NodeTest, AHookMayRemoveItsOwnNodeDuringAWalk) {
  // A node that leaves its parent when walked; the walk goes on safely with the rest.
  class TLeavingNode : public TNode {
   public:
    explicit TLeavingNode(int& walks) : mWalks(walks) {}
    void OnWalk(int) override {
      ++mWalks;
      // Comes last because it drops the parent's reference, the only one the test leaves to this
      // node; no member may be touched after it.
      Parent()->RemoveChild(this);
    }

   private:
    int& mWalks;
  };
  int walks = 0;
  TPtr<TNode> root = new TNode;
  root->AppendChild(new TLeavingNode(walks));
  root->AppendChild(new TNode);
  root->WalkUnfolded(0);
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(root->Children().size(), 1u);
}
