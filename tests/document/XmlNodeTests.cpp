/*
 * Checks the node tree that mirrors document data as XML: the order of child entries, lookup by
 * name and position, attributes, texts, and the binding of observable lists. Values belong to
 * their owners, not to the nodes, and texts are filled from them for writing and cleared
 * afterwards. A flag derived from the first two children decides how a child is looked up. A list
 * attached to a node repeats each insertion, swap and removal there, so position i in the list and
 * in the node stay the same element.
 */
#include "document/XmlNode.h"

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives a bare pointer that somebody has to take over: a TPtr for the roots, InsertChild for the
// children. No test deletes a node itself.
TXmlNode* Named(const char16_t* name) { return new TXmlNode(TString(name)); }

std::vector<std::string> ChildNames(const TXmlNode& node) {
  std::vector<std::string> names;
  for (const TXmlNode::TChild& child : node.Children()) {
    names.push_back(Utf8(child.Name()));
  }
  return names;
}

// Weak attribute values need the registry that nulls weak pointers.
class XmlNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The registry is shared by the whole process, so the fixture notes whether it made it. One
    // that existed before must survive TearDown, because others still depend on it.
    mMadeRegistry = !WeakReferenceRegistryExists();
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
  }
  void TearDown() override {
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
  }

private:
  bool mMadeRegistry = false;
};

}  // namespace

TEST_F(XmlNodeTest, ANewNodeIsWrittenAndHasUniqueNames) {
  const TPtr<TXmlNode> node(Named(u"Gain"));
  EXPECT_EQ(Utf8(node->Name()), "Gain");
  EXPECT_TRUE(node->Text().IsEmpty());
  EXPECT_EQ(node->Value(), nullptr);
  // 2 is what a node starts with; InsertChild then sets the flags it is given, as the 1 for "A" in
  // the next test shows.
  EXPECT_EQ(node->Flags(), 2);
  EXPECT_TRUE(node->HasUniqueNames());
  EXPECT_EQ(node->DocumentNode(), nullptr);
  EXPECT_FALSE(node->IsCommentNode());
  // Nothing but the reserved name makes a node a comment or a CData section.
  EXPECT_TRUE(TXmlNode(TString(u"<Comment>")).IsCommentNode());
  EXPECT_TRUE(TXmlNode(TString(u"<CData>")).IsCDataNode());
}

TEST_F(XmlNodeTest, ChildrenAreInsertedRemovedAndSwappedAsEntries) {
  const TPtr<TXmlNode> parent(Named(u"Device"));
  TObservableBaseType<int> value(3);
  TXmlNode* a = Named(u"A");
  TXmlNode* b = Named(u"B");
  TXmlNode* c = Named(u"C");
  parent->InsertChild(a, &value, 1, 0);
  parent->InsertChild(c, nullptr, 2, 1);
  // Inserting at 1 pushes C on to 2, so the entries read A, B, C although C was inserted before B.
  parent->InsertChild(b, nullptr, 2, 1);
  EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(a->Value(), &value);
  EXPECT_EQ(a->Flags(), 1);
  EXPECT_EQ(parent->ChildAt(1), b);
  EXPECT_EQ(parent->ChildAt(3), nullptr);

  parent->SwapChildren(0, 2);
  EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"C", "B", "A"}));
  // Swapping an entry with itself must leave it in place.
  parent->SwapChildren(1, 1);
  EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"C", "B", "A"}));

  // Has the same name as a real child, which shows that removal goes by the identity of the node
  // and not by its name.
  const TPtr<TXmlNode> stranger(Named(u"B"));
  parent->RemoveChild(stranger.Get());
  EXPECT_EQ(parent->ChildCount(), 3) << "a node that is no child changes nothing";
  // Shares ownership with the parent, so the node outlives its removal.
  const TPtr<TXmlNode> keep(b);
  parent->RemoveChild(b);
  EXPECT_EQ(ChildNames(*parent), (std::vector<std::string>{"C", "A"}));
}

TEST_F(XmlNodeTest, TheFirstTwoChildrenDecideWhetherNamesAreUnique) {
  const TPtr<TXmlNode> list(Named(u"Notes"));
  list->InsertChild(Named(u"Note"), nullptr, 2, 0);
  EXPECT_TRUE(list->HasUniqueNames()) << "one child decides nothing";
  list->InsertChild(Named(u"Note"), nullptr, 2, 1);
  EXPECT_FALSE(list->HasUniqueNames());
  list->InsertChild(Named(u"Other"), nullptr, 2, 2);
  EXPECT_FALSE(list->HasUniqueNames()) << "only the first two are compared";
  // The first two entries are now "<Comment>" and "Note", which differ, yet the flag stays false:
  // inserting a comment skips the comparison.
  list->InsertChild(Named(u"<Comment>"), nullptr, 2, 0);
  EXPECT_FALSE(list->HasUniqueNames()) << "a comment leaves the flag alone";
  // This insertion compares again and finds "First" and "<Comment>", so the flag turns true
  // although two children named "Note" follow. A true flag is therefore no proof that all names
  // differ.
  list->InsertChild(Named(u"First"), nullptr, 2, 0);
  EXPECT_TRUE(list->HasUniqueNames()) << "\"First\" and \"<Comment>\" differ";
}

TEST_F(XmlNodeTest, FindChildByNameSearchesOutwardFromThePosition) {
  const TPtr<TXmlNode> node(Named(u"Device"));
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"}) {
    node->InsertChild(Named(name), nullptr, 2, node->ChildCount());
  }
  ASSERT_TRUE(node->HasUniqueNames());
  // The position is a hint for where to begin and may lie outside the list: 9 still finds D at 3,
  // and -3 still finds A at 0. X is in no child, and the -1 makes ChildAt give the null pointer
  // expected for it.
  const struct {
    const char16_t* mName;
    int mPosition;
    int mFound;
  } cases[] = {
      {u"C", 2, 2}, {u"E", 0, 4}, {u"A", 4, 0}, {u"B", 3, 1}, {u"D", 9, 3}, {u"A", -3, 0}, {u"X", 2, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(node->FindChild(TString(c.mName), c.mPosition, -1), node->ChildAt(c.mFound))
        << Utf8(TString(c.mName)) << " from " << c.mPosition;
  }

  // Forward first: with the name at position - 1 and position + 1, the later one is found.
  const TPtr<TXmlNode> twins(Named(u"Twins"));
  // Y and X come first and differ, so the node counts as having unique names despite the second X.
  // From position 2 the X at 3 is tried before the X at 1.
  for (const char16_t* name : {u"Y", u"X", u"Z", u"X"}) {
    twins->InsertChild(Named(name), nullptr, 2, twins->ChildCount());
  }
  ASSERT_TRUE(twins->HasUniqueNames());
  EXPECT_EQ(twins->FindChild(TString(u"X"), 2, -1), twins->ChildAt(3));
}

TEST_F(XmlNodeTest, WithoutUniqueNamesOnlyThePositionIsLookedAt) {
  const TPtr<TXmlNode> list(Named(u"Notes"));
  list->InsertChild(Named(u"Note"), nullptr, 2, 0);
  list->InsertChild(Named(u"Note"), nullptr, 2, 1);
  list->InsertChild(Named(u"Other"), nullptr, 2, 2);
  ASSERT_FALSE(list->HasUniqueNames());
  EXPECT_EQ(list->FindChild(TString(u"Note"), 1, -1), list->ChildAt(1));
  EXPECT_EQ(list->FindChild(TString(u"Note"), 2, -1), nullptr) << "a name mismatch at the position";
  // "Other" does exist, at 2, but is not searched for. Among children of the same name the
  // position is what tells them apart, so a search could return the wrong element.
  EXPECT_EQ(list->FindChild(TString(u"Other"), 0, -1), nullptr);
  EXPECT_EQ(list->FindChild(TString(u"Note"), 5, -1), nullptr);
}

TEST_F(XmlNodeTest, AttributesHoldTheirValuesWeakly) {
  const TPtr<TXmlNode> node(Named(u"Track"));
  auto* type = new TObservableBaseType<TString>(TString(u"SequencerTrack"));
  node->AddAttribute(TString(u"type"), type);
  EXPECT_TRUE(node->HasAttribute(TString(u"type")));
  EXPECT_FALSE(node->HasAttribute(TString(u"Type")));
  ASSERT_EQ(node->Attributes().size(), 1u);
  EXPECT_EQ(node->Attributes()[0].mValue.Get(), type);
  // The attribute holds no ownership. Deleting the value makes its pointer read as null through
  // the registry that the fixture provides, instead of leaving it dangling.
  delete type;
  EXPECT_EQ(node->Attributes()[0].mValue.Get(), nullptr) << "the value may die first";
}

TEST_F(XmlNodeTest, TextsAreFilledFromValuesBeforeWritingAndClearedAfterwards) {
  const TPtr<TXmlNode> root(Named(u""));
  TObservableBaseType<float> gain(0.5f);
  TObservableBaseType<TString> name(TString(u"Lead"));
  TXmlNode* gainNode = Named(u"Gain");
  TXmlNode* group = Named(u"Group");
  TXmlNode* nameNode = Named(u"Name");
  TXmlNode* comment = Named(u"<Comment>");
  comment->SetText(TString(u" written by hand "));
  root->InsertChild(gainNode, &gain, 2, 0);
  root->InsertChild(group, nullptr, 2, 1);
  root->InsertChild(comment, nullptr, 2, 2);
  group->InsertChild(nameNode, &name, 2, 0);
  // A text left on a node without a value must not reach the file, so the update empties it
  // instead of skipping the node.
  group->SetText(TString(u"stale"));

  // One call on the root fills the whole tree: nameNode is a grandchild and gets its text as well.
  root->UpdateTexts();
  EXPECT_EQ(Utf8(gainNode->Text()), "0.5");
  EXPECT_EQ(Utf8(nameNode->Text()), "Lead");
  EXPECT_TRUE(group->Text().IsEmpty()) << "a node without a value has no text";
  EXPECT_EQ(Utf8(comment->Text()), " written by hand ");

  root->ClearTexts();
  EXPECT_TRUE(gainNode->Text().IsEmpty());
  EXPECT_TRUE(nameNode->Text().IsEmpty());
  // Being empty is not enough: the node has to go back to the shared empty buffer, so that a large
  // tree keeps no text storage of its own between writes.
  EXPECT_TRUE(gainNode->Text().IsSharedEmptyBuffer());
  EXPECT_EQ(Utf8(comment->Text()), " written by hand ") << "a comment keeps its text";
}

TEST_F(XmlNodeTest, AnObservableListMirrorsItsElementsInItsBinding) {
  using TIntList = TObservableList<TObservableBaseType<int>>;
  auto* list = new TIntList();
  // The children of the binding take their names from this, not from the name "Notes" of the
  // binding.
  list->SetName(TString(u"Note"));
  list->Append(1);
  const TPtr<TXmlNode> binding(Named(u"Notes"));
  list->AttachXmlNode(binding.Get());
  EXPECT_EQ(binding->ObservableList(), list);
  ASSERT_EQ(binding->ChildCount(), 1) << "elements present before are bound too";
  EXPECT_EQ(binding->ChildAt(0)->Value(), list->At(0));

  list->Append(2);
  // Insertion at the front shifts the other two, so the loop below compares positions after a move
  // and not just after appending. The new nodes also take over the flags of the binding.
  list->Insert(0, 0);
  EXPECT_EQ(ChildNames(*binding), (std::vector<std::string>{"Note", "Note", "Note"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(binding->ChildAt(i)->Value(), list->At(i)) << i;
    EXPECT_EQ(binding->ChildAt(i)->Flags(), binding->Flags());
  }
  list->SwapElements(0, 2);
  EXPECT_EQ(binding->ChildAt(0)->Value(), list->At(0));
  EXPECT_EQ(binding->ChildAt(2)->Value(), list->At(2));
  list->RemoveAt(1);
  ASSERT_EQ(binding->ChildCount(), 2);
  EXPECT_EQ(binding->ChildAt(1)->Value(), list->At(1));

  // The node outlives its list here, so the list has to clear the back pointer when it is
  // destroyed.
  delete list;
  EXPECT_EQ(binding->ObservableList(), nullptr) << "the back pointer goes with the list";
}

TEST_F(XmlNodeTest, NestedListsGetBindingsOfTheirOwn) {
  using TIntList = TObservableList<TObservableBaseType<int>>;
  TObservableList<TIntList> rows;
  rows.SetName(TString(u"Rows"));
  const TPtr<TXmlNode> binding(Named(u"Rows"));
  rows.AttachXmlNode(binding.Get());
  TIntList filled;
  filled.SetName(TString(u"Cells"));
  filled.Append(7);
  filled.Append(8);
  // The outer list is already bound while filled is not. Appending makes a copy, and it is the
  // copy that gets a node, along with nodes for the 7 and the 8 it brought along.
  TIntList* copy = rows.Append(filled);
  ASSERT_EQ(binding->ChildCount(), 1);
  TXmlNode* row = binding->ChildAt(0);
  // The row is named by the outer list and its children by the inner one, whose name "Cells" came
  // over with the copy.
  EXPECT_EQ(Utf8(row->Name()), "Rows");
  EXPECT_EQ(row->ObservableList(), copy);
  EXPECT_EQ(ChildNames(*row), (std::vector<std::string>{"Cells", "Cells"}))
      << "the copied elements are bound";
  // The binding of the copy stays live: an element appended later becomes the third child of the
  // row.
  copy->Append(9);
  EXPECT_EQ(row->ChildCount(), 3);
}
