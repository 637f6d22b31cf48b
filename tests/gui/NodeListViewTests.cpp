/*
 * Checks a list that shows a tree of nodes as rows, and the text form in which a tree's fold
 * states are stored. Folding lives in the nodes and the rows are derived from it, so the tests
 * change the tree by clicks, keys, search or direct calls and then compare the row texts, indents
 * and selection. The expander icons are written to disk before a list is made, since their width
 * decides the indent. The last tests need no skin: they turn text into trees and back, including
 * malformed text.
 */
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/LinearNodeTreeRepresentation.h"
#include "gui/widgets/NodeListViewNode.h"
#include "gui/widgets/lists/NodeListView.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int kKeyLeft = 95;
constexpr int kKeyRight = 96;

// A node holding the named children (each without children of its own).
TPtr<TNodeListViewNode> Node(const char16_t* name, std::initializer_list<TPtr<TNodeListViewNode>> children = {}) {
  // A new node starts folded, so tests that need its children as rows have to unfold it first.
  TPtr<TNodeListViewNode> node = new TNodeListViewNode(TString(name));
  for (const TPtr<TNodeListViewNode>& child : children) {
    node->AddChild(child);
  }
  return node;
}

std::vector<TString> Texts(std::initializer_list<const char16_t*> texts) {
  std::vector<TString> result;
  for (const char16_t* text : texts) {
    result.push_back(TString(text));
  }
  return result;
}

// Provides a skin with small generated icons and a 400 × 400 frame that the lists are put into.
// The icon sizes are chosen so that indents can be stated as plain numbers.
class NodeListViewTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    for (const char* name : {"ArrowUp", "ArrowDown", "Clear"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    // 9 px wide expanders: an indent step of 7 px.
    for (const char* name : {"Node_Collapsed", "Node_Expanded"}) {
      // The expander width comes out 2 px below the bitmap's: 9 gives 7 here, and 13 gives 11 in
      // the test with wider ones.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 400);
  }
  void TearDown() override {
    ForgetGuiInputState();
    // The frame is let go before the base class takes down what the skin tests set up.
    mFrame = nullptr;
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // A node list at (10, 10), 200 wide and ten 14-px rows high.
  TPtr<TNodeListView> AddList(bool showRoot) {
    TPtr<TNodeListView> list = new TNodeListView();
    // Set before a root is given, so that the first rows are already built with or without the
    // root.
    list->mShowRoot = showRoot;
    list->SetPosition(10, 10);
    list->SetSize(200, 140);
    mFrame->InsertChild(list.Get(), mFrame->ChildCount());
    list->RefreshLinkedValues();
    return list;
  }
  // "Root" holding "A" (with "a1" and "a2") and "B".
  static TPtr<TNodeListViewNode> SmallTree() {
    return Node(u"Root", {Node(u"A", {Node(u"a1"), Node(u"a2")}), Node(u"B")});
  }
  // Presses and releases on the middle of the row's expander.
  static void ClickExpander(TNodeListView& list, int row) {
    // The middle of the expander. For row 1 of a list at x 10, with an indent and an expander of 7
    // px, it is 10 + 7 + 3 = 20.
    const int x = list.AbsolutePosition().mX + list.IndentOfRow(row) + list.ExpanderWidth() / 2;
    // RowRect counts from the first visible row, so the scroll position is subtracted. Its y is
    // used as it is, while x is built from the list's absolute position.
    const TRectT<int> rect = list.RowRect(row - list.FirstRow());
    const int y = rect.mY + rect.mHeight / 2;
    // Makes sure the point hits the expander of the wanted row. If not, the assertion leaves this
    // helper before the click, and the caller's own checks follow on an unchanged list.
    ASSERT_EQ(list.ExpanderRowAtPoint(x, y), row);
    list.OnLeftButtonDown(x, y, 0);
    list.OnLeftButtonUp(x, y, 0);
  }

  TPtr<TMainFrameView> mFrame;
};

TEST_F(NodeListViewTest, AListWithoutTheRootAndWithoutFoldersIsFlat) {
  TPtr<TNodeListView> list = AddList(false);
  // None of the three children has children, so with the root hidden no row needs an expander and
  // the indent falls away.
  list->SetRootNode(Node(u"Root", {Node(u"Kick"), Node(u"Snare"), Node(u"Hat")}).Get());
  EXPECT_TRUE(list->IsFlat());
  EXPECT_EQ(list->Items(), Texts({u"Kick", u"Snare", u"Hat"}));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list->IndentOfRow(row), 0) << row;
    // 3 px from the left and 7 px down is where an expander of 7 px in a row of 14 px would be; -1
    // says there is none.
    EXPECT_EQ(list->ExpanderRowAtPoint(list->AbsolutePosition().mX + 3, list->RowRect(row).mY + 7), -1) << row;
  }
}

TEST_F(NodeListViewTest, RowsFollowTheUnfoldedNodesIndentedByDepth) {
  TPtr<TNodeListView> list = AddList(true);
  TPtr<TNodeListViewNode> root = SmallTree();
  list->SetRootNode(root.Get());
  EXPECT_FALSE(list->IsFlat());
  // The root is shown open, but "A" is still folded, so "a1" and "a2" have no rows yet.
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"B"}));
  EXPECT_EQ(list->ExpanderWidth(), 7);
  ClickExpander(*list, 1);
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(list->IndentOfRow(0), 0);
  EXPECT_EQ(list->IndentOfRow(1), 7);
  // Two levels below the root: 2 * 7 = 14.
  EXPECT_EQ(list->IndentOfRow(2), 14);
  // With "A" open the rows are 0 Root, 1 A, 2 a1, 3 a2 and 4 B.
  EXPECT_EQ(list->NodeOfRow(3), root->Children()[0]->Children()[1].Get());
  EXPECT_EQ(list->RowOfNode(root->Children()[1].Get()), 4);
  // Without the root shown, its children start at the left edge.
  TPtr<TNodeListView> flat = AddList(false);
  // Both lists share the same nodes, so "A" is already open here without a click: the fold state
  // belongs to the node, not to the list.
  flat->SetRootNode(root.Get());
  EXPECT_FALSE(flat->IsFlat());
  EXPECT_EQ(flat->Items(), Texts({u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(flat->IndentOfRow(0), 0);
  EXPECT_EQ(flat->IndentOfRow(1), 7);
}

// Each list indents by its own expanders: after a list measured narrow ones, a list of another
// instance, whose skin has wider ones, indents by those.
TEST_F(NodeListViewTest, EachListIndentsByTheWidthOfItsOwnExpanders) {
  TPtr<TNodeListViewNode> root = SmallTree();
  TPtr<TNodeListView> narrow = AddList(true);
  narrow->SetRootNode(root.Get());
  ASSERT_EQ(narrow->ExpanderWidth(), 7);
  for (const char* name : {"Node_Collapsed", "Node_Expanded"}) {
    // The files are replaced after the first list has measured its expanders, so a width kept in
    // common for all lists would show up as 7 below.
    WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 13, 13, [](int x, int y) { return x == y ? 255 : 0; });
  }
  // As another instance has them: its own bitmap cache, its port's images read anew.
  TBitmapCache::CreateInstance()->OnCreated();
  Port().FlushImageCaches();
  TPtr<TNodeListView> wide = AddList(true);
  wide->SetRootNode(root.Get());
  EXPECT_EQ(wide->ExpanderWidth(), 11);
  EXPECT_EQ(wide->IndentOfRow(1), 11);
  ClickExpander(*wide, 1);
  // The second level is 2 * 11 = 22 px in, and the click at row 1 had to use the wider expander to
  // hit it.
  EXPECT_EQ(wide->IndentOfRow(2), 22);
}

TEST_F(NodeListViewTest, CollapsingAboveTheSelectionMovesItUpAndInsideItSelectsTheNode) {
  TPtr<TNodeListView> list = AddList(true);
  TPtr<TNodeListViewNode> root = SmallTree();
  list->SetRootNode(root.Get());
  root->Children()[0]->Unfold();
  // Unfolding a node directly does not touch the list's rows, so they are rebuilt before a row
  // index is used.
  list->RebuildRows();
  // Root, A, a1, a2, B: B selected, A collapsed: B moves up by A's two rows.
  list->SetSelectedIndex(4);
  ClickExpander(*list, 1);
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"B"}));
  // Two rows above the selection vanish: 4 - 2 = 2, which is still "B".
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(list->SelectedNode(), root->Children()[1].Get());
  // Expanding above the selection keeps the selected node.
  ClickExpander(*list, 1);
  EXPECT_EQ(list->SelectedIndex(), 4);
  EXPECT_EQ(list->SelectedNode(), root->Children()[1].Get());
  // A row inside the collapsed subtree gives the selection to the collapsed node.
  list->SetSelectedIndex(3);
  ClickExpander(*list, 1);
  // "a2" in row 3 has no row any more, so the selection goes to "A" in row 1 instead of to
  // whatever now stands in row 3.
  EXPECT_EQ(list->SelectedIndex(), 1);
  EXPECT_EQ(list->SelectedNode(), root->Children()[0].Get());
  // A selection above the expander stays.
  list->SetSelectedIndex(0);
  ClickExpander(*list, 1);
  EXPECT_EQ(list->SelectedIndex(), 0);
}

TEST_F(NodeListViewTest, LeftAndRightKeysAndActivationFoldAndUnfold) {
  TPtr<TNodeListView> list = AddList(true);
  TPtr<TNodeListViewNode> root = SmallTree();
  list->SetRootNode(root.Get());
  list->SetSelectedIndex(1);
  // Row 1 is the folded "A"; a true result says the list has used the key.
  EXPECT_TRUE(list->OnKeyDown(TKeyboardKey(kKeyRight, 0), 0, 0));
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"a1", u"a2", u"B"}));
  // Left on a leaf folds its parent and selects it.
  list->SetSelectedIndex(3);
  // Row 3 is "a2". Having nothing to fold itself, it passes the key's effect to its parent "A".
  EXPECT_TRUE(list->OnKeyDown(TKeyboardKey(kKeyLeft, 0), 0, 0));
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"B"}));
  EXPECT_EQ(list->SelectedNode(), root->Children()[0].Get());
  // Activating a folder toggles it; a leaf stays as it is.
  list->OnRowActivated(1, 0);
  EXPECT_FALSE(root->Children()[0]->IsFolded());
  // With "A" open, row 2 is the leaf "a1", so the five rows remain.
  list->OnRowActivated(2, 0);
  EXPECT_EQ(list->ItemCount(), 5);
  list->OnRowActivated(1, 0);
  EXPECT_TRUE(root->Children()[0]->IsFolded());
  // The whole tree at once.
  list->ExpandWholeTree();
  EXPECT_EQ(list->ItemCount(), 5);
  list->CollapseWholeTree();
  // Collapsing the whole tree leaves the root open, so its direct children keep their rows.
  EXPECT_EQ(list->Items(), Texts({u"Root", u"A", u"B"}));
}

TEST_F(NodeListViewTest, SearchOpensTheTreeAndKeepsMatchesWithAncestorsAndChildren) {
  TPtr<TNodeListView> list = AddList(true);
  TPtr<TNodeListViewNode> root =
      Node(u"Root", {Node(u"Drums", {Node(u"Kick"), Node(u"Snare", {Node(u"Top")})}), Node(u"Bass", {Node(u"Sub")})});
  list->SetRootNode(root.Get());
  list->ShowSearchField();
  // The match ignores case. "Snare" brings its ancestors and its child "Top", while its sibling
  // "Kick" drops out.
  list->SearchText().SetValue(TString(u"snare"));
  EXPECT_EQ(list->Items(), Texts({u"Root", u"Drums", u"Snare", u"Top"}));
  // The search opens branches without a match too: "Bass" is unfolded although it has no row.
  EXPECT_FALSE(root->Children()[1]->IsFolded());
  list->SearchText().SetValue(TString());
  // Clearing the search brings back the rows but not the earlier folding, so the whole tree is now
  // open.
  EXPECT_EQ(list->Items(), Texts({u"Root", u"Drums", u"Kick", u"Snare", u"Top", u"Bass", u"Sub"}));
  // Without opening, folded nodes are not searched.
  list->CollapseWholeTree();
  list->mExpandOnSearch = false;
  list->SearchText().SetValue(TString(u"snare"));
  // "Snare" lies inside the folded "Drums" and is not found, and without a match not even the root
  // keeps a row.
  EXPECT_EQ(list->Items(), std::vector<TString>{});
  list->SearchText().SetValue(TString(u"drum"));
  // "Drums" matches itself but stays folded, so its children are not listed.
  EXPECT_EQ(list->Items(), Texts({u"Root", u"Drums"}));
}

TEST_F(NodeListViewTest, FoldStatesCopyFromAStoredTreeByName) {
  TPtr<TNodeListViewNode> live = SmallTree();
  TLinearNodeTreeRepresentation stored;
  // The text is a run of ?depth?name pairs in depth-first order: "Root" at 0, "A" at 1, "a1" at 2.
  // A node that has a child in the text counts as unfolded.
  stored.FromString(TString(u"?0?Root?1?A?2?a1"));
  TNodeListViewNode::CopyExpansionState(live.Get(), stored.Root());
  EXPECT_FALSE(live->IsFolded());
  EXPECT_FALSE(live->Children()[0]->IsFolded());
  // "B" is not in the stored tree, so it keeps its folded state.
  EXPECT_TRUE(live->Children()[1]->IsFolded());
}

TEST(LinearNodeTreeRepresentationTest, TheTextRoundTripsTheUnfoldedPartOfTheTree) {
  TLinearNodeTreeRepresentation tree;
  tree.FromString(TString(u"?0?A?1?B?2?C?2?D"));
  ASSERT_NE(tree.Root(), nullptr);
  const TNodeListViewNode* a = tree.Root();
  EXPECT_EQ(a->Name(), TString(u"A"));
  EXPECT_FALSE(a->IsFolded());
  ASSERT_EQ(a->Children().size(), 1u);
  const TNodeListViewNode* b = a->Children()[0].Get();
  EXPECT_FALSE(b->IsFolded());
  EXPECT_EQ(b->Parent(), a);
  ASSERT_EQ(b->Children().size(), 2u);
  // "C" and "D" have nothing deeper after them, so they are read as folded.
  EXPECT_TRUE(b->Children()[0]->IsFolded());
  EXPECT_TRUE(b->Children()[1]->IsFolded());
  EXPECT_EQ(b->Children()[1]->Depth(), 2);
  EXPECT_EQ(tree.ToString(), TString(u"?0?A?1?B?2?C?2?D"));
}

TEST(LinearNodeTreeRepresentationTest, ANameHoldingTheDelimiterIsLeftOutWithItsSubtree) {
  TPtr<TNodeListViewNode> root = Node(u"L", {Node(u"x?y", {Node(u"z")}), Node(u"B", {Node(u"c")})});
  // Only the children of unfolded nodes are written, so the three are opened to give "z" and "c" a
  // chance to appear in the text.
  root->SetFolded(false);
  root->Children()[0]->SetFolded(false);
  root->Children()[1]->SetFolded(false);
  TLinearNodeTreeRepresentation tree;
  tree.SetRoot(root);
  const TString text = tree.ToString();
  // "z" must go with its parent: "?2?z" straight after "?0?L" would skip a level, and reading
  // stops at such a jump.
  EXPECT_EQ(text, TString(u"?0?L?1?B?2?c"));
  TLinearNodeTreeRepresentation back;
  back.FromString(text);
  ASSERT_NE(back.Root(), nullptr);
  ASSERT_EQ(back.Root()->Children().size(), 1u);
  EXPECT_EQ(back.Root()->Children()[0]->Name(), TString(u"B"));
  EXPECT_EQ(back.Root()->Children()[0]->Children().size(), 1u);
}

TEST(LinearNodeTreeRepresentationTest, MalformedTextsKeepTheNodesReadSoFar) {
  struct TCase {
    const char16_t* mText;
    // The names read, depth first; empty for no tree.
    const char16_t* mNames;
  };
  const TCase cases[] = {
      {u"", u""},           {u"?", u""},         {u"?0?", u""},          {u"abc", u""},
      {u"?x?A", u""},       {u"?-1?A", u""},     {u"?0", u""},           {u"?0?A?2?B", u"A"},
      {u"?0?A?1?", u"A"},   {u"?0?A?1??1?B", u"A"}, {u"?0?A?0?B", u"A"}, {u"?0?A?1?B?", u"AB"},
      {u"?0?A?1?B?1", u"AB"}, {u"?0?A?1?B?9999999999999?C", u"AB"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TLinearNodeTreeRepresentation tree;
    tree.FromString(TString(cases[i].mText));
    TString names;
    // A lambda cannot name itself, so it gets itself as a parameter. The return type is written
    // out because the recursive call needs it before it could be deduced.
    const auto collect = [&names](const TNodeListViewNode* node, auto& self) -> void {
      names += node->Name();
      for (const TPtr<TNodeListViewNode>& child : node->Children()) {
        self(child.Get(), self);
      }
    };
    // Texts without one good node leave no root, and the names stay empty.
    if (tree.Root()) {
      collect(tree.Root(), collect);
    }
    EXPECT_EQ(names, TString(cases[i].mNames)) << "case " << i;
  }
}

}  // namespace
